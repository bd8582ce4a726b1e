#pragma once
// What the display-list targets share: the vertex format an input names in
// its first byte, and the seed inputs of that form. Formats 0 to 5 are the engine's (its attribute formats and
// descriptors, as ConfigureVertexFormats and SetVertexFormat leave them); 6
// and 7 take their descriptors and attribute formats from the next
// GX_VA_MAX_ATTR x 4 bytes (type, count, component type, fraction bits), so
// the decoder meets every layout. Inline: only the targets that link the
// engine include it.
#include "fuzz/support/FuzzSupport.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "sdk/gx.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

// Sets the vertex format the input's first bytes name and moves past them;
// -1 when the input is too short for them.
inline int FuzzSetVertexFormat(uint8_t const*& pData, size_t& nSize)
{
    if (nSize < 1)
        return -1;
    eVideoPlatform::ConfigureVertexFormats();
    int const nFormat = pData[0] & 7;
    ++pData;
    --nSize;
    if (nFormat < 6) {
        eVideoPlatform::s_rstate.vertexFormat = eVideoPlatform::VERTEX_FORMAT_NUM;
        eVideoPlatform::SetVertexFormat(static_cast<eVideoPlatform::eVertexFormat>(nFormat));
        return nFormat;
    }
    constexpr size_t kLayout = GX_VA_MAX_ATTR * 4;
    if (nSize < kLayout)
        return -1;
    GXClearVtxDesc();
    for (int attr = 0; attr < GX_VA_MAX_ATTR; ++attr) {
        uint8_t const* p = pData + attr * 4;
        GXSetVtxDesc(static_cast<GXAttr>(attr), static_cast<GXAttrType>(p[0] & 3));
        GXSetVtxAttrFmt(static_cast<GXVtxFmt>(nFormat), static_cast<GXAttr>(attr), static_cast<GXCompCnt>(p[1] & 1),
                        static_cast<GXCompType>(p[2] % 6), p[3]);
    }
    pData += kLayout;
    nSize -= kLayout;
    return nFormat;
}

// Display-list inputs (a format byte, the layout of formats 6 and 7, the
// list), each after prefix: chunks of each primitive written by the dynamic
// vertex chunk writer into a display list (format 2), a list of chunks back
// to back, and small lists of the engine's indexed and fixed-point formats.
inline void FuzzAddDisplayListSeeds(FuzzSeeds& seeds, FuzzBytes const& prefix)
{
    auto Input = [&prefix](uint8_t nFormat, uint8_t const* p, size_t n) {
        FuzzBytes b = prefix;
        b.push_back(nFormat);
        b.insert(b.end(), p, p + n);
        return b;
    };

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
        for (int i = 0; i < p.nVerts; ++i) {
            // Round a circle of radius 8, so that the polygons have area.
            float const fAngle = 6.2831853f * float(i) / float(p.nVerts);
            chunk.AddVertexRGBA(8.0f + 8.0f * std::cos(fAngle), 8.0f * std::sin(fAngle), 1.0f,
                                0x10203040u + 0x20304050u * uint32_t(i), 0.25f * float(i), 1.0f);
        }
        chunk.End(nullptr);
        seeds.Add(std::string("chunk-") + p.pName, Input(2, pChunk, eDynamicVertChunk::ChunkLength(p.nVerts)));
    }
    size_t const nAll = static_cast<size_t>(eDisplayList::s_pCurDisplayList->m_pCursor - pStart);
    seeds.Add("chunks", Input(2, pStart, nAll));
    eDisplayList::Uninitialize();

    // Format 0: position, normal and texture by 16-bit index.
    uint8_t const indexed[] = {0x00, GX_TRIANGLES, 0x00, 0x03, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0,
                               9,    0x00};
    seeds.Add("indexed", Input(0, indexed, sizeof indexed));
    // Format 4: 16-bit position with 4 fraction bits and 16-bit texture.
    uint8_t const font[] = {GX_QUADS | 4, 0x00, 0x01, 0x00, 0x10, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02};
    seeds.Add("font", Input(4, font, sizeof font));
    // Format 6 with every attribute direct, floats, then a point.
    FuzzBytes layout = prefix;
    layout.push_back(6);
    for (int attr = 0; attr < GX_VA_MAX_ATTR; ++attr)
        layout.insert(layout.end(),
                      {uint8_t(attr >= GX_VA_POS && attr <= GX_VA_TEX0 ? GX_DIRECT : GX_NONE), 1,
                       uint8_t(attr == GX_VA_CLR0 || attr == GX_VA_CLR1 ? GX_RGBA8 : GX_F32), 0});
    layout.insert(layout.end(), {GX_POINTS | 6, 0x00, 0x01});
    layout.resize(layout.size() + 12 + 12 + 4 + 4 + 8, 0x3F);
    seeds.Add("layout", layout);
}
