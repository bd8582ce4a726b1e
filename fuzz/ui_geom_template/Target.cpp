// A UI geometry template's block read from a data file: the template's
// base block, the UI size, the panel size and the added event with its
// statements created by their stored type ids.
//
// A template that read has a UI size above 0 and a finite panel size above
// 0, and writes the same bytes once read back. An instance made from it the
// way owners make theirs covers the panel's corners with its radius, runs
// the added event with its own layer current (the current layer as it was
// afterwards), is updated, culled through a perspective and an orthographic
// camera, a shadow pass and twice in one frame (at most one record a cull),
// has each record drawn to the kit's recorder, and is destroyed. Everything
// is deleted: the pools must be as they were.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "game/gcGameGlobals.h"
#include "models/eGeomTemplate.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "sdk/gx.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/game/TestGame.h"
#include "ui/gcUIGeom.h"

#include <cmath>

namespace {

constexpr char const* kInputPath = "GeomTemplates/fuzz.gt";
constexpr unsigned int kGeomTemplateGroup = 31;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz UI geometry", 4u << 20, 0);
    return s_pool;
}

// The game (its "Dynamic Instances" pool) and the globals for the whole
// run, for the statements of the added event.
gcGame& Game()
{
    static TestGame s_game;
    static cDynamicMemPool s_globalsPool("Fuzz UI geometry globals", 64 * 1024, 0);
    static bool const s_bGlobals = gcGameGlobals::New(&s_globalsPool, nullptr) != nullptr;
    FuzzCheck(s_game.Get() != nullptr && s_bGlobals, "the game cannot be made");
    return *s_game.Get();
}

void PrepareVideo()
{
    static bool const s_bPrepared = [] {
        GXHostSetRecording(true);
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        eVideoPlatform::s_viewport = eVideoPlatform::s_scissor = eViewport(0, 0, 640, 480);
        return eDisplayList::Initialize();
    }();
    FuzzCheck(s_bPrepared, "the display list cannot be made");
}

void CullAndDraw(gcUIGeom const& geom, eCamera const& camera, unsigned int nCullId, int nOverrides)
{
    eCameraBins bins(0x01, nullptr);
    geom.Cull(nCullId, camera, camera.m_worldFrustum, &bins, 0, nOverrides, nullptr, 1.0f);
    geom.Cull(nCullId, camera, camera.m_worldFrustum, &bins, 0, nOverrides, nullptr, 1.0f);
    FuzzCheck(bins.GetNumDrawInfos() <= (nOverrides == 0 ? 1 : 0), "a panel queued more than one record");
    for (int i = 0; i < bins.GetNumDrawInfos(); ++i) {
        eDrawInfo const& info = bins.GetDrawInfo(i);
        FuzzCheck(info.m_pGeom == &geom && info.m_fOpacity >= 0.0f && info.m_fOpacity <= 1.0f,
                  "a record of another geometry or opacity");
        geom.Draw(info);
    }
    eDisplayList::Flip();
    eMaterial::Flip();
    GXHostClearRecord();
}

void Exercise(gcUIGeomTemplate const& geomTemplate, cMemPool& pool)
{
    FuzzCheck(geomTemplate.m_nUIWidth > 0 && geomTemplate.m_nUIHeight > 0 && std::isfinite(geomTemplate.m_fPanelSize) &&
                  geomTemplate.m_fPanelSize > 0.0f,
              "a template of no size read");
    eGeom* pInstance = nullptr;
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &geomTemplate, &pInstance);
    auto* pGeom = dcast<gcUIGeom*>(pInstance);
    FuzzCheck(pGeom != nullptr, "no panel was made");
    float const fHalfWidth = geomTemplate.m_fPanelSize / 2.0f;
    float const fHalfHeight = geomTemplate.GetPanelHeight() / 2.0f;
    FuzzCheck(!(pGeom->GetRadius() < std::sqrt(fHalfWidth * fHalfWidth + fHalfHeight * fHalfHeight) * 0.9999f),
              "the radius leaves the panel's corners out");
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(0.0f, 5.0f, 0.0f);
    pGeom->ApplyLocalToWorld(frame);
    gcUI* const pSaved = gcUI::s_pCurUI;
    pGeom->OnAddedToWorld();
    FuzzCheck(gcUI::s_pCurUI == pSaved, "the current layer was not given back");
    pGeom->Update(20);
    eCamera camera;
    CullAndDraw(*pGeom, camera, 1, 0);
    CullAndDraw(*pGeom, camera, 2, 1);
    eCamera ortho;
    ortho.MakeOrtho(nullptr, false);
    CullAndDraw(*pGeom, ortho, 3, 0);
    delete pGeom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    PrepareVideo();
    cMemPool& pool = Pool();
    gcGame& game = Game();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck instances(game.m_dynamicInstancesPool);
        TestFactory* pFactory = TestFactory::Create(&pool, {kGeomTemplateGroup});
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        auto* pTemplate = static_cast<gcUIGeomTemplate*>(gcUIGeomTemplate::New(&pool, nullptr));
        if (FuzzDisc::Read(kInputPath, *pTemplate, &pool)) {
            FuzzCheckReadsBackAsNew(*pTemplate, &pool);
            Exercise(*pTemplate, pool);
        }
        delete pTemplate;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
