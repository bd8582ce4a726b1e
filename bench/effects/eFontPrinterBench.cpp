// A long text (about 4,000 characters of printable ASCII) measured and drawn
// by the text printer with a two-page bitmap font of the 95 printable
// characters, kerned, into the frame's display list (the kit records with
// rasterising off): once on one line and once wrapped at 640 font units. It
// is paired with a naive reference in this binary: each character's glyph
// found with std::lower_bound over the glyph table and one quad per glyph
// written into a plain buffer of the chunk's layout, with no wrap, no markup
// and no batching by page. Items are glyphs: items per second over 1,000 is
// glyphs per ms.
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "effects/eFont.h"
#include "effects/eFontPrinter.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTexture.h"
#include "sdk/gx.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/effects/PrintableGlyphs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

// A texture with nothing to apply on the host.
class BenchFontTexture : public eTexture {
public:
    C_TYPE(BenchFontTexture)
    explicit BenchFontTexture(cBase* pOwner) : eTexture(pOwner) {}
    void Apply(int, eCamera const*, eWorld const*) const override {}
};

C_TYPE_DEFINE(BenchFontTexture, eTexture, .m_nTypeId = 985);

namespace {

constexpr float kWrapWidth = 640.0f;

struct Scene {
    cDynamicMemPool pool{"BenchFonts", 1024 * 1024, 0};
    TestFactory* pFactory = nullptr;
    eFont font{nullptr};
    eCamera camera;
    std::u16string text;
    std::vector<uint8_t> chunk;

    Scene()
    {
        BenchPrepareVideo();
        pFactory = TestFactory::Create(&pool, {11, 17, 65});
        auto* pTexture = static_cast<eTexture*>(
            pFactory->CreateObject(BenchFontTexture::Type(), cGUID(0x9F000001u, 1), false, 0, true));
        pTexture->SetLoadResult(true);
        pTexture->m_nWidth = 1024;
        pTexture->m_nHeight = 64;
        font.m_pages.SetSize(2, cHandleT<eMaterial>());
        for (int i = 0; i < 2; ++i) {
            auto* pPage = static_cast<eStandardSpriteMtl*>(pFactory->CreateObject(
                eStandardSpriteMtl::Type(), cGUID(0x9F000002u + static_cast<uint32_t>(i), 1), false, 0, true));
            pPage->SetLoadResult(true);
            pPage->m_textures[0] = cHandleT<eTexture>(pTexture);
            font.m_pages[i] = cHandleT<eMaterial>(pPage);
        }
        SetPrintableGlyphs(font);

        std::u16string const sentence = u"The quick brown fox jumps over the lazy dog; PACK MY BOX (5 dozen) #42! ";
        while (text.size() + sentence.size() < 4000)
            text += sentence;
        chunk.resize(text.size() * 4 * 24);
        mOCS pose = mOCS::Identity();
        pose.position = {0.0f, -10.0f, 0.0f};
        camera.SetCameraToWorld(pose, true);
    }

    eFontDraw Request(bool bWrap) const
    {
        eFontDraw request;
        request.m_pText = text.c_str();
        request.m_nFlags = bWrap ? eFontDraw::s_nWrap : 0u;
        request.m_fWrapWidth = bWrap ? kWrapWidth : 65536.0f;
        request.m_nOrigin = eSprite::ORIGIN_CENTRE;
        request.m_rect = eRect(-320.0f, -240.0f, 640.0f, 480.0f);
        return request;
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

// The reference: every character's glyph by std::lower_bound, one quad a
// glyph at the pen, written big-endian in the chunk's layout (position,
// colour, texture coordinates). A character without a glyph is skipped.
int NaiveDraw(eFont const& font, std::u16string const& text, std::vector<uint8_t>* pChunk)
{
    eFontCharKern const* const pBegin = font.m_glyphs.GetData();
    eFontCharKern const* const pEnd = pBegin + font.m_glyphs.GetSize();
    float const fInvW = 1.0f / 1024.0f, fInvH = 1.0f / 64.0f;
    uint32_t const nRGBA = 0xFFFFFFFFu;
    uint8_t* pOut = pChunk->data();
    auto put = [&](float f) {
        cStoreBigEndian<uint32_t>(pOut, std::bit_cast<uint32_t>(f));
        pOut += 4;
    };
    float fPen = 0.0f;
    int nQuads = 0;
    for (char16_t c : text) {
        eFontCharKern const* pGlyph =
            std::lower_bound(pBegin, pEnd, c, [](eFontCharKern const& g, char16_t code) { return g.m_nCode < code; });
        if (pGlyph == pEnd || pGlyph->m_nCode != c)
            continue;
        float const x0 = fPen + static_cast<float>(pGlyph->m_nPreKern);
        float const x1 = x0 + static_cast<float>(pGlyph->m_nWidth);
        float const z0 = -static_cast<float>(pGlyph->m_nYOffset);
        float const z1 = z0 - static_cast<float>(pGlyph->m_nHeight);
        float const u0 = static_cast<float>(pGlyph->m_nX) * fInvW;
        float const u1 = static_cast<float>(pGlyph->m_nX + pGlyph->m_nWidth) * fInvW;
        float const v0 = static_cast<float>(pGlyph->m_nY) * fInvH;
        float const v1 = static_cast<float>(pGlyph->m_nY + pGlyph->m_nHeight) * fInvH;
        float const corners[4][4] = {{x0, z0, u0, v0}, {x1, z0, u1, v0}, {x1, z1, u1, v1}, {x0, z1, u0, v1}};
        for (auto const& k : corners) {
            put(k[0]);
            put(0.0f);
            put(k[1]);
            cStoreBigEndian<uint32_t>(pOut, nRGBA);
            pOut += 4;
            put(k[2]);
            put(k[3]);
        }
        fPen = x0 + static_cast<float>(pGlyph->m_nAdvance + pGlyph->m_nPostKern);
        ++nQuads;
    }
    return nQuads;
}

// One measure and one draw with that measurement, as a caller does.
void PrinterMeasureAndDraw(benchmark::State& state, bool bWrap)
{
    Scene& scene = TheScene();
    auto* pMeasure = new eFont::ePrinter;
    auto* pDraw = new eFont::ePrinter;
    for (auto _ : state) {
        eFontDraw request = scene.Request(bWrap);
        request.m_nFlags |= eFontDraw::s_nMeasure;
        pMeasure->Print(scene.camera, scene.font, request);
        request.m_nFlags &= ~eFontDraw::s_nMeasure;
        eDisplayList::Flip();
        pDraw->Print(scene.camera, scene.font, request);
        benchmark::DoNotOptimize(request.m_info);
        benchmark::ClobberMemory();
    }
    delete pMeasure;
    delete pDraw;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.text.size()));
}

void BM_FontMeasureAndDraw(benchmark::State& state) { PrinterMeasureAndDraw(state, false); }
void BM_FontMeasureAndDrawWrapped(benchmark::State& state) { PrinterMeasureAndDraw(state, true); }

void BM_FontMeasureAndDrawNaive(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(NaiveDraw(scene.font, scene.text, &scene.chunk));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.text.size()));
}

} // namespace

BENCHMARK(BM_FontMeasureAndDraw)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FontMeasureAndDrawWrapped)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FontMeasureAndDrawNaive)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
