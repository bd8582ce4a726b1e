// The effect manager of a camera: switching and fading slots, queuing the
// layers of its effects and its stream form.
#include "render/eCameraEffectMgr.h"

#include "core/cInStream.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eOnePassModelMtl.h"
#include "tests/render/CameraEffectFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

cTimeValue Seconds(float f) { return cTimeValue(static_cast<int>(f * cTimeValue::TICKS_PER_SECOND)); }

class CameraEffectMgrTest : public CameraEffectTest {
public:
    void SetUp() override
    {
        CameraEffectTest::SetUp();
        m_nRenderFlags = eCamera::s_nRenderFlags;
        eCamera::s_nRenderFlags = 0xFFFF1FFFu;
        m_pBins = std::make_unique<eCameraBins>(0x81, nullptr);
        m_pBins->AddCamera(&m_other);
        m_pBins->AddCamera(&m_camera);
        m_pBins->m_nCameraIndex = 1;
    }
    void TearDown() override
    {
        eCamera::s_nRenderFlags = m_nRenderFlags;
        CameraEffectTest::TearDown();
    }

    void Cull() { m_camera.m_effectMgr.Cull(0, m_camera, m_pBins.get()); }
    eCameraEffectMgr& Mgr() { return m_camera.m_effectMgr; }
    std::vector<eDrawInfo> Records() const
    {
        return std::vector<eDrawInfo>(m_pBins->m_drawInfos, m_pBins->m_drawInfos + m_pBins->GetNumDrawInfos());
    }
    int TotalLayerCount() const
    {
        int n = 0;
        for (auto const& row : m_pBins->m_nLayerCounts)
            for (int c : row)
                n += c;
        return n;
    }

    uint32_t m_nRenderFlags = 0;
    eCamera m_other;
    std::unique_ptr<eCameraBins> m_pBins;
};

} // namespace

TEST_F(CameraEffectMgrTest, EnableAndUpdateFadeTheSlots)
{
    cHandleT<eCameraEffect> const a(Effect(1));
    cHandleT<eCameraEffect> const b(Effect(2));
    eCameraEffectMgr& mgr = Mgr();
    eCameraEffectMgr::eSlot const fresh;
    EXPECT_FALSE(fresh.m_bActive);
    EXPECT_EQ(fresh.m_fWeight, 1.0f);

    // Slots outside 0..7 (unsigned, so negative ones too) change nothing.
    for (int nSlot : {8, -1, 1000}) {
        mgr.EnableEffect(nSlot, true, Seconds(1), a);
        mgr.EnableEffect(nSlot, false, Seconds(0), a);
    }
    for (eCameraEffectMgr::eSlot const& slot : mgr.m_slots) {
        EXPECT_FALSE(slot.m_bActive);
        EXPECT_EQ(slot.m_fWeight, 1.0f);
        EXPECT_EQ(slot.m_effect.m_nHandle, 0u);
    }

    eCameraEffectMgr::eSlot const& slot = mgr.m_slots[3];
    mgr.EnableEffect(3, true, Seconds(2), a);
    EXPECT_TRUE(slot.m_bActive);
    EXPECT_EQ(slot.m_fWeight, 0.0f) << "another effect starts from 0";
    EXPECT_EQ(slot.m_fRate, 1.0f);
    mgr.Update(Seconds(0.5f));
    EXPECT_FLOAT_EQ(slot.m_fWeight, 0.25f);
    // The same effect again continues from its weight.
    mgr.EnableEffect(3, true, Seconds(2), a);
    EXPECT_FLOAT_EQ(slot.m_fWeight, 0.25f);
    mgr.Update(Seconds(10));
    EXPECT_EQ(slot.m_fWeight, 1.0f) << "clamped";
    // Fading out past the fade time ends inactive with the effect kept.
    mgr.EnableEffect(3, false, Seconds(1), a);
    EXPECT_EQ(slot.m_fRate, -1.0f);
    mgr.Update(Seconds(0.5f));
    EXPECT_TRUE(slot.m_bActive);
    mgr.Update(Seconds(0.75f));
    EXPECT_FALSE(slot.m_bActive);
    EXPECT_EQ(slot.m_fWeight, 0.0f);
    EXPECT_EQ(slot.m_effect, a);
    // Another effect restarts from 0; fade 0 jumps to the end at once.
    mgr.EnableEffect(3, true, Seconds(0), b);
    EXPECT_EQ(slot.m_fWeight, 1.0f);
    EXPECT_EQ(slot.m_effect, b);
    mgr.EnableEffect(3, false, Seconds(0), a);
    EXPECT_FALSE(slot.m_bActive);
    EXPECT_EQ(slot.m_fWeight, 0.0f);
    EXPECT_EQ(slot.m_effect, b);

    // Reset deactivates and keeps the rest; a copy takes every slot.
    mgr.EnableEffect(5, true, Seconds(4), a);
    mgr.m_fixedEffects[2] = b;
    eCameraEffectMgr const copy(mgr);
    m_camera.Reset();
    EXPECT_FALSE(mgr.m_slots[5].m_bActive);
    EXPECT_EQ(mgr.m_slots[5].m_effect, a);
    EXPECT_EQ(mgr.m_slots[5].m_fadeTime, Seconds(4));
    EXPECT_TRUE(copy.m_slots[5].m_bActive);
    EXPECT_EQ(copy.m_fixedEffects[2], b);
}

