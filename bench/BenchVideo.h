#pragma once
// What the drawing benchmarks share: the kit neither records nor rasterises
// (only the engine's own work is timed), with the vertex formats, the
// pipeline state and the display list set up as the game sets them, once
// for the process (the display list cannot be set up twice), so that the
// scenes of one binary run together.
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "sdk/gx.h"

inline void BenchPrepareVideo()
{
    static bool const s_bPrepared = [] {
        GXHostSetRecording(false);
        GXHostSetRasterizing(false);
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        return eDisplayList::Initialize();
    }();
    static_cast<void>(s_bPrepared);
}
