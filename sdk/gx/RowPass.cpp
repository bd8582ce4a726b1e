#include "sdk/gx/RowPass.h"

#include "sdk/gx/Texture.h"

#include <algorithm>
#include <cstring>

namespace gx {

namespace {

// A look-up: the two texel indices a sample blends along one axis and the
// second one's weight (0..255); a nearest sample reads one texel, weight 0.
constexpr size_t kEntry = 3;

// The look-ups of a stage's texture: a column's or a row's, by the sampler's
// own arithmetic (GXHostTexSampler::Filter on level 0).
void AppendAxis(float fCoord, float fSize, uint32_t nSize, uint8_t nWrap, bool bLinear, std::vector<uint16_t>& maps)
{
    if (!bLinear) {
        uint32_t const n = TexWrap(TexFixed8(fCoord * fSize) >> 8, nSize, nWrap);
        maps.insert(maps.end(), {static_cast<uint16_t>(n), static_cast<uint16_t>(n), 0});
        return;
    }
    int64_t const u = TexFixed8(fCoord * fSize - 0.5f);
    int64_t const x = u >> 8;
    maps.insert(maps.end(),
                {static_cast<uint16_t>(TexWrap(x, nSize, nWrap)), static_cast<uint16_t>(TexWrap(x + 1, nSize, nWrap)),
                 static_cast<uint16_t>(u & 255)});
}

// A coordinate's value as the pixel loop takes it without perspective:
// the row start, the x term, times a w of 1, over a q of 1.
float CoordAt(float const (&p)[3], float fx, float fy) { return ((p[0] + p[2] * fy) + p[1] * fx) * 1.0f / 1.0f; }

// The entries of one textured stage: its columns, then its rows.
size_t StageEntries(RowPassJob const& job)
{
    return kEntry * static_cast<size_t>((job.x1 - job.x0 + 1) + (job.y1 - job.y0 + 1));
}

// Blocks run whole: lanes past a short block's pixels hold values that are
// computed and never read, so that every loop has a fixed count. Every value
// a stage reads or writes lies within -1024..1023 (the registers' range,
// which the set-up asks of their start too) and every partial sum within 16
// bits, so the stages run in 16-bit lanes, eight a vector.
constexpr int kBlock = kRowPassBlock;
using Row = int16_t[kBlock];
typedef int16_t V16 __attribute__((vector_size(16)));
typedef uint16_t U16 __attribute__((vector_size(16)));
constexpr int kLanes = 8;

[[gnu::always_inline]] inline V16 Load(Row const& row, int i)
{
    V16 v;
    std::memcpy(&v, &row[i], sizeof v);
    return v;
}

// Lanes of a where a < b, else of b; and the other way round.
[[gnu::always_inline]] inline V16 Min(V16 a, V16 b)
{
    V16 const m = a < b;
    return (a & m) | (b & ~m);
}
[[gnu::always_inline]] inline V16 Max(V16 a, V16 b)
{
    V16 const m = a > b;
    return (a & m) | (b & ~m);
}
[[gnu::always_inline]] inline V16 Clamp(V16 v, V16 lo, V16 hi) { return Min(Max(v, lo), hi); }

// One output of a stage over a block: the general loop's Combine, its
// inputs clamped to 0..255 (a no-op when they lie there already) but d.
// The weighted sums a x (256 - c') + b x c' + 128 and b x c' + 128 are at
// most 65,408: exact in unsigned 16-bit lanes.
[[gnu::always_inline]] inline void CombineRow(Row const& a, Row const& b, Row const& c, Row const& d,
                                              TevOpState const& op, Row& out)
{
    V16 const lo = V16{} + op.nMin, hi = V16{} + op.nMax, zero = V16{}, top = V16{} + 255;
    V16 const bias = V16{} + op.nBias;
    int const nLeft = op.nShiftLeft, nRight = op.nShiftRight;
    for (int i = 0; i < kBlock; i += kLanes) {
        V16 const dd = Load(d, i);
        V16 r;
        if (op.nForm == kFormPass) {
            r = dd;
        } else {
            U16 const bb = (U16)Clamp(Load(b, i), zero, top);
            V16 const cc = Clamp(Load(c, i), zero, top);
            U16 const c1 = (U16)(cc + (cc >> 7));
            U16 nSum = bb * c1 + 128;
            if (op.nForm != kFormProduct)
                nSum += (U16)Clamp(Load(a, i), zero, top) * (256 - c1);
            V16 const nLerp = (V16)(nSum >> 8);
            r = op.bSubtract ? dd - nLerp : dd + nLerp;
            if (op.nForm != kFormProduct)
                r = ((r + bias) << nLeft) >> nRight;
        }
        r = Clamp(r, lo, hi);
        std::memcpy(&out[i], &r, sizeof r);
    }
}

} // namespace

bool SetUpRowPass(DrawState const& d, RowPassCoord const (&coords)[GX_MAX_TEXCOORD], bool bPerspective,
                  std::vector<uint16_t>& maps, RowPassJob& job)
{
    if (bPerspective)
        return false;
    for (auto const& slot : d.slotStart)
        for (int32_t v : slot)
            if (v < -1024 || v > 1023)
                return false;
    for (int n = 0; n < d.nStages; ++n) {
        TevStageState const& st = d.stage[n];
        if (st.nChannel >= 0)
            for (int v : job.ras[st.nChannel])
                if (v < 0)
                    return false;
        if (st.nTexMap < 0)
            continue;
        GXHostTexSampler const& sampler = *d.pSampler[st.nTexMap];
        if (!sampler.IsValid() || sampler.LodSelects())
            return false;
        if (st.nTexCoord >= 0) {
            RowPassCoord const& c = coords[st.nTexCoord];
            if (d.texGen[st.nTexCoord].b3x4 || c.s[2] != 0.0f || c.t[1] != 0.0f)
                return false;
        }
    }
    size_t const nStart = maps.size();
    float const fx0 = static_cast<float>(job.x0) + 0.5f, fy0 = static_cast<float>(job.y0) + 0.5f;
    for (int n = 0; n < d.nStages; ++n) {
        TevStageState const& st = d.stage[n];
        if (st.nTexMap < 0)
            continue;
        GXHostTexSampler::AnyLodLevel const level = d.pSampler[st.nTexMap]->GetAnyLodLevel();
        // A stage without a coordinate samples at (0, 0).
        static constexpr RowPassCoord kOrigin{};
        RowPassCoord const& c = st.nTexCoord >= 0 ? coords[st.nTexCoord] : kOrigin;
        for (int x = job.x0; x <= job.x1; ++x)
            AppendAxis(CoordAt(c.s, static_cast<float>(x) + 0.5f, fy0), level.fWidth, level.nWidth, level.nWrapS,
                       level.bLinear, maps);
        for (int y = job.y0; y <= job.y1; ++y)
            AppendAxis(CoordAt(c.t, fx0, static_cast<float>(y) + 0.5f), level.fHeight, level.nHeight, level.nWrapT,
                       level.bLinear, maps);
    }
    job.nMap = nStart;
    return true;
}

void ShadeRowPassStages(DrawState const& d, RowPassJob const& job, uint16_t const* pMaps, int xFirst, int xLast, int y,
                        int32_t (&src)[4][kRowPassBlock])
{
    int const nPixels = xLast - xFirst + 1;
    // The operand slots' R, G, B, A (TevSlot x 4 + channel), each a value
    // per pixel of the block.
    Row reg[kSlotCount * 4];
    auto const fill = [](Row& p, int32_t v) { std::fill(p, p + kBlock, static_cast<int16_t>(v)); };
    // The registers, the constant slots and the texture's (whose lanes past
    // a short block no stage writes); the rasterised and konstant slots are
    // each stage's own.
    for (int k = 0; k < kSlotCount * 4; ++k)
        if (k / 4 != kSlotRas && k / 4 != kSlotKonst)
            fill(reg[k], k / 4 == kSlotTex ? 0 : d.slotStart[k / 4][k % 4]);
    uint16_t const* pStage = pMaps + job.nMap;
    size_t const nColumn = kEntry * static_cast<size_t>(xFirst - job.x0);
    size_t const nRow = kEntry * static_cast<size_t>((job.x1 - job.x0 + 1) + (y - job.y0));
    for (int s = 0; s < d.nStages; ++s) {
        TevStageState const& st = d.stage[s];
        Row* const pTex = &reg[kSlotTex * 4];
        if (st.nTexMap >= 0) {
            GXHostTexSampler::AnyLodLevel const level = d.pSampler[st.nTexMap]->GetAnyLodLevel();
            uint16_t const* const pRowEntry = pStage + nRow;
            GXColor const* const pRow0 = level.pTexels + size_t{pRowEntry[0]} * level.nWidth;
            GXColor const* const pRow1 = level.pTexels + size_t{pRowEntry[1]} * level.nWidth;
            uint32_t const fv = pRowEntry[2];
            uint16_t const* pColumn = pStage + nColumn;
            // The bilinear tap of channel k of the pixel's four texels: the
            // sampler's sum of texel x (256 - fu or fu) x (256 - fv or fv),
            // gathered row by row (the same whole numbers).
            auto const tap = [&](uint16_t const* pEntry, int k) {
                uint32_t const x0 = pEntry[0], x1 = pEntry[1], fu = pEntry[2];
                auto const at = [k](GXColor const* pRow, uint32_t x) { return uint32_t{(&pRow[x].r)[k]}; };
                uint32_t const top = at(pRow0, x0) * (256 - fu) + at(pRow0, x1) * fu;
                uint32_t const bottom = at(pRow1, x0) * (256 - fu) + at(pRow1, x1) * fu;
                return static_cast<int16_t>((top * (256 - fv) + bottom * fv + (1u << 15)) >> 16);
            };
            if (d.pTexMap[st.nTexMap]->nFormat == GX_TF_I8) {
                // An intensity's four channels are one value: filtered once.
                for (int i = 0; i < nPixels; ++i, pColumn += kEntry) {
                    int16_t const v = tap(pColumn, 0);
                    for (int k = 0; k < 4; ++k)
                        pTex[k][i] = v;
                }
            } else {
                for (int i = 0; i < nPixels; ++i, pColumn += kEntry) {
                    int16_t texel[4];
                    for (int k = 0; k < 4; ++k)
                        texel[k] = tap(pColumn, k);
                    // Slot channel k takes the texel's channel texSwap[k].
                    for (int k = 0; k < 4; ++k)
                        pTex[k][i] = texel[st.texSwap[k]];
                }
            }
            pStage += StageEntries(job);
        } else {
            for (int k = 0; k < 4; ++k)
                fill(pTex[k], 0);
        }
        for (int k = 0; k < 4; ++k) {
            fill(reg[kSlotRas * 4 + k], st.nChannel >= 0 ? job.ras[st.nChannel][st.rasSwap[k]] : 0);
            fill(reg[kSlotKonst * 4 + k], st.konst[k]);
        }
        Row out[4];
        for (int i = 0; i < 3; ++i) {
            uint8_t const* pIn = st.colorIndex[i];
            CombineRow(reg[pIn[0]], reg[pIn[1]], reg[pIn[2]], reg[pIn[3]], st.colorOp, out[i]);
        }
        uint8_t const* pIn = st.alphaIndex;
        CombineRow(reg[pIn[0]], reg[pIn[1]], reg[pIn[2]], reg[pIn[3]], st.alphaOp, out[3]);
        for (int i = 0; i < 3; ++i)
            std::copy(out[i], out[i] + kBlock, reg[st.colorOp.nOut * 4 + i]);
        std::copy(out[3], out[3] + kBlock, reg[st.alphaOp.nOut * 4 + 3]);
    }
    TevStageState const& last = d.stage[d.nStages - 1];
    for (int i = 0; i < 4; ++i) {
        Row const& p = reg[(i < 3 ? last.colorOp.nOut : last.alphaOp.nOut) * 4 + i];
        for (int k = 0; k < kBlock; ++k)
            src[i][k] = std::clamp<int32_t>(p[k], 0, 255);
    }
}

} // namespace gx
