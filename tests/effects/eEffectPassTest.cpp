/*
 * Checks when lights, projectors and shadows put a draw record into a camera's queue, and what
 * that record holds. Make builds an effect with its template, Culled runs its Cull and returns how
 * many records were added, and the tests vary the conditions around that call. The camera and the
 * static render flags outlive a single case, so tests set them again before the next one. A
 * geometry also needs a new cull id before it can be queued again. A separate test compares the
 * registered template and instance types.
 */
#include "effects/eEffectPass.h"

#include "effects/eDynamicLight.h"
#include "effects/eProjector.h"
#include "effects/eShadow.h"
#include "models/eDynamicModel.h"
#include "tests/fixtures/effects/EffectPassFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One effect of each kind, placed and queued through its own Cull.
class EffectCullTest : public EffectPassTest {
protected:
    // The traces print these as numbers, so a trace that starts with 2 is about a shadow.
    enum Kind { LIGHT, PROJECTOR, SHADOW };

    // An effect of the kind at (0, 5, 0) with its template; a shadow is
    // attached to a probe (with a template) there, which casts it.
    eDynamicGeom* Make(Kind kind)
    {
        switch (kind) {
        case LIGHT: return Instance(new (&m_pool) eDynamicLight(nullptr), &m_light);
        case PROJECTOR: return Instance(new (&m_pool) eProjector(nullptr), &m_projector);
        case SHADOW: break;
        }
        // Replaced whenever a shadow is made, so m_pCaster belongs to the latest shadow.
        m_pCaster = Probe(At(0.0f, 5.0f, 0.0f));
        m_pCaster->m_pTemplate = &m_casterTemplate;
        eDynamicGeom* pShadow = Instance(new (&m_pool) eShadow(nullptr), &m_shadow);
        // The world transform is set after attaching, and the update list is cleaned last, so that
        // Cull works on the final placement.
        m_pCaster->AddChild(pShadow, -1);
        pShadow->ApplyLocalToWorld(At(0.0f, 5.0f, 0.0f));
        eGeom::CleanNeedsUpdateList();
        return pShadow;
    }
    eDynamicGeom* Instance(eDynamicGeom* pGeom, eDynamicGeomTemplate* pTemplate)
    {
        m_geoms.emplace_back(pGeom);
        // Set before Reset, so that the effect already has its template while it is being reset.
        pGeom->m_pTemplate = pTemplate;
        pGeom->Reset(&m_pool, true);
        Place(pGeom, At(0.0f, 5.0f, 0.0f));
        return pGeom;
    }
    int Culled(eDynamicGeom const& geom, unsigned int nCullId, eCameraBins* pBins, int nOverrides = 0,
               cHandleT<eMaterial> const* pOverrides = nullptr)
    {
        // Returns the increase and not the total, so records already in the queue do not matter: 1
        // means queued, 0 refused.
        int const nBefore = pBins->GetNumDrawInfos();
        geom.Cull(nCullId, m_camera, m_camera.m_worldFrustum, pBins, 0, nOverrides, pOverrides, 1.0f);
        return pBins->GetNumDrawInfos() - nBefore;
    }

    eDynamicLightTemplate m_light{nullptr};
    eProjectorTemplate m_projector{nullptr};
    eShadowTemplate m_shadow{nullptr};
    PassProbeTemplate m_casterTemplate;
    PassProbe* m_pCaster = nullptr;
};

