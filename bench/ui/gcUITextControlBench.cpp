// A dialog's worth of text controls: 100 controls with word-wrapped,
// tagged texts (a number and a sub-text each) in a two-page font of the 95
// printable characters. Each frame lays them out (a layout-pass size query)
// and draws them into the frame's display list (the kit neither records nor
// rasterises): once with nothing changed, so that every size comes from the
// cache, and once with one control's text changed a frame, which measures
// that control again. The baseline measures and draws the same 100 texts
// with the same requests through eFont::ePrinter::Print directly, every
// frame. Items are controls.
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"

#include "core/cMemPool.h"
#include "effects/eFont.h"
#include "effects/eFontPrinter.h"
#include "math/mOCS.h"
#include "platform/eColor.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTexture.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/effects/PrintableGlyphs.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUITextControl.h"
#include "ui/gcUIWidgetGroup.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// A texture with nothing to apply on the host.
class BenchTextControlTexture : public eTexture {
public:
    C_TYPE(BenchTextControlTexture)
    explicit BenchTextControlTexture(cBase* pOwner) : eTexture(pOwner) {}
    void Apply(int, eCamera const*, eWorld const*) const override {}
};

// Supplies the Type() by which Scene asks the factory for this texture, as it does for the
// engine's own font and material types.
C_TYPE_DEFINE(BenchTextControlTexture, eTexture, .m_nTypeId = 968);

namespace {

constexpr int kControls = 100;

// The font, the dialog and the controls that the three benchmarks share. Entry i of controls and
// entry i of texts belong together. The pool is declared first, so it is constructed before the
// members that take memory from it and destroyed after them.
struct Scene {
    cDynamicMemPool pool{"gcUITextControlBench", 4u << 20, 0};
    TestFactory* pFactory = nullptr;
    eFont* pFont = nullptr;
    gcUIDialog* pDialog = nullptr;
    std::vector<gcUITextControl*> controls;
    std::vector<std::u16string> texts;
    eCamera camera;

    Scene()
    {
        BenchPrepareVideo();
        pFactory = TestFactory::Create(&pool, {11, 17, 65});
        auto* pTexture = static_cast<eTexture*>(
            pFactory->CreateObject(BenchTextControlTexture::Type(), cGUID(0x9F680001u, 1), false, 0, true));
        // Nothing is read from a file here, so each created object is marked as loaded by hand.
        pTexture->SetLoadResult(true);
        pTexture->m_nWidth = 1024;
        pTexture->m_nHeight = 64;
        pFont = static_cast<eFont*>(pFactory->CreateObject(eFont::Type(), cGUID(0x9F680002u, 1), false, 0, true));
        pFont->SetLoadResult(true);
        pFont->m_pages.SetSize(2, cHandleT<eMaterial>());
        for (int i = 0; i < 2; ++i) {
            // Both pages show the one texture but are separate materials. Their GUIDs start at
            // 0x9F680003 and 0x9F680004, after the texture's ...01 and the font's ...02, so no two
            // of the four objects share an id.
            auto* pPage = static_cast<eStandardSpriteMtl*>(pFactory->CreateObject(
                eStandardSpriteMtl::Type(), cGUID(0x9F680003u + static_cast<uint32_t>(i), 1), false, 0, true));
            pPage->SetLoadResult(true);
            pPage->m_textures[0] = cHandleT<eTexture>(pTexture);
            pFont->m_pages[i] = cHandleT<eMaterial>(pPage);
        }
        SetPrintableGlyphs(*pFont);
        pFont->m_fNominalSize = 1.0f;

        eViewport const viewport(0, 0, 640, 480);
        camera.SetViewport(&viewport, true);
        camera.MakeOrtho(nullptr, false);

        pDialog = static_cast<gcUIDialog*>(gcUIDialog::New(&pool, nullptr));
        gcUIWidgetGroup& root = pDialog->GetRootGroup();
        // 10 x 10 cells match the indices 0 to 99 used below; a change to kControls needs these
        // dimensions changed with it.
        root.SetDimensions(10, 10);
        for (int i = 0; i < kControls; ++i) {
            auto* p = static_cast<gcUITextControl*>(gcUITextControl::New(&pool, &root));
            p->InsertIntoDialog(pDialog);
            root.InsertInDrawOrder(i, p, nullptr);
            // The dialog is never opened in a gcUI here, so the effective state is set directly on
            // each control.
            p->m_nFlags |= gcUIWidget::s_nEffectivelyEnabled | gcUIWidget::s_nEffectivelyShown;
            p->m_font = cHandleT<eFont>(pFont);
            p->m_nTextFlags = gcUITextControl::s_nWordWrap;
            p->m_nWrapWidth = 120;
            // Room for the longest text below: 55 characters and a terminator.
            p->m_text.SetSize(96, u'\0');
            // The control's own index is the value for {number0}, so texts that are otherwise
            // equal still print differently.
            p->m_parameters.SetSize(1, static_cast<float>(i));
            p->m_entries.SetSize(1, cArray<char16_t>());
            p->m_entries[0].SetSize(16, u'\0');
            // Index 0 sets the sub-text that {string0} names; -1, further down, sets the control's
            // main text.
            p->SetText(u"bold", 0);
            // The row letter runs from A to J with i % 10: control 23 gets D. The string is kept
            // so that a benchmark can set it again later.
            texts.push_back(u"Item {number0}: the {string0} choice of row " + std::u16string(1, u'A' + i % 10) +
                            u" in a list");
            p->SetText(texts.back().c_str(), -1);
            controls.push_back(p);
        }
        // Measures every control once, so the first timed frame already finds its sizes in the
        // cache.
        Layout();
    }

