// The host kit's texture unit over arbitrary bytes: each format decoded and
// sampled at arbitrary sizes, wrap modes, filters, LOD ranges, biases and
// coordinates (fuzz/gx_texture/Input.h gives the input's layout).
//
// The image is exactly as large as the object needs (GXHostGetTexObjBufferSize),
// so a read past it is the sanitizers' finding. Checks: the object can be
// sampled exactly when its size is 1 to 1,024 a side; the buffer size is the
// sum of the levels read; and at each sample's position a near, clamped
// sample of level 0 gives the texel the decoder gives there.
#include "fuzz/support/FuzzSupport.h"

#include "fuzz/gx_texture/Input.h"
#include "sdk/gx/Texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace gx_texture_input;

namespace {

bool Same(GXColor a, GXColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

uint32_t LevelsSize(GXTexObj const& obj)
{
    uint32_t nTotal = 0, w = obj.nWidth, h = obj.nHeight;
    for (uint32_t i = 0; i < GXHostGetTexLevelCount(obj); ++i) {
        nTotal += GXHostGetTexLevelSize(w, h, obj.nFormat);
        w = std::max<uint32_t>(w / 2, 1);
        h = std::max<uint32_t>(h / 2, 1);
    }
    return nTotal;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < kHeader)
        return 0;
    GXTexFmt const format = kFormats[pData[0] % 6];
    auto const wrap = [](uint32_t n) { return static_cast<GXTexWrapMode>(n & 3); };
    uint16_t const w =
        static_cast<uint16_t>((pData[4] << 8 | pData[5]) % ((pData[3] & 2) ? kLargeModulo : kSmallModulo));
    uint16_t const h =
        static_cast<uint16_t>((pData[6] << 8 | pData[7]) % ((pData[3] & 4) ? kLargeModulo : kSmallModulo));
    size_t const nSamples = std::min<size_t>(pData[11] % 33, (nSize - kHeader) / kSample);
    uint8_t const* pSamples = pData + kHeader;
    uint8_t const* pImage = pSamples + nSamples * kSample;
    size_t const nImage = static_cast<size_t>(pData + nSize - pImage);

    GXTexObj obj;
    GXInitTexObj(&obj, nullptr, w, h, format, wrap(pData[1]), wrap(pData[1] >> 4), pData[3] & 1);
    GXInitTexObjLOD(&obj, static_cast<GXTexFilter>((pData[2] & 15) % 7), static_cast<GXTexFilter>((pData[2] >> 4) % 3),
                    static_cast<int8_t>(pData[8]) / 16.0f, static_cast<int8_t>(pData[9]) / 16.0f,
                    static_cast<int8_t>(pData[10]) / 16.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    uint32_t const nBytes = GXHostGetTexObjBufferSize(obj);
    FuzzCheck(nBytes == LevelsSize(obj), "the buffer size is not the sum of the levels read");
    std::vector<uint8_t> image(nBytes);
    for (size_t i = 0; nImage > 0 && i < image.size(); i += nImage)
        std::copy_n(pImage, std::min(nImage, image.size() - i), image.begin() + static_cast<ptrdiff_t>(i));
    obj.pImage = image.empty() ? nullptr : image.data();

    GXHostTexSampler const sampler(obj);
    bool const bSizeOk = w >= 1 && h >= 1 && w <= 1024 && h <= 1024;
    FuzzCheck(sampler.IsValid() == bSizeOk, "an object of this size should be sampled exactly when 1 to 1,024 a side");

    GXTexObj nearObj = obj;
    GXInitTexObjWrapMode(&nearObj, GX_CLAMP, GX_CLAMP);
    GXInitTexObjLOD(&nearObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXHostTexSampler const nearSampler(nearObj);
    for (size_t i = 0; i < nSamples; ++i) {
        uint8_t const* p = pSamples + i * kSample;
        Sample const sample = {GetF32(p), GetF32(p + 4), GetF32(p + 8)};
        (void)sampler.Sample(sample.s, sample.t, sample.lod);
        if (!bSizeOk)
            continue;
        // The texel under the sample's position on level 0, clamped.
        auto const texel = [](float f, uint32_t n) {
            float const c = f == f ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
            return std::min<uint32_t>(static_cast<uint32_t>(c * static_cast<float>(n - 1) + 0.5f), n - 1);
        };
        uint32_t const x = texel(sample.s, w), y = texel(sample.t, h);
        GXColor const got =
            nearSampler.Sample((static_cast<float>(x) + 0.5f) / w, (static_cast<float>(y) + 0.5f) / h, sample.lod);
        FuzzCheck(Same(got, GXHostDecodeTexel(image.data(), w, format, x, y)),
                  "a near sample at a texel's centre is not the texel decoded");
    }
    return 0;
}