// One slot effect of three layers and one fixed effect: the records' keys,
// texture keys, fades, counts and camera.
TEST_F(CameraEffectMgrTest, CullQueuesOneRecordPerLayer)
{
    eStandardSpriteMtl* pSprite = SpriteMaterial(1);
    eStandardSpriteMtl* pBlend = SpriteMaterial(2);
    pBlend->m_nBlendMode = eMaterial::BLEND_ADDITIVE;
    eCameraEffect* pSlotEffect = Effect(1);
    AddLayer(*pSlotEffect, pSprite, 4);
    // A file's draw layer outside the key's 0..7 is clamped, and only layers
    // 0 to 6 are counted.
    AddLayer(*pSlotEffect, pBlend, 9);
    AddLayer(*pSlotEffect, pSprite, -3);
    eCameraEffect* pFixed = Effect(2);
    AddLayer(*pFixed, pSprite, 1);
    Mgr().EnableEffect(2, true, Seconds(2), cHandleT<eCameraEffect>(pSlotEffect));
    Mgr().Update(Seconds(1));
    Mgr().m_fixedEffects[1] = cHandleT<eCameraEffect>(pFixed);
    m_pBins->AddDrawInfo(nullptr, nullptr, 1, 0, &m_camera, &m_geom, 0, 0, 1, 1);

    Cull();
    struct Expected {
        uint16_t nKey, nTextureKey, nUserValue;
        uint8_t nFade;
        eMaterial const* pMaterial;
        eGeom const* pGeom;
    } const expected[] = {
        {0x100 | 4 << 9, 6 * 256 + 0, 0, 127, pSprite, &pSlotEffect->m_geom},
        {0x100 | 7 << 9 | 0x20, 6 * 256 + 1, 1, 127, pBlend, &pSlotEffect->m_geom},
        {0x100 | 0 << 9, 6 * 256 + 2, 2, 127, pSprite, &pSlotEffect->m_geom},
        {0x100 | 1 << 9, 1 * 256 + 0, 0, 255, pSprite, &pFixed->m_geom},
    };
    std::vector<eDrawInfo> const records = Records();
    ASSERT_EQ(records.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        eDrawInfo const& r = records[i + 1];
        EXPECT_EQ(r.m_nSortKey, expected[i].nKey);
        EXPECT_EQ(r.m_nTextureKey, expected[i].nTextureKey);
        EXPECT_EQ(r.m_nUserValue, expected[i].nUserValue);
        EXPECT_EQ(r.m_nFade, expected[i].nFade);
        EXPECT_EQ(r.m_pMaterial, expected[i].pMaterial);
        EXPECT_EQ(r.m_pGeom, expected[i].pGeom);
        EXPECT_EQ(r.m_pCamera, &m_pBins->m_screenCameras[1]);
        EXPECT_EQ(r.m_nCameraIndex, 1);
        EXPECT_EQ(r.m_fOpacity, 1.0f);
        EXPECT_EQ(r.m_nDistanceKey, 0);
        EXPECT_EQ(r.m_nSequence, i + 2);
    }
    EXPECT_EQ(m_pBins->GetLayerCount(4, 1), 1);
    EXPECT_EQ(m_pBins->GetLayerCount(0, 1), 1);
    EXPECT_EQ(m_pBins->GetLayerCount(1, 1), 1);
    EXPECT_EQ(TotalLayerCount(), 1 + 3) << "the first record's, and none for layer 7";

    // The queue's forced layer wins over the layers' own.
    m_pBins = std::make_unique<eCameraBins>(0x81, nullptr);
    m_pBins->AddCamera(&m_camera);
    m_pBins->SetForceLayer(true, 5);
    Cull();
    for (eDrawInfo const& r : Records())
        EXPECT_EQ(r.GetLayer(), 5);
    EXPECT_EQ(m_pBins->GetLayerCount(5, 0), 4);
}