TEST(EffectTypes, RegisteredWithTheirRecordsAndInstances)
{
    // Each template id is one above its instance id, such as 91 and 90. pMade is the instance type
    // that a template object reports, and it must be the very type object in pInstance.
    struct Case {
        cType const* pTemplate;
        unsigned int nTemplateId;
        cType const* pInstance;
        unsigned int nInstanceId;
        cType const* pMade;
    } const cases[] = {
        {eDynamicLightTemplate::Type(), 91, eDynamicLight::Type(), 90,
         eDynamicLightTemplate(nullptr).GetInstanceType()},
        {eProjectorTemplate::Type(), 89, eProjector::Type(), 88, eProjectorTemplate(nullptr).GetInstanceType()},
        {eShadowTemplate::Type(), 87, eShadow::Type(), 86, eShadowTemplate(nullptr).GetInstanceType()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nTemplateId);
        EXPECT_EQ(c.pTemplate->GetTypeId(), c.nTemplateId);
        EXPECT_EQ(c.pTemplate->GetParentType(), eDynamicGeomTemplate::Type());
        EXPECT_NE(c.pTemplate->GetNewFunc(), nullptr);
        EXPECT_EQ(c.pInstance->GetTypeId(), c.nInstanceId);
        EXPECT_EQ(c.pInstance->GetParentType(), eDynamicGeom::Type());
        EXPECT_NE(c.pInstance->GetNewFunc(), nullptr);
        EXPECT_EQ(c.pMade, c.pInstance);
    }
}

