/*
 * Holds the one frame buffer and the work done on whole areas of it: clearing, narrowing to a new
 * pixel format, and reading rows for the copies, filtered or not. Code outside the rasteriser
 * enters through GetFrameBuffer, which shades the waiting draws before it hands out the storage;
 * the rasteriser takes FrameBufferStorage directly. Clears and conversions are split into bands of
 * rows, and a band writes just its own rows, so the bands share no pixel.
 */
#include "sdk/gx/FrameBuffer.h"

#include "sdk/gx/Pipeline.h"
#include "sdk/gx/TilePool.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx {

void FrameBuffer::Clear(uint32_t nLeft, uint32_t nTop, uint32_t nWidth, uint32_t nHeight, GXColor c, uint32_t nDepth,
                        uint8_t nMask)
{
    uint32_t const x0 = std::min(nLeft, kEfbWidth), y0 = std::min(nTop, kEfbHeight);
    // The width is limited before it is added, so a huge value cannot wrap the sum: x0 + 640 is at
    // most 1280, which the outer minimum then cuts to the edge. A corner beyond the buffer gives
    // x0 = x1 and fills nothing.
    uint32_t const x1 = std::min(kEfbWidth, x0 + std::min(nWidth, kEfbWidth));
    uint32_t const y1 = std::min(kEfbHeight, y0 + std::min(nHeight, kEfbHeight));
    // Keeps the top 8 bits of the stored word zero, which depth compares on whole words rely on.
    nDepth &= kEfbMaxDepth;
    ForEachRowBand(
        y1 - y0, [&](uint32_t nFirst, uint32_t nEnd) { ClearRows(y0 + nFirst, y0 + nEnd, x0, x1, c, nDepth, nMask); });
}

void FrameBuffer::ClearRows(uint32_t y0, uint32_t y1, uint32_t x0, uint32_t x1, GXColor c, uint32_t nDepth,
                            uint8_t nMask)
{
    bool const bColor = nMask & kClearColor, bAlpha = nMask & kClearAlpha, bDepth = nMask & kClearDepth;
    // The planes' bytes a pixel keeps and takes, as words: a row is one loop
    // of whole words.
    uint8_t const bytes[4] = {c.r, c.g, c.b, c.a};
    uint32_t nColor;
    std::memcpy(&nColor, bytes, 4);
    // Building both words from byte arrays in memory order makes the masks match the pixels
    // whatever the machine's byte order.
    uint8_t const keep[4] = {uint8_t(bColor ? 0 : 0xFF), uint8_t(bColor ? 0 : 0xFF), uint8_t(bColor ? 0 : 0xFF),
                             uint8_t(bAlpha ? 0 : 0xFF)};
    uint32_t nKeep;
    std::memcpy(&nKeep, keep, 4);
    // Kept bytes must be zero here, since the loop ORs this word over the old pixel. Clearing
    // colour but not alpha to (1, 2, 3, 4) turns (10, 20, 30, 40) into (1, 2, 3, 40).
    nColor &= ~nKeep;
    // Two pixels a step through 64-bit words, then the odd one.
    uint64_t const nColor2 = uint64_t{nColor} << 32 | nColor, nKeep2 = uint64_t{nKeep} << 32 | nKeep;
    uint64_t const nDepth2 = uint64_t{nDepth} << 32 | nDepth;
    uint32_t const nPixels = x1 - x0;
    for (uint32_t y = y0; y < y1; ++y) {
        uint8_t* const pColor = &color[(y * kEfbWidth + x0) * 4];
        auto* const pDepth = reinterpret_cast<uint8_t*>(&depth[y * kEfbWidth + x0]);
        uint32_t x = 0;
        for (; x + 2 <= nPixels; x += 2) {
            if (bColor || bAlpha) {
                uint64_t v;
                std::memcpy(&v, pColor + size_t{x} * 4, 8);
                v = (v & nKeep2) | nColor2;
                std::memcpy(pColor + size_t{x} * 4, &v, 8);
            }
            if (bDepth)
                std::memcpy(pDepth + size_t{x} * 4, &nDepth2, 8);
        }
        if (x < nPixels) {
            if (bColor || bAlpha) {
                uint32_t v;
                std::memcpy(&v, pColor + size_t{x} * 4, 4);
                v = (v & nKeep) | nColor;
                std::memcpy(pColor + size_t{x} * 4, &v, 4);
            }
            if (bDepth)
                std::memcpy(pDepth + size_t{x} * 4, &nDepth, 4);
        }
    }
}

// The flush happens at the call, not at each access: draws submitted while a caller holds the
// reference may still be waiting, so it must call again before it reads them. The pixel loop must
// not call this, as it would enter the flush it is running in.
FrameBuffer& GetFrameBuffer()
{
    FlushDraws();
    return FrameBufferStorage();
}

