#include "sdk/gx/VertexDecoder.h"

#include <bit>
#include <cstring>

namespace gx {

namespace {

// A component type outside the enumeration: no bytes, reads as 0.
constexpr uint32_t kNoType = 0xFF;

constexpr int CompSize(uint32_t type)
{
    switch (type) {
    case GX_U8:
    case GX_S8: return 1;
    case GX_U16:
    case GX_S16: return 2;
    case GX_F32: return 4;
    default: return 0;
    }
}

int ColorSize(uint32_t type)
{
    switch (type) {
    case GX_RGB565:
    case GX_RGBA4: return 2;
    case GX_RGB8:
    case GX_RGBA6: return 3;
    case GX_RGBX8:
    case GX_RGBA8: return 4;
    default: return 0;
    }
}

// Components a direct attribute sends.
int CompCount(int attr, uint32_t cnt)
{
    if (attr == GX_VA_POS)
        return cnt == GX_POS_XY ? 2 : 3;
    if (attr == GX_VA_NRM)
        return cnt == GX_NRM_NBT ? 9 : 3;
    return cnt == GX_TEX_S ? 1 : 2;
}

// Bytes of one direct attribute of format fmt.
int DirectSize(int attr, GXHostVtxAttrFmt const& fmt)
{
    if (attr < GX_VA_POS)
        return 1;
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1)
        return ColorSize(fmt.type);
    return CompCount(attr, fmt.cnt) * CompSize(fmt.type);
}

// An unsigned word of kBytes (2, 3 or 4): little-endian from an array on a
// little-endian host, else big-endian.
template <int kBytes, bool kArray>
uint32_t LoadWord(uint8_t const* p)
{
    constexpr bool kLittle = kArray && std::endian::native == std::endian::little;
    uint32_t n = 0;
    for (int i = 0; i < kBytes; ++i)
        n |= uint32_t{p[i]} << (8 * (kLittle ? i : kBytes - 1 - i));
    return n;
}

template <uint32_t kType, bool kArray>
float Comp(uint8_t const* p, float fScale)
{
    if constexpr (kType == GX_U8)
        return static_cast<float>(p[0]) * fScale;
    else if constexpr (kType == GX_S8)
        return static_cast<float>(static_cast<int8_t>(p[0])) * fScale;
    else if constexpr (kType == GX_U16)
        return static_cast<float>(LoadWord<2, kArray>(p)) * fScale;
    else if constexpr (kType == GX_S16)
        return static_cast<float>(static_cast<int16_t>(LoadWord<2, kArray>(p))) * fScale;
    else if constexpr (kType == GX_F32)
        return std::bit_cast<float>(LoadWord<4, kArray>(p));
    else
        return 0.0f;
}

// kCount components of position, normal or texture coordinate 0. A normal
// with binormal and tangent reads its first three.
template <int kAttr, uint32_t kType, int kCount, bool kArray>
void ReadFloats(uint8_t const* p, float fScale, GXHostVertex& v)
{
    float* pOut = kAttr == GX_VA_POS ? v.pos : kAttr == GX_VA_NRM ? v.nrm : v.tex;
    for (int i = 0; i < kCount; ++i)
        pOut[i] = Comp<kType, kArray>(p + i * CompSize(kType), fScale);
}

uint8_t Expand(uint32_t nValue, int nBits) { return static_cast<uint8_t>((nValue * 255u) / ((1u << nBits) - 1)); }

// The packed formats are words (16 or 24 bits) in the order of the source;
// the byte-wise ones (RGB8, RGBX8, RGBA8) are bytes in order wherever they
// are.
template <uint32_t kType, bool kArray>
void ReadColor(uint8_t const* p, float, GXHostVertex& v)
{
    uint8_t* pOut = v.clr;
    if constexpr (kType == GX_RGB565) {
        uint32_t const n = LoadWord<2, kArray>(p);
        pOut[0] = Expand(n >> 11, 5);
        pOut[1] = Expand((n >> 5) & 63, 6);
        pOut[2] = Expand(n & 31, 5);
        pOut[3] = 255;
    } else if constexpr (kType == GX_RGB8 || kType == GX_RGBX8) {
        pOut[0] = p[0];
        pOut[1] = p[1];
        pOut[2] = p[2];
        pOut[3] = 255;
    } else if constexpr (kType == GX_RGBA4) {
        uint32_t const n = LoadWord<2, kArray>(p);
        for (int i = 0; i < 4; ++i)
            pOut[i] = Expand((n >> (12 - 4 * i)) & 15, 4);
    } else if constexpr (kType == GX_RGBA6) {
        uint32_t const n = LoadWord<3, kArray>(p);
        for (int i = 0; i < 4; ++i)
            pOut[i] = Expand((n >> (18 - 6 * i)) & 63, 6);
    } else {
        std::memcpy(pOut, p, 4); // GX_RGBA8
    }
}

void ReadNothing(uint8_t const*, float, GXHostVertex&) {}

using DecodeFn = void (*)(uint8_t const*, float, GXHostVertex&);

template <int kAttr, int kCount, bool kArray>
DecodeFn FloatsOf(uint32_t type)
{
    switch (type) {
    case GX_U8: return &ReadFloats<kAttr, GX_U8, kCount, kArray>;
    case GX_S8: return &ReadFloats<kAttr, GX_S8, kCount, kArray>;
    case GX_U16: return &ReadFloats<kAttr, GX_U16, kCount, kArray>;
    case GX_S16: return &ReadFloats<kAttr, GX_S16, kCount, kArray>;
    case GX_F32: return &ReadFloats<kAttr, GX_F32, kCount, kArray>;
    default: return &ReadFloats<kAttr, kNoType, kCount, kArray>;
    }
}

template <bool kArray>
DecodeFn ColorOf(uint32_t type)
{
    switch (type) {
    case GX_RGB565: return &ReadColor<GX_RGB565, kArray>;
    case GX_RGB8: return &ReadColor<GX_RGB8, kArray>;
    case GX_RGBX8: return &ReadColor<GX_RGBX8, kArray>;
    case GX_RGBA4: return &ReadColor<GX_RGBA4, kArray>;
    case GX_RGBA6: return &ReadColor<GX_RGBA6, kArray>;
    case GX_RGBA8: return &ReadColor<GX_RGBA8, kArray>;
    default: return &ReadNothing;
    }
}

// The decoder of an attribute the pipeline uses (position, normal, colour 0,
// texture coordinate 0); null for the others.
template <bool kArray>
DecodeFn DecoderOf(int attr, GXHostVtxAttrFmt const& fmt)
{
    switch (attr) {
    case GX_VA_POS:
        return fmt.cnt == GX_POS_XY ? FloatsOf<GX_VA_POS, 2, kArray>(fmt.type)
                                    : FloatsOf<GX_VA_POS, 3, kArray>(fmt.type);
    case GX_VA_NRM: return FloatsOf<GX_VA_NRM, 3, kArray>(fmt.type);
    case GX_VA_CLR0: return ColorOf<kArray>(fmt.type);
    case GX_VA_TEX0:
        return fmt.cnt == GX_TEX_S ? FloatsOf<GX_VA_TEX0, 1, kArray>(fmt.type)
                                   : FloatsOf<GX_VA_TEX0, 2, kArray>(fmt.type);
    default: return nullptr;
    }
}

// The index slot of an attribute in GXHostVertex::idx, -1 for one not kept.
int IndexSlot(int attr)
{
    switch (attr) {
    case GX_VA_POS: return 0;
    case GX_VA_NRM: return 1;
    case GX_VA_CLR0: return 2;
    case GX_VA_TEX0: return 3;
    default: return -1;
    }
}

} // namespace

