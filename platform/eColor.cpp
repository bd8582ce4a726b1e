/*
 * Blends and fades packed colours one 8-bit channel at a time, and tests points against rectangles
 * with half-open edges.
 */
#include "platform/eColor.h"

#include "core/cSaturate.h"
#include "math/mVec3.h"

void eColor::ModulateAlpha(unsigned char nModulate)
{
    // An alpha of 128 modulated by 128 gives 16384 / 255 = 64; modulating by 255 changes nothing.
    SetAlpha(static_cast<unsigned char>(GetAlpha() * unsigned{nModulate} / 255u));
}

void eColor::Lerp(eColor a, eColor b, float t)
{
    constexpr float fScale = 1.0f / 255.0f;
    uint32_t nResult = 0;
    for (int nShift = 0; nShift < 32; nShift += 8) {
        float const fA = static_cast<float>((a.m_nValue >> nShift) & 0xFF) * fScale;
        float const fB = static_cast<float>((b.m_nValue >> nShift) & 0xFF) * fScale;
        // Halfway from 0 to 255 is 127.5, cut to 127; t = 2 gives 510, held at 255 below.
        int const nChannel = cTruncSat<int>((fA + t * (fB - fA)) * 255.0f);
        uint32_t const nByte = nChannel < 0 ? 0u : nChannel > 255 ? 255u : static_cast<uint32_t>(nChannel);
        nResult |= nByte << nShift;
    }
    m_nValue = nResult;
}

bool eRect::Contains(mVec2 const& p) const { return x <= p.x && p.x < x + width && y <= p.y && p.y < y + height; }
