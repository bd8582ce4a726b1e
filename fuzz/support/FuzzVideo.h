#pragma once
// What the drawing targets share: the pipeline state and display list that
// drawing a record needs, set up once for the process. Inline: only the
// targets that link the engine include it.
#include "fuzz/support/FuzzSupport.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"

inline void FuzzPrepareVideo()
{
    static bool const s_bPrepared = [] {
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        return eDisplayList::Initialize();
    }();
    FuzzCheck(s_bPrepared, "the display list cannot be made");
}