FrameBuffer& FrameBufferStorage()
{
    // About 2 MB: on the heap, once, for the life of the process.
    static std::unique_ptr<FrameBuffer> const pBuffer = [] {
        auto p = std::make_unique<FrameBuffer>();
        p->Clear(0, 0, kEfbWidth, kEfbHeight, GXColor{0, 0, 0, 0}, kEfbMaxDepth);
        return p;
    }();
    return *pBuffer;
}

// Keeps pointers into fb and copies no pixels, so the buffer must outlive the object and later
// writes to those rows show in Read. Without the filter just m_pRows[0] is set and the tap count
// stays 0.
CopySourceRow::CopySourceRow(GXHostState const& s, FrameBuffer const& fb, CopyRows rows, uint32_t y)
    : m_bFilter(s.copyFilterVertical)
{
    if (!m_bFilter) {
        m_pRows[0] = &fb.color[size_t{y} * kEfbWidth * 4];
        return;
    }
    for (int k = 0; k < 7; ++k) {
        if (s.copyVFilter[k] == 0)
            continue;
        // Signed 64-bit arithmetic lets the row go below zero before the clamp: for y = 0 in a box
        // starting at 0, k = 0 gives -3 and taps 0 to 3 all read row 0. The box must hold at least
        // one row, or the clamp's bounds would cross.
        int64_t const nRow = std::clamp<int64_t>(int64_t{y} + k - 3, rows.nTop, int64_t{rows.nBottom} - 1);
        m_pRows[m_nTaps] = &fb.color[static_cast<size_t>(nRow) * kEfbWidth * 4];
        m_weights[m_nTaps++] = s.copyVFilter[k];
        m_nWeightSum += s.copyVFilter[k];
    }
}

uint8_t const* CopySourceRow::Read(uint32_t x, uint32_t nCount, uint8_t* pScratch) const
{
    if (!m_bFilter)
        return m_pRows[0] + size_t{x} * 4;
    // Channel by channel over the row's bytes: in 16-bit vector lanes when
    // no sum can pass them (as with the usual coefficients, summing to 64),
    // else a coefficient at a time in 32 bits.
    size_t const nBytes = size_t{nCount} * 4;
#if defined(__SSE2__)
    // The largest possible sum decides: weights totalling 256 reach 32 + 65280 = 65312 and fit,
    // 257 would not. The 32 is half of the final division by 64, for rounding.
    if (32 + 255 * m_nWeightSum <= UINT16_MAX) {
        // Sixteen channels a step in two vectors of 16-bit lanes, then eight,
        // then the rest as below.
        size_t i = 0;
        __m128i const zero = _mm_setzero_si128();
        for (; i + 16 <= nBytes; i += 16) {
            __m128i low = _mm_set1_epi16(32), high = low;
            for (uint32_t k = 0; k < m_nTaps; ++k) {
                __m128i const bytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(m_pRows[k] + size_t{x} * 4 + i));
                __m128i const weight = _mm_set1_epi16(static_cast<int16_t>(m_weights[k]));
                low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), weight));
                high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), weight));
            }
            __m128i const out = _mm_packus_epi16(_mm_srli_epi16(low, 6), _mm_srli_epi16(high, 6));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pScratch + i), out);
        }
        // One step is two pixels, loaded and stored as exactly 8 bytes, so it does not run past
        // the requested span; an odd pixel's 4 bytes go to the loop below.
        for (; i + 8 <= nBytes; i += 8) {
            __m128i sum = _mm_set1_epi16(32);
            for (uint32_t k = 0; k < m_nTaps; ++k) {
                __m128i const bytes = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(m_pRows[k] + size_t{x} * 4 + i));
                sum = _mm_add_epi16(sum,
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero),
                                                    _mm_set1_epi16(static_cast<int16_t>(m_weights[k]))));
            }
            // The sums' top bits are clear: shifted down they pack unsigned,
            // saturating at 255.
            __m128i const out = _mm_packus_epi16(_mm_srli_epi16(sum, 6), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pScratch + i), out);
        }
        for (; i < nBytes; ++i) {
            uint32_t sum = 32;
            for (uint32_t k = 0; k < m_nTaps; ++k)
                sum += m_weights[k] * m_pRows[k][size_t{x} * 4 + i];
            pScratch[i] = static_cast<uint8_t>(std::min<uint32_t>(sum >> 6, 255));
        }
        return pScratch;
    }
