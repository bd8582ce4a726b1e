#pragma once
// The loaded form of one sound asset: its length, volume, looping, streaming
// and distance settings, an instance limit and, unless it is streamed, its
// ADPCM samples in audio memory. eSoundData is the abstract base;
// eSoundDataMap is the class that sound files create.
//
// File block, version 5 written, versions 2 to 5 read (see eSoundData.cpp
// for the layout); inside it, after the fields, a platform block (version 1)
// that only the asset tools write: a present byte, then for sounds in memory
// the 40 bytes of ADPCM parameters, the size in bytes, the end offset in
// nibbles and the samples. eSoundDataMap wraps the whole in a block of
// version 2.
#include "core/cFilename.h"
#include "core/cLanguage.h"
#include "core/cObject.h"
#include "core/cTimeValue.h"

#include <cstdint>

// The platform record of a sound, in the audio pool. Addresses are in the
// console's ADPCM addressing: nibbles, the sample memory's kit address x 2.
struct eSoundDataPlatform {
    // 8-byte ADPCM frames (a header byte and seven bytes of 14 samples),
    // 32-byte aligned; null for streamed data, or when the allocation failed
    // or the stored size and end offset do not fit the block.
    uint8_t* m_pSamples;
    uint32_t m_nStartAddr;
    // m_nStartAddr + the stored end offset.
    uint32_t m_nEndAddr;
    // Bytes at m_pSamples.
    uint32_t m_nSize;
    // The console's ADPCM voice parameters as stored (big-endian words, here
    // in host order): sixteen coefficients (eight pairs), gain, predictor and
    // scale, and the two history samples.
    uint16_t m_adpcm[20];
};

class eSoundData : public cObject {
    // Type id 38, parent cObject, abstract, "Sounds", "snd", flags 1.
    C_ABSTRACT_TYPE(eSoundData)

public:
    explicit eSoundData(cBase* pOwner);
    // Frees the platform record and the samples to their pools.
    ~eSoundData() override;

    // The block of version 5 (without the platform block).
    void Write(cFile& file) const override;
    // Versions 2 to 5, then CreateData and the platform block. Another
    // version or a cObject block that fails: false, at the block's end.
    // The maximum distance is 200.0 afterwards, whatever the file held.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The recorded source file for the current voice language (when the
    // object is marked FLAG_LANGUAGE_DATA) and platform (when marked
    // FLAG_PLATFORM); the index is not used.
    void GetExternalDependency(int nIndex, cFilename* pPath) const override;
    // 1 when the object has a name, else 0.
    int GetNumExternalDependencies() const override;

    // Nothing on this console.
    virtual void CreateData() {}
    // The cinematics' voice-overs answer true.
    virtual bool IsVoiceOver() const { return false; }

    // "WAVs/[language/][platform/]name.wav"; empty for an unnamed object.
    // Language 12 and platform 9 (or more) mean none.
    cFilename GetRelativeFilename(unsigned int nPlatform, cLanguage::cLanguages language) const;
    // Reads the nested platform block into a record in the reading pool's
    // audio pool (cMemPool::s_audioPoolKey).
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Frees the samples and the record; the pointer becomes null.
    void PlatformFree();

    // The settings, length through instance limit, of pSource.
    void CopySettings(eSoundData const& source);

    // Stored and read; the run time makes no use of them.
    int32_t m_nFirstInt = 0;
    int32_t m_nSecondInt = 0;
    // Factor on every channel that plays this data.
    float m_fVolume = 1.0f;
    bool m_bLooping = false;
    // Stored from version 5 on; unused.
    bool m_bSpareFlag = false;
    // Played from the stream file by the streamer.
    bool m_bStreamed = false;
    // Beyond it from every listener a positional sound is silent.
    float m_fMaxDistance = 10.0f;
    // Within it a positional sound is at full volume.
    float m_fMinDistance = 2.5f;
    // The most channels of its group that may play it at once; 0: no limit.
    uint8_t m_nInstanceLimit = 0;
    // Owned: freed by PlatformFree.
    eSoundDataPlatform* m_pPlatformData = nullptr;
    // Duration at pitch 1.0.
    cTimeValue m_length = 0;
};

class eSoundDataMap : public eSoundData {
    // Type id 42, parent eSoundData, created by type id.
    C_TYPE(eSoundDataMap)

public:
    explicit eSoundDataMap(cBase* pOwner);
    ~eSoundDataMap() override;

    // The eSoundData block inside a block of version 2.
    void Write(cFile& file) const override;
    // Only version 2 outside; any failure: false, at the outer block's end.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The cObject part and the settings of pSource (sound data), and a
    // platform record of its own: a copy of the source's parameters and
    // samples in the pools that hold the source's (none when they refuse).
    void AssignCopy(cBase const* pSource) override;
};
