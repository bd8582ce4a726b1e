// Seeds of the drawing target: the display-list inputs every display-list
// target starts from (fuzz/support/FuzzDisplayList.h), each under a few
// pipeline states: plain vertex colours in screen space, a modulated
// texture, a lit perspective draw with depth and fog, and blending with an
// alpha compare into a smaller viewport.
#include "fuzz/support/FuzzDisplayList.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    struct State {
        char const* pName;
        FuzzBytes bytes;
    } const states[] = {
        {"plain-", {40, 0, 0, 0, 3, 0x3F, 0, 0, 4, 0, 0, 0, 0, 0, 255, 0}},
        {"textured-", {40, 2, 0, 0, 3, 0x3F, 0, 0, 0, 0, 0x5E, 0x10, 0, 0, 255, 0}},
        {"lit-", {41, 0, 0x1F, 0, 3, 0x3F, 0, 0, 0x60, 0x2D, 0x0E, 0x24, 1, 0xC0, 200, 40}},
        {"blended-", {20, 0x0C, 0, 0x95, 3, 0x4C, 16, 200, 0x4B, 1, 0x9D, 0x51, 0, 0, 255, 0}},
    };
    for (State const& state : states) {
        FuzzNamedSeeds named(seeds, state.pName);
        FuzzAddDisplayListSeeds(named, state.bytes);
    }
}