    void Layout()
    {
        // Both results are dropped; the query is made only for the work it causes.
        mVec2 size, content;
        for (gcUITextControl* p : controls)
            p->GetSize(&size, &content, gcUIWidget::s_nDrawLayout);
    }
    void Draw()
    {
        // Every control is drawn into this same 64 x 48 cell by a direct call, so no time of the
        // dialog or its root group is counted.
        eRect const cell(-320.0f, -240.0f, 64.0f, 48.0f);
        for (gcUITextControl* p : controls)
            p->Draw(camera, mOCS::Identity(), cell, cell, 1.0f, 1.0f, 0.0f, 0);
    }
    // The request a text control hands the printer, without the control.
    eFontDraw Request(int i) const
    {
        // The request points into the control's text, numbers and sub-texts, so it must be used
        // before any of them changes.
        gcUITextControl const& c = *controls[static_cast<size_t>(i)];
        eFontDraw request;
        request.m_nFlags = c.GetPrinterFlags();
        request.m_pText = c.GetText();
        // Must equal the m_nWrapWidth set in Scene(), or the baseline would break its lines
        // elsewhere.
        request.m_fWrapWidth = 120.0f;
        request.m_pNumbers = &c.m_parameters;
        request.m_pStrings = &c.m_entries;
        request.m_nOrigin = eSprite::ORIGIN_MIDDLE_LEFT;
        // As wide as the wrap width and as high as the cell in Draw(), centred on the origin: x
        // from -60 to 60, y from -24 to 24.
        request.m_rect = eRect(-60.0f, -24.0f, 120.0f, 48.0f);
        return request;
    }
};

Scene& TheScene()
{
    // Built on the first call, which each benchmark makes before its timed loop, so the setup is
    // not timed.
    static Scene s_scene;
    return s_scene;
}

void BM_TextControlsFromCachedSizes(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.Layout();
        scene.Draw();
        // Ends the frame inside the loop, so the sprites of one iteration do not pile up on those
        // of the next.
        eDisplayList::Flip();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}

void BM_TextControlsOneChangedAFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    int nFrame = 0;
    for (auto _ : state) {
        // Takes the controls in turn: frame 99 picks control 99, frame 100 control 0 again.
        gcUITextControl* p = scene.controls[static_cast<size_t>(nFrame % kControls)];
        p->SetText(nFrame % 2 ? u"Item {number0}: a changed {string0} text" : scene.texts[nFrame % kControls].c_str(),
                   -1);
        ++nFrame;
        // Comes after SetText, so the cost of a new text falls in the frame that set it.
        scene.Layout();
        scene.Draw();
        eDisplayList::Flip();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}

void BM_TextControlsPrintedDirectly(benchmark::State& state)
{
    Scene& scene = TheScene();
    // One printer serves all iterations; creating and deleting it stays outside the timed loop.
    auto* pPrinter = new eFont::ePrinter;
    for (auto _ : state) {
        for (int i = 0; i < kControls; ++i) {
            eFontDraw request = scene.Request(i);
            // The first Print only measures. The flag is then cleared and the same request printed
            // again to draw, so every text is measured every frame, the work that cached sizes
            // spare the controls.
            request.m_nFlags |= eFontDraw::s_nMeasure;
            pPrinter->Print(scene.camera, *scene.pFont, request);
            request.m_nFlags &= ~eFontDraw::s_nMeasure;
            pPrinter->Print(scene.camera, *scene.pFont, request);
            benchmark::DoNotOptimize(request.m_info);
        }
        eDisplayList::Flip();
        benchmark::ClobberMemory();
    }
    delete pPrinter;
    state.SetItemsProcessed(state.iterations() * kControls);
}

} // namespace

// Registered first, so in the library's default order it runs on the texts set in Scene(), before
// the next benchmark changes any.
BENCHMARK(BM_TextControlsFromCachedSizes)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextControlsOneChangedAFrame)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextControlsPrintedDirectly)->Apply(MinOfRuns)->Unit(benchmark::kMicrosecond);
