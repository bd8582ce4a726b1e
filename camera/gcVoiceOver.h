#pragma once
// A spoken line of a cinematic: sound data that plays on the audio system's
// voice-over group, with the subtitle shown when the cinematic event names
// none of its own. Its duration is the sound data's play length.
//
// File block, version 4: the eSoundData block, then the subtitle (string
// table handle, string sub-handle). Version 3 also holds a retired handle
// and word after the subtitle, read and dropped. After any accepted block
// the maximum audible distance is 200.0, whatever the file held.
#include "core/cTypeRegistration.h"
#include "platform/eSoundData.h"
#include "script/gcLValue.h"

class gcVoiceOver : public eSoundData {
    // Type id 354 under eSoundData, "VoiceOvers"/"vo", files of their own.
    C_TYPE(gcVoiceOver)

public:
    // No subtitle; audible to 40.0, full volume within 10.0.
    explicit gcVoiceOver(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The sound data's settings and the subtitle of another voice-over
    // (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then the subtitle's table.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    bool IsVoiceOver() const override { return true; }

    gcStringKey m_subtitle;
};