// The gates in their order, for each kind: each case changes one thing
// from an effect that is queued, and says whether it still is.
TEST_F(EffectCullTest, GatingTable)
{
    struct Case {
        char const* pWhat;
        std::function<void(EffectCullTest&, eDynamicGeom&, uint32_t nRenderFlag)> change;
        unsigned short nQueueMask;
        int nQueued;
    };
    // Passed below with a count of 1 and then 0: a list pointer alone is enough to keep the effect
    // out.
    cHandleT<eMaterial> const overrides[1];
    // The render flag cases are a pair: clearing the kind's own flag refuses the effect, clearing
    // the others does not. Of the masks, 0x09 still has the accepted bit 0x01 but is refused for
    // 0x08, and 0x80 shares no bit with 0x7F.
    Case const cases[] = {
        {"plain", [](EffectCullTest&, eDynamicGeom&, uint32_t) {}, 0x01, 1},
        {"render flag cleared", [](EffectCullTest&, eDynamicGeom&, uint32_t n) { eCamera::s_nRenderFlags &= ~n; }, 0x01,
         0},
        {"other render flags cleared", [](EffectCullTest&, eDynamicGeom&, uint32_t n) { eCamera::s_nRenderFlags &= n; },
         0x01, 1},
        {"queue mask with 0x08", [](EffectCullTest&, eDynamicGeom&, uint32_t) {}, 0x09, 0},
        {"queue mask without a bit of 0x7F", [](EffectCullTest&, eDynamicGeom&, uint32_t) {}, 0x80, 0},
        {"own opacity 0", [](EffectCullTest&, eDynamicGeom& g, uint32_t) { g.m_fOpacityScale = 0.0f; }, 0x01, 0},
        {"no template", [](EffectCullTest&, eDynamicGeom& g, uint32_t) { g.m_pTemplate = nullptr; }, 0x01, 0},
        {"faded out by distance",
         [this](EffectCullTest&, eDynamicGeom&, uint32_t) { m_camera.SetCameraToWorld(At(0, -5000, 0), true); }, 0x01,
         0},
    };
    for (Kind kind : {LIGHT, PROJECTOR, SHADOW}) {
        uint32_t const nRenderFlag = kind == LIGHT ? kEffectRenderLight
            : kind == PROJECTOR                    ? kEffectRenderProjector
                                                   : kEffectRenderShadow;
        for (Case const& c : cases) {
            SCOPED_TRACE(std::to_string(kind) + ": " + c.pWhat);
            // The case before may have moved the camera or cleared render flags, so both are set
            // again before the next effect is made.
            TopView();
            eCamera::s_nRenderFlags = 0xFFFF1FFFu;
            eDynamicGeom* pGeom = Make(kind);
            c.change(*this, *pGeom, nRenderFlag);
            eCameraBins bins(c.nQueueMask, nullptr);
            // Id 7 can serve each case because Make returns a new geometry each time.
            EXPECT_EQ(Culled(*pGeom, 7, &bins), c.nQueued);
        }
        SCOPED_TRACE(kind);
        eCamera::s_nRenderFlags = 0xFFFF1FFFu;
        TopView();
        eDynamicGeom* pGeom = Make(kind);
        eCameraBins bins(0x01, nullptr);
        // The two refused calls have ids of their own, so a repeated id cannot be what stops them.
        EXPECT_EQ(Culled(*pGeom, 8, &bins, 1, overrides), 0) << "inside another pass";
        EXPECT_EQ(Culled(*pGeom, 9, &bins, 0, overrides), 0) << "an override list without count";
        EXPECT_EQ(Culled(*pGeom, 10, &bins), 1);
        EXPECT_EQ(Culled(*pGeom, 10, &bins), 0) << "the same cull id";
        EXPECT_EQ(Culled(*pGeom, 11, &bins), 1) << "a new cull id";
        // Fills the queue to its limit with plain records. The call after it has the new id 12, so
        // the lack of room is what refuses the effect.
        while (bins.GetNumDrawInfos() < eCameraBins::s_nMaxDrawInfos)
            bins.AddDrawInfo(nullptr, nullptr, 1, 0, &m_camera, pGeom, 0, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(Culled(*pGeom, 12, &bins), 0) << "a full queue";
    }
}

// The record: no material, the camera and geometry, sub-index 0, the depth
// key 5 x distance (0 for an orthographic camera), alpha 255, the order;
// key flags 0x40 in layer 2 (shadows 0x20 in layer 3, also over a forced
// layer), bit 0x10 below full opacity.
TEST_F(EffectCullTest, TheRecord)
{
    // The layer counts in steps of 0x200: layer 2 is 0x0400, and a forced layer 5 replaces it with
    // 0x0A00. A shadow combines its own 3 with the forced layer instead, so forced 0 still gives
    // 0x0600 and forced 4 gives 7, or 0x0E00. Half opacity adds 0x10, turning 0x0444 into 0x0454.
    struct Case {
        Kind kind;
        float fOpacity;
        bool bOrtho;
        int nForcedLayer;
        uint16_t nKey;
        int16_t nDepth;
    } const cases[] = {
        {LIGHT, 1.0f, false, -1, 0x0444, 55},    {LIGHT, 0.5f, false, -1, 0x0454, 55},
        {LIGHT, 1.0f, true, -1, 0x0444, 0},      {PROJECTOR, 1.0f, false, -1, 0x0444, 55},
        {PROJECTOR, 1.0f, false, 5, 0x0A44, 55}, {SHADOW, 1.0f, false, -1, 0x0624, 55},
        {SHADOW, 0.5f, false, -1, 0x0634, 55},   {SHADOW, 1.0f, false, 0, 0x0624, 55},
        {SHADOW, 1.0f, false, 4, 0x0E24, 55},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " opacity " + std::to_string(c.fOpacity) + " layer " +
                     std::to_string(c.nForcedLayer));
        // Brings the perspective view back after the orthographic case; with that camera kept, the
        // later cases would get a depth of 0 instead of 55.
        TopView();
        if (c.bOrtho) {
            mFrustum box;
            box.SetOrtho(0.5f, 100.0f, -5.0f, 5.0f, 5.0f, -5.0f);
            m_camera.SetFrustum(box);
        }
        eDynamicGeom* pGeom = Make(c.kind);
        pGeom->m_fOpacityScale = c.fOpacity;
        // 10 units up, 5 across: 11.18 away.
        eCameraBins bins(0x01, nullptr);
        if (c.nForcedLayer >= 0)
            bins.SetForceLayer(true, c.nForcedLayer);
        // A record queued ahead of the effect, so that the effect lands at index 1 with sequence
        // 2. This shows that the order depends on the queue and is not a constant.
        bins.AddDrawInfo(nullptr, nullptr, 1, 0, &m_camera, pGeom, 0, 0.0f, 1.0f, 1.0f);
        ASSERT_EQ(Culled(*pGeom, 3, &bins), 1);
        eDrawInfo const& info = bins.GetDrawInfo(1);
        EXPECT_EQ(info.m_pMaterial, nullptr);
        EXPECT_EQ(info.m_pVertexShader, nullptr);
        EXPECT_EQ(info.m_pGeom, pGeom);
        EXPECT_EQ(info.m_pCamera, &m_camera);
        EXPECT_EQ(info.m_nUserValue, 0);
        EXPECT_EQ(info.m_nSortKey, c.nKey);
        // 5 x 11.18 is 55.9, and the fraction is dropped, which gives 55.
        EXPECT_EQ(info.m_nDistanceKey, c.nDepth);
        // Stays 255 at half opacity too; the opacity travels in m_fOpacity.
        EXPECT_EQ(info.m_nFade, 255);
        EXPECT_FLOAT_EQ(info.m_fOpacity, c.fOpacity);
        EXPECT_EQ(info.m_nSequence, 2);
    }
}

