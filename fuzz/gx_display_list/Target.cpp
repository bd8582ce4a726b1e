// The host kit's display-list decoder (GXCallDisplayList's reader, through
// GXHostDecodeDisplayList) over arbitrary bytes, in each vertex format.
//
// Input: a format byte (and for formats 6 and 7 their layout, as
// fuzz/support/FuzzDisplayList.h reads it), then the list. No vertex array is set: indexed attributes give their indices
// only. Checks: the decoder reads nothing past the list (the sanitizers),
// every draw holds the count it names (or none, for a format that sends
// nothing), a draw's vertices fit the bytes it came from, and a format-2
// draw re-encoded in the console's encoding decodes to the same vertices.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzDisplayList.h"

#include "sdk/gx.h"

#include <cstring>
#include <vector>

namespace {

void PutF32(std::vector<uint8_t>& b, float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof n);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(n >> (24 - 8 * i)));
}

// A format-2 draw as the console's bytes.
std::vector<uint8_t> Encode(GXHostDraw const& draw)
{
    std::vector<uint8_t> b = {static_cast<uint8_t>(draw.primitive | 2), static_cast<uint8_t>(draw.vertexCount >> 8),
                              static_cast<uint8_t>(draw.vertexCount)};
    for (GXHostVertex const& v : draw.vertices) {
        PutF32(b, v.pos[0]);
        PutF32(b, v.pos[1]);
        PutF32(b, v.pos[2]);
        b.insert(b.end(), v.clr, v.clr + 4);
        PutF32(b, v.tex[0]);
        PutF32(b, v.tex[1]);
    }
    return b;
}

bool SameBits(GXHostVertex const& a, GXHostVertex const& b)
{
    return std::memcmp(a.pos, b.pos, sizeof a.pos) == 0 && std::memcmp(a.clr, b.clr, sizeof a.clr) == 0 &&
        std::memcmp(a.tex, b.tex, sizeof a.tex) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    GXHostReset();
    int const nFormat = FuzzSetVertexFormat(pData, nSize);
    if (nFormat < 0)
        return 0;
    // A copy of exactly the list's bytes, so that a read past it is caught.
    std::vector<uint8_t> const list(pData, pData + nSize);
    std::vector<GXHostDraw> draws;
    GXHostDecodeDisplayList(list.data(), static_cast<uint32_t>(list.size()), &draws);
    size_t nVertices = 0;
    for (GXHostDraw const& draw : draws) {
        FuzzCheck(draw.vertices.empty() || draw.vertices.size() == draw.vertexCount,
                  "a draw does not hold the count it names");
        FuzzCheck((draw.primitive & GX_OPCODE_MASK) >= GX_QUADS, "a draw of no primitive");
        nVertices += draw.vertices.size();
        if (nFormat == 2 && draw.vtxFmt == 2 && !draw.vertices.empty()) {
            std::vector<uint8_t> const again = Encode(draw);
            std::vector<GXHostDraw> redecoded;
            FuzzCheck(GXHostDecodeDisplayList(again.data(), static_cast<uint32_t>(again.size()), &redecoded) &&
                          redecoded.size() == 1 && redecoded[0].vertices.size() == draw.vertices.size(),
                      "a re-encoded draw does not decode to one draw");
            for (size_t i = 0; i < draw.vertices.size(); ++i)
                FuzzCheck(SameBits(redecoded[0].vertices[i], draw.vertices[i]), "a re-encoded vertex differs");
        }
    }
    FuzzCheck(nVertices <= nSize, "more vertices than bytes");
    GXHostReset();
    return 0;
}
