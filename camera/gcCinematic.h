#pragma once
// A cinematic: a timeline of script steps played over the running map by a
// gcCinematicInstance. A streamed cinematic's package holds one by value.
//
// Not built yet (they come with the cinematic classes): the timeline's
// events, the subtitle and speaker widgets, "OnEnded", the list of playing
// instances, the file block and copying. Only the option flags exist.
#include "core/cObject.h"
#include "core/cTypeRegistration.h"

class gcCinematic : public cObject {
public:
    // Type id 355 under cObject, "Cinematics"/"cin", files of their own.
    C_TYPE(gcCinematic)

    // Every flag false.
    explicit gcCinematic(cBase* pOwner) : cObject(pOwner) {}

    // Stored and copied; nothing uses it.
    bool m_bOption1 = false;
    // The cinematic of a streamed cinematic: the map may cancel the package
    // or drop it for one queued meanwhile.
    bool m_bInterruptible = false;
    // Its subtitles always open on the full-screen layer.
    bool m_bFullscreenSubtitles = false;
};