#endif
    // Taken for larger weight sums, and for all filtered reads in a build without SSE2. With every
    // coefficient zero no tap is added and each channel comes out as 32 >> 6 = 0.
    uint32_t sum[kEfbWidth * 4];
    std::fill(sum, sum + nBytes, 32u);
    for (uint32_t k = 0; k < m_nTaps; ++k) {
        uint8_t const* const p = m_pRows[k] + size_t{x} * 4;
        uint32_t const nWeight = m_weights[k];
        for (size_t i = 0; i < nBytes; ++i)
            sum[i] += nWeight * p[i];
    }
    for (size_t i = 0; i < nBytes; ++i)
        pScratch[i] = static_cast<uint8_t>(std::min<uint32_t>(sum[i] >> 6, 255));
    return pScratch;
}

PixelKind PixelKindOf(uint32_t nPixelFmt)
{
    switch (nPixelFmt) {
    case GX_PF_RGBA6_Z24: return kPixelRGBA6;
    case GX_PF_RGB8_Z24: return kPixelRGB8;
    case GX_PF_RGB565_Z16: return kPixelRGB565;
    default: return kPixelRGBA8;
    }
}

void ConvertFrameBuffer(PixelKind kind)
{
    // The flush inside this call matters: waiting draws keep the pixel kind they were submitted
    // with, and shaded after the conversion they would leave values of the old format behind.
    FrameBuffer& fb = GetFrameBuffer();
    // The kind fixed in each loop; the loops run over a band's bytes (or its
    // pixels' alpha) so that they vectorise.
    auto const convert = [&fb](auto kindConstant) {
        constexpr PixelKind kKind = decltype(kindConstant)::value;
        // RGBA8 can hold whatever is stored, so nothing is rewritten; bits an earlier format
        // dropped do not come back.
        if constexpr (kKind != kPixelRGBA8) {
            ForEachRowBand(kEfbHeight, [&fb](uint32_t nFirst, uint32_t nEnd) {
                uint8_t* const p = &fb.color[size_t{nFirst} * kEfbWidth * 4];
                size_t const nBytes = size_t{nEnd - nFirst} * kEfbWidth * 4;
                if constexpr (kKind == kPixelRGB8) {
                    // Alpha is each pixel's last byte: set through words.
                    uint8_t const alpha[4] = {0, 0, 0, 255};
                    uint32_t nAlpha;
                    std::memcpy(&nAlpha, alpha, 4);
                    for (size_t i = 0; i < nBytes; i += 4) {
                        uint32_t v;
                        std::memcpy(&v, p + i, 4);
                        v |= nAlpha;
                        std::memcpy(p + i, &v, 4);
                    }
                } else if constexpr (kKind == kPixelRGBA6) {
                    // Alpha narrows like the colours here, so all bytes can be treated alike: 200
                    // becomes 200 | 3 = 203. Converting again gives 203, so repeating a format
                    // does no harm.
                    Keep6Bytes(p, nBytes);
                } else {
                    for (size_t i = 0; i < nBytes; i += 4) {
                        uint8_t c[4] = {p[i], p[i + 1], p[i + 2], p[i + 3]};
                        Narrow(kKind, c, 0);
                        std::copy(c, c + 4, p + i);
                    }
                }
            });
        }
    };
    WithPixelKind(kind, convert);
}

void ClearCopySource(GXHostState const& s, uint32_t const (&source)[4])
{
    uint8_t c[4] = {s.copyClearColor.r, s.copyClearColor.g, s.copyClearColor.b, s.copyClearColor.a};
    // Clear writes its colour as given, so it is narrowed beforehand; for RGB8 and RGB565 this
    // also forces alpha to 255, whatever the clear colour holds.
    Narrow(PixelKindOf(s.pixelFmt[0]), c, 0);
    uint8_t const nMask = static_cast<uint8_t>((s.colorUpdate ? FrameBuffer::kClearColor : 0) |
                                               (s.alphaUpdate ? FrameBuffer::kClearAlpha : 0) |
                                               (s.zMode[2] ? FrameBuffer::kClearDepth : 0));
    // GetFrameBuffer shades earlier draws first, so they cannot land on top of the clear. The copy
    // must have read its source by now.
    GetFrameBuffer().Clear(source[0], source[1], source[2], source[3], GXColor{c[0], c[1], c[2], c[3]}, s.copyClearZ,
                           nMask);
}

} // namespace gx

GXColor GXHostGetFrameBufferPixel(uint32_t x, uint32_t y)
{
    // A position outside gives transparent black without flushing any draws.
    if (x >= gx::kEfbWidth || y >= gx::kEfbHeight)
        return GXColor{0, 0, 0, 0};
    return gx::GetFrameBuffer().Pixel(x, y);
}

uint32_t GXHostGetFrameBufferDepth(uint32_t x, uint32_t y)
{
    // The 0 returned outside the buffer is also the nearest depth, so a caller cannot tell the two
    // apart.
    if (x >= gx::kEfbWidth || y >= gx::kEfbHeight)
        return 0;
    return gx::GetFrameBuffer().Depth(x, y);
}
