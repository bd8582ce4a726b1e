// Seeds of the display-list target: chunks of each primitive written by the
// dynamic vertex chunk writer into a display list (format 2), a list of
// chunks back to back, and small lists of the engine's indexed and
// fixed-point formats.
#include "fuzz/support/FuzzSupport.h"

#include "platform/eDynamicVertChunk.h"

#include <vector>

namespace {

FuzzBytes WithFormat(uint8_t nFormat, uint8_t const* p, size_t n)
{
    FuzzBytes b = {nFormat};
    b.insert(b.end(), p, p + n);
    return b;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    eDisplayList::Initialize();
    struct Primitive {
        char const* pName;
        GXPrimitive primitive;
        int nVerts;
    } const primitives[] = {
        {"quads", GX_QUADS, 4},     {"triangles", GX_TRIANGLES, 3}, {"strip", GX_TRIANGLESTRIP, 5},
        {"fan", GX_TRIANGLEFAN, 6}, {"lines", GX_LINES, 2},         {"linestrip", GX_LINESTRIP, 3},
        {"points", GX_POINTS, 1},
    };
    uint8_t const* pStart = eDisplayList::s_pCurDisplayList->m_pStart;
    for (Primitive const& p : primitives) {
        uint8_t const* pChunk = eDisplayList::s_pCurDisplayList->m_pCursor;
        eDynamicVertChunk chunk;
        chunk.Begin(p.primitive, p.nVerts);
        for (int i = 0; i < p.nVerts; ++i)
            chunk.AddVertexRGBA(float(i), -float(i) * 0.5f, 1.0f, 0x10203040u + uint32_t(i), 0.25f * float(i), 1.0f);
        chunk.End(nullptr);
        seeds.Add(std::string("chunk-") + p.pName, WithFormat(2, pChunk, eDynamicVertChunk::ChunkLength(p.nVerts)));
    }
    size_t const nAll = static_cast<size_t>(eDisplayList::s_pCurDisplayList->m_pCursor - pStart);
    seeds.Add("chunks", WithFormat(2, pStart, nAll));
    eDisplayList::Uninitialize();

    // Format 0: position, normal and texture by 16-bit index.
    uint8_t const indexed[] = {0x00, GX_TRIANGLES, 0x00, 0x03, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0,
                               9,    0x00};
    seeds.Add("indexed", WithFormat(0, indexed, sizeof indexed));
    // Format 4: 16-bit position with 4 fraction bits and 16-bit texture.
    uint8_t const font[] = {GX_QUADS | 4, 0x00, 0x01, 0x00, 0x10, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02};
    seeds.Add("font", WithFormat(4, font, sizeof font));
    // Format 6 with every attribute direct, floats, then a point.
    FuzzBytes layout = {6};
    for (int attr = 0; attr < GX_VA_MAX_ATTR; ++attr)
        layout.insert(layout.end(),
                      {uint8_t(attr >= GX_VA_POS && attr <= GX_VA_TEX0 ? GX_DIRECT : GX_NONE), 1,
                       uint8_t(attr == GX_VA_CLR0 || attr == GX_VA_CLR1 ? GX_RGBA8 : GX_F32), 0});
    layout.insert(layout.end(), {GX_POINTS | 6, 0x00, 0x01});
    layout.resize(layout.size() + 12 + 12 + 4 + 4 + 8, 0x3F);
    seeds.Add("layout", layout);
}