TEST_F(CameraEffectMgrTest, CullSkipsWhatCannotBeDrawn)
{
    eStandardSpriteMtl* pSprite = SpriteMaterial(1);
    auto* pModel = Create<eOnePassModelMtl>(0x180);
    eCameraEffect* pEffect = Effect(1);
    // A model material is not a sprite material: the layer is skipped as
    // unresolved, as are an empty material and a stale one.
    AddLayer(*pEffect, pModel, 3);
    AddLayer(*pEffect, nullptr, 3);
    pEffect->m_layers.Add(nullptr);
    AddLayer(*pEffect, pSprite, 3)->m_material.m_nHandle = 0x7FFF0001u;
    AddLayer(*pEffect, pSprite, 3);
    cHandleT<eCameraEffect> const effect(pEffect);

    Mgr().EnableEffect(0, true, Seconds(0), effect);
    Cull();
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 1);
    EXPECT_EQ(m_pBins->GetDrawInfo(0).m_nUserValue, 4);

    struct Case {
        char const* pName;
        void (*prepare)(CameraEffectMgrTest&);
    } const cases[] = {
        {"render flag 0x800 off", [](CameraEffectMgrTest&) { eCamera::s_nRenderFlags &= ~0x800u; }},
        {"camera not in the queue",
         [](CameraEffectMgrTest& t) { t.m_pBins = std::make_unique<eCameraBins>(0x81, nullptr); }},
        {"slot inactive", [](CameraEffectMgrTest& t) { t.Mgr().Reset(); }},
        {"effect gone", [](CameraEffectMgrTest& t) { t.Mgr().m_slots[0].m_effect.m_nHandle ^= 0x10000u; }},
        {"queue full", [](CameraEffectMgrTest& t) { t.m_pBins->m_nNumDrawInfos = eCameraBins::s_nMaxDrawInfos; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eCamera::s_nRenderFlags = 0xFFFF1FFFu;
        m_pBins = std::make_unique<eCameraBins>(0x81, nullptr);
        m_pBins->AddCamera(&m_camera);
        Mgr().EnableEffect(0, true, Seconds(0), effect);
        c.prepare(*this);
        int const nBefore = m_pBins->GetNumDrawInfos();
        Cull();
        EXPECT_EQ(m_pBins->GetNumDrawInfos(), nBefore);
        EXPECT_EQ(TotalLayerCount(), 0);
    }
}

// A drawn-layers-only layer is queued only over records of its draw layer
// for the current camera index.
TEST_F(CameraEffectMgrTest, DrawnLayersOnlyNeedsRecordsOfTheLayer)
{
    eCameraEffect* pEffect = Effect(1);
    pEffect->m_bDrawnLayersOnly = true;
    AddLayer(*pEffect, SpriteMaterial(1), 4);
    Mgr().EnableEffect(0, true, Seconds(0), cHandleT<eCameraEffect>(pEffect));
    m_pBins->m_nLayerCounts[4][0] = 3; // another camera index's records
    Cull();
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 0);
    m_pBins->m_nLayerCounts[4][1] = 1;
    Cull();
    EXPECT_EQ(m_pBins->GetNumDrawInfos(), 1);
    EXPECT_EQ(m_pBins->GetLayerCount(4, 1), 2);
}