// An effect attached to a geometry with a template fades with it: the
// parent's fade distance, the argument times the effect's own opacity.
TEST_F(EffectCullTest, AnAttachedEffectTakesItsParentsOpacity)
{
    eDynamicGeom* pLight = Make(LIGHT);
    PassProbe* pParent = Probe(At(0.0f, 5.0f, 0.0f));
    PassProbeTemplate parentTemplate;
    // With a fade distance of 0 the fade begins at the parent's radius, set to 10 below.
    parentTemplate.m_fFadeDistance = 0.0f;
    pParent->m_pTemplate = &parentTemplate;
    pParent->m_fRadius = 10.0f;
    pParent->AddChild(pLight, -1);
    pLight->m_fOpacityScale = 0.5f;
    // Camera 11.18 from the parent, fade from 10 to 30: 1 - 1.18 / 20.
    float const fFade = 1.0f - (std::sqrt(125.0f) * m_camera.m_fFOVScale - 10.0f) / 20.0f;
    eCameraBins bins(0x01, nullptr);
    // Called directly because Culled passes an opacity of 1. With an FOV scale of 1 the result
    // would be 0.8 x 0.5 x 0.941, about 0.376.
    pLight->Cull(1, m_camera, m_camera.m_worldFrustum, &bins, 0, 0, nullptr, 0.8f);
    ASSERT_EQ(bins.GetNumDrawInfos(), 1);
    EXPECT_NEAR(bins.GetDrawInfo(0).m_fOpacity, 0.8f * 0.5f * fFade, 1e-5f);
}

// Between the gates and the record: a shadow needs a caster that is not
// hidden and not attached to a visible animated model.
TEST_F(EffectCullTest, AShadowNeedsAVisibleCasterOffAVisibleModel)
{
    // The two hidden flags work in opposite ways: hiding the caster removes the shadow, while
    // hiding the model above the caster brings it back.
    struct Case {
        char const* pWhat;
        bool bParent, bParentHidden, bModel, bModelHidden;
        int nQueued;
    } const cases[] = {
        {"no parent", false, false, false, false, 0},
        {"a hidden parent", true, true, false, false, 0},
        {"a parent", true, false, false, false, 1},
        {"a parent on a visible model", true, false, true, false, 0},
        {"a parent on a hidden model", true, false, true, true, 1},
    };
    // Counts on through the cases, so no cull id is used twice.
    unsigned int nCullId = 20;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eDynamicGeom* pShadow = Make(SHADOW);
        // Make returns the shadow already attached, so the case without a parent has to undo that.
        if (!c.bParent)
            pShadow->Detach();
        if (c.bParentHidden)
            m_pCaster->SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_CULLED_ALONE, 0);
        if (c.bModel) {
            auto* pModel = new (&m_pool) eDynamicModel(nullptr);
            m_geoms.emplace_back(pModel);
            if (c.bModelHidden)
                pModel->SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_CULLED_ALONE, 0);
            // The shadow stays under its caster, so the model is two levels above it.
            pModel->AddChild(m_pCaster, -1);
        }
        eCameraBins bins(0x01, nullptr);
        EXPECT_EQ(Culled(*pShadow, ++nCullId, &bins), c.nQueued);
    }
}

} // namespace