GXHostVertex EmptyVertex()
{
    GXHostVertex v{};
    for (int32_t& n : v.idx)
        n = -1;
    return v;
}

void VertexDecoder::Compile(GXHostState const& s, int nFmt)
{
    m_nVertexSize = 0;
    m_nSteps = 0;
    for (int attr = 0; attr < GX_VA_MAX_ATTR; ++attr) {
        GXHostVtxAttrFmt const& fmt = s.vtxFmt[nFmt][attr];
        m_fifo[attr] = DecoderOf<false>(attr, fmt);
        m_array[attr] = DecoderOf<true>(attr, fmt);
        m_fScale[attr] = 1.0f / static_cast<float>(1u << (fmt.frac & 31));
        uint32_t nSize = 0;
        uint8_t nIndexBytes = 0;
        switch (s.vtxDesc[attr]) {
        case GX_DIRECT: nSize = static_cast<uint32_t>(DirectSize(attr, fmt)); break;
        case GX_INDEX8: nSize = nIndexBytes = 1; break;
        case GX_INDEX16: nSize = nIndexBytes = 2; break;
        default: break;
        }
        // A direct attribute the pipeline does not use is only skipped; an
        // indexed one may still keep its index or read its array.
        if (nSize > 0 && (nIndexBytes > 0 || m_fifo[attr]))
            m_steps[m_nSteps++] = {m_fifo[attr], m_fScale[attr], static_cast<uint16_t>(m_nVertexSize),
                                   static_cast<uint8_t>(attr), nIndexBytes};
        m_nVertexSize += nSize;
    }
}

void VertexDecoder::Decode(GXHostState const& s, uint8_t const* p, uint32_t nCount, GXHostVertex* pOut) const
{
    GXHostVertex const empty = EmptyVertex();
    for (uint32_t n = 0; n < nCount; ++n, p += m_nVertexSize) {
        GXHostVertex& v = pOut[n];
        v = empty;
        for (uint32_t i = 0; i < m_nSteps; ++i) {
            Step const& step = m_steps[i];
            uint8_t const* pAttr = p + step.nOffset;
            if (step.nIndexBytes == 0)
                step.fn(pAttr, step.fScale, v);
            else
                FetchIndexed(s, step.nAttr, step.nIndexBytes == 1 ? pAttr[0] : (uint32_t{pAttr[0]} << 8) | pAttr[1], v);
        }
    }
}

void VertexDecoder::FetchIndexed(GXHostState const& s, int attr, uint32_t nIndex, GXHostVertex& v) const
{
    int const nSlot = IndexSlot(attr);
    if (nSlot >= 0)
        v.idx[nSlot] = static_cast<int32_t>(nIndex);
    // The array is the program's own, set by GXSetArray: the element is read
    // from it as the console's vertex fetch does, in the CPU's word order.
    if (s.arrayBase[attr] && m_array[attr])
        m_array[attr](static_cast<uint8_t const*>(s.arrayBase[attr]) + nIndex * s.arrayStride[attr], m_fScale[attr], v);
}

} // namespace gx