TEST_F(CameraEffectMgrTest, MotionDrivenIntensityFollowsTheCamera)
{
    eCameraEffect* pEffect = Effect(1);
    pEffect->m_bMotionDriven = true;
    pEffect->m_fRestIntensity = 0.2f;
    AddLayer(*pEffect, SpriteMaterial(1), 3);
    Mgr().EnableEffect(0, true, Seconds(0), cHandleT<eCameraEffect>(pEffect));
    struct Case {
        mVec3 motion;
        float fTurn;
        uint8_t nFade;
    } const cases[] = {
        {{0, 0, 0}, 0, 51},   // rest: trunc(255 x 0.2)
        {{3, 4, 0}, 0, 153},  // 5 of 10 units: 0.2 + 0.5 x 0.8 = 0.6
        {{0, 0, 0}, 30, 255}, // full turn
        {{0, 50, 0}, 6, 255}, // clamped at full
        {{0, 0, 1}, 15, 153}, // the larger of the two wins
    };
    for (Case const& c : cases) {
        m_camera.m_smoothedMotion = c.motion;
        m_camera.m_fSmoothedTurn = c.fTurn;
        m_pBins = std::make_unique<eCameraBins>(0x81, nullptr);
        m_pBins->AddCamera(&m_camera);
        Cull();
        ASSERT_EQ(m_pBins->GetNumDrawInfos(), 1);
        EXPECT_EQ(m_pBins->GetDrawInfo(0).m_nFade, c.nFade) << c.motion.y << ' ' << c.fTurn;
    }
    // Defaults with a camera moving 5 units an update: intensity 0.5.
    pEffect->m_fRestIntensity = 0.0f;
    m_camera.m_smoothedMotion = mVec3(5, 0, 0);
    m_camera.m_fSmoothedTurn = 0;
    EXPECT_FLOAT_EQ(pEffect->GetIntensity(m_camera), 0.5f);
    // A teleport zeroes the motion record: the rest value.
    mOCS pose = mOCS::Identity();
    pose.position = mVec3(100, 0, 0);
    m_camera.SetCameraToWorld(pose, true);
    EXPECT_EQ(pEffect->GetIntensity(m_camera), 0.0f);
}

// The stream form against a stream spelled field by field: each slot's
// active bit, weight and rate (2 + 10 bits with the shortcut), fade time
// and effect key.
TEST_F(CameraEffectMgrTest, StreamFormRoundTrips)
{
    eCameraEffect* pEffect = Effect(1);
    uint8_t spelled[256] = {};
    cOutStream out(spelled, sizeof spelled);
    for (int i = 0; i < eCameraEffectMgr::s_nNumSlots; ++i) {
        out.Write(i % 2 == 0 ? 1u : 0u, 1, false);
        out.Write(0.125f * static_cast<float>(i), 2, 10, true);
        out.Write(i == 3 ? -1.0f : 1.0f, 2, 10, true);
        cTimeValue(i * 60).Write(out);
        cObjectKey(i == 5 ? pEffect->GetGUID() : cGUID()).Write(out);
    }
    ASSERT_FALSE(out.m_bOverflow);

    cInStream in(spelled, sizeof spelled);
    eCameraEffectMgr mgr;
    mgr.Read(in);
    for (int i = 0; i < eCameraEffectMgr::s_nNumSlots; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mgr.m_slots[i].m_bActive, i % 2 == 0);
        EXPECT_EQ(mgr.m_slots[i].m_fWeight, 0.125f * static_cast<float>(i));
        EXPECT_EQ(mgr.m_slots[i].m_fRate, i == 3 ? -1.0f : 1.0f);
        EXPECT_EQ(mgr.m_slots[i].m_fadeTime, i * 60);
        EXPECT_EQ(mgr.m_slots[i].m_effect.Get(), i == 5 ? pEffect : nullptr);
    }
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);

    // Written back, the bits are the spelled ones; the fixed effects are
    // not streamed.
    mgr.m_fixedEffects[0] = cHandleT<eCameraEffect>(pEffect);
    uint8_t written[256] = {};
    cOutStream back(written, sizeof written);
    mgr.Write(back);
    ASSERT_EQ(back.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(std::vector<uint8_t>(written, written + (back.m_nBitPos + 7) / 8),
              std::vector<uint8_t>(spelled, spelled + (out.m_nBitPos + 7) / 8));
}
