// The camera and viewport operations: their stored forms through the
// family checks (the camera operation's version 1), the colour, field of
// view and zoom blends, the far distance, the override lock, the effects
// and the near fade; the layouts, full screen and back, the render target
// (an object of another class counts as none), the world flag and the
// projections; the texts.
#include "actions/gcDoCameraOp.h"

#include "camera/gcCamera.h"
#include "core/cManager.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/camera/CameraProbe.h"
#include "world/ePoint.h"

#include <gtest/gtest.h>

namespace {

using CameraOp = gcDoCameraOp;
using ViewportOp = gcDoViewportSetConfig;

} // namespace

// Each row names a class, gives the text expected from a fresh object, a function that fills in
// its fields, and the text expected afterwards. The rows go through the same family checks, so a
// new stored field belongs in the matching function too.
TEST_F(ActionFamilyTest, CameraOperations)
{
    CheckFamily({
        {"gcDoCameraOp", 0, 11, "<Initiator>.Camera.Set?\?\?( 0x00000000, 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             // The cast is unchecked, so the class named at the head of the row must be the one
             // cast to here.
             auto& a = static_cast<CameraOp&>(base);
             a.m_camera.m_nMode = gcDesiredCamera::ModeViewport2;
             // The operation chosen decides which fields reach the text: here the value, the blend
             // time and the effect, which stays unset and reads "none". The mask and colour set
             // below are stored but do not show.
             a.m_nOperation = CameraOp::OperationEffectOff;
             a.m_bOverride = true;
             a.m_value.Set(test.Literal(3.0f, a));
             a.m_blendTime.Set(test.Literal(0.5f, a));
             a.m_nMask = 5;
             a.m_nColor = 0x123456;
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
         },
         "?\?\?.Camera.?\?\?( 3.000, 0.500, none )", 2},
        {"gcDoViewportSetConfig", 0, 11, "?\?\?( ?\?\? )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<ViewportOp&>(base);
             a.m_nOperation = ViewportOp::OperationHideWorld;
             a.m_nConfiguration = gcViewport::ConfigQuadrants;
             a.m_viewport.Set(test.Literal(2.0f, a));
         },
         "?\?\?( 2.000 )", 1},
    });
}

TEST_F(ActionFamilyTest, AVersion1CameraOperationKeepsItsDefaultEntity)
{
    // The source is written in the version 1 form and read into a second, fresh object. The
    // operation and colour must come through, while the entity must stay as construction left it.
    gcActionClass const* const pEntry = FindClass("gcDoCameraOp");
    ASSERT_NE(pEntry, nullptr);
    Owned<CameraOp> const pSource(static_cast<CameraOp*>(New(*pEntry)));
    pSource->m_nOperation = CameraOp::OperationCameraEntity;
    pSource->m_nColor = 0xABCDEF;
    // Deliberately not the default: if the entity were carried over, the reading object would end
    // up with EntityIterator instead of EntityInitiator, and the last check would show it.
    pSource->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
    Owned<CameraOp> const pRead(static_cast<CameraOp*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 1), *pRead));
    EXPECT_EQ(pRead->m_nOperation, CameraOp::OperationCameraEntity);
    EXPECT_EQ(pRead->m_nColor, 0xABCDEFu);
    EXPECT_EQ(pRead->m_entity.m_entity.m_nPrimary, gcDesiredEntityHelper::EntityInitiator);
}

namespace {

// Runs camera and viewport actions against the static viewports. Those outlive a single test, so
// they are reset both before and after each one; otherwise a lock, projection or layout set by one
// test would leak into the next.
class CameraOpTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gcViewport::Initialize());
        gcViewport::ResetAll();
        // An action whose entity is left at its default resolves to the initiator, so this is the
        // object that the camera entity check expects to find.
        m_frame.m_params.m_pInitiator = &m_entity;
    }
    void TearDown() override { gcViewport::ResetAll(); }

    gcCamera& Camera() { return gcViewport::s_viewports[0].m_camera; }
    // Operation nOperation on the main camera with a value and a blend time
    // (seconds; NaN leaves the parameter empty).
    Owned<CameraOp> Make(int32_t nOperation, float fValue, float fBlend, bool bOverride = false)
    {
        Owned<CameraOp> pAction(static_cast<CameraOp*>(CameraOp::New(&m_pool, nullptr)));
        pAction->m_camera.m_nMode = gcDesiredCamera::ModeMain;
        pAction->m_nOperation = nOperation;
        pAction->m_bOverride = bOverride;
        pAction->m_value.Set(Number(fValue, pAction.get()));
        pAction->m_blendTime.Set(Number(fBlend, pAction.get()));
        return pAction;
    }
    // The temporary action lives until the end of the full expression, so it is gone once the
    // result is returned; callers check what it left on the camera. The result is 1.0 when the
    // action got through to the camera and 0.0 when the override lock turned it away.
    float Run(int32_t nOperation, float fValue = 0.0f, float fBlend = 0.0f, bool bOverride = false)
    {
        return Make(nOperation, fValue, fBlend, bOverride)->Evaluate();
    }
    // An object registered with the object manager, so that handles reach
    // it.
    template <class T>
    Owned<T> Registered(uint32_t nId)
    {
        // The caller owns the object and must keep it alive while handles to it are in use. Ids
        // should differ within a test, as the second half of the GUID is the same for all.
        Owned<T> pObject(static_cast<T*>(T::New(&m_pool, nullptr)));
        pObject->SetGUID(cGUID(nId, 0x0C0FFEE0u));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns one.
        EXPECT_TRUE(cManager::Add(pObject.get()));
        return pObject;
    }

    // Declared before the frame so that it is destroyed after it: the frame keeps a pointer to
    // this entity.
    CameraProbeEntity m_entity{9};
    TestFrame m_frame;
};

} // namespace

TEST_F(CameraOpTest, TheAmbientColourUsesTheLowThreeBytes)
{
    gcCamera::gcXYZMotion& motion = Camera().m_ambientColorMotion;
    // Starting from grey makes the cut visible: all three parts have to move to reach black.
    motion.m_value = mVec3(0.5f, 0.5f, 0.5f);
    Owned<CameraOp> const pBlack = Make(CameraOp::OperationAmbientColor, 0.0f, 0.0f);
    // Just the top byte is set, so a result of black shows that this byte plays no part in the
    // colour. With a blend time of 0 the value and target change at once and the velocity is
    // cleared.
    pBlack->m_nColor = 0xFF000000u;
    EXPECT_EQ(pBlack->Evaluate(), 1.0f);
    EXPECT_EQ(motion.m_value.x, 0.0f);
    EXPECT_EQ(motion.m_target.z, 0.0f);
    EXPECT_EQ(motion.m_velocity.y, 0.0f);

    Owned<CameraOp> const pBlend = Make(CameraOp::OperationAmbientColor, 0.0f, 2.0f);
    // Red is the third byte from the bottom, and 0xFF there becomes 1.0 in x. The blend starts
    // from the black left by the cut above, which is what makes the distance exactly 1.
    pBlend->m_nColor = 0x00FF0000u;
    EXPECT_EQ(pBlend->Evaluate(), 1.0f);
    EXPECT_EQ(motion.m_value.x, 0.0f) << "a blend sets the target only";
    EXPECT_FLOAT_EQ(motion.m_target.x, 1.0f);
    EXPECT_FLOAT_EQ(motion.m_fSpeedLimit, 0.5f) << "distance 1 over 2 seconds";
    EXPECT_EQ(Text(*pBlend), "?\?\?.Camera.Set?\?\?( 0x00ff0000, 2.000 )");
}

TEST_F(CameraOpTest, AFieldOfViewBlendStopsAMovementTheOtherWayAndAZoomKeepsIt)
{
    for (bool bZoom : {false, true}) {
        SCOPED_TRACE(bZoom);
        gcCamera::gcScalarMotion& motion = bZoom ? Camera().m_zoomMotion : Camera().m_fovMotion;
        motion.m_fValue = 60.0f;
        // Negative velocity moves away from the target of 90, which lies above the current 60. The
        // field of view drops such a velocity to 0; the zoom carries it into the blend.
        motion.m_fVelocity = -5.0f;
        EXPECT_EQ(Run(bZoom ? CameraOp::OperationOrthoZoom : CameraOp::OperationFieldOfView, 90.0f, 0.5f), 1.0f);
        EXPECT_EQ(motion.m_fTarget, 90.0f);
        EXPECT_EQ(motion.m_fValue, 60.0f);
        EXPECT_FLOAT_EQ(motion.m_fSpeedLimit, 60.0f) << "30 over half a second";
        EXPECT_EQ(motion.m_fVelocity, bZoom ? -5.0f : 0.0f);
    }
    // A movement the same way goes on.
    Camera().m_fovMotion.m_fVelocity = 5.0f;
    // No update has run, so the value is still 60 and the new target of 120 lies upwards, the same
    // way as the velocity of 5.
    Run(CameraOp::OperationFieldOfView, 120.0f, 1.0f);
    EXPECT_EQ(Camera().m_fovMotion.m_fVelocity, 5.0f);
}

TEST_F(CameraOpTest, AFieldOfViewCutLeavesOrthographicAndAZoomEntersIt)
{
    eCamera const& render = Camera().m_renderCamera;
    // The projection is held twice, as a flag on the game camera and in its render camera. Both
    // have to switch together, here and on the way back through the field of view cut.
    EXPECT_EQ(Run(CameraOp::OperationOrthoZoom, 12.0f, 0.0f), 1.0f);
    EXPECT_TRUE(Camera().m_bOrtho);
    EXPECT_TRUE(render.IsOrtho());
    EXPECT_EQ(Camera().m_zoomMotion.m_fValue, 12.0f);
    EXPECT_EQ(Run(CameraOp::OperationFieldOfView, 50.0f, 0.0f), 1.0f);
    EXPECT_FALSE(Camera().m_bOrtho);
    EXPECT_FALSE(render.IsOrtho());
    EXPECT_EQ(Camera().m_fovMotion.m_fValue, 50.0f);
    EXPECT_EQ(Camera().m_fovMotion.m_fTarget, 50.0f);
    EXPECT_EQ(Camera().m_fovMotion.m_fVelocity, 0.0f);
}

TEST_F(CameraOpTest, TheSettingsLandOnTheCamera)
{
    eCamera const& render = Camera().m_renderCamera;
    Run(CameraOp::OperationFarDistance, 250.0f);
    // The far plane stores its distance negated, so 250 becomes -250.
    EXPECT_EQ(render.m_localFrustum.planes[mFrustum::kFar].dist, -250.0f);
    // The number is truncated, not rounded: 3.7 gives override 3.
    Run(CameraOp::OperationMaterialOverride, 3.7f);
    EXPECT_EQ(render.m_nMaterialOverride, 3);
    Owned<CameraOp> const pMask = Make(CameraOp::OperationAvoidanceMask, 0.0f, 0.0f);
    pMask->m_nMask = 5;
    pMask->Evaluate();
    EXPECT_EQ(Camera().m_nAvoidanceMask, 5u);
    EXPECT_EQ(Camera().m_nCollisionMask, 0xFFFFFFFFu);
    EXPECT_EQ(Text(*pMask), "?\?\?.Camera.?\?\?( 1, 3 )");
    pMask->m_nMask = 0;
    pMask->m_nOperation = CameraOp::OperationCollisionMask;
    EXPECT_EQ(Text(*pMask), "?\?\?.Camera.Set?\?\?( <none> )");
    Run(CameraOp::OperationCameraEntity);
    EXPECT_EQ(Camera().m_overrideEntity.Get(), &m_entity);
    Run(CameraOp::OperationNearFadeOff);
    // The flag is a negative one: switching the fade off sets it, switching it on clears it.
    EXPECT_NE(render.m_nFlags & eCamera::FLAG_NO_NEAR_FADE, 0u);
    Run(CameraOp::OperationNearFadeOn);
    EXPECT_EQ(render.m_nFlags & eCamera::FLAG_NO_NEAR_FADE, 0u);
    EXPECT_EQ(Run(99), 1.0f) << "an unknown operation";
}

TEST_F(CameraOpTest, TheOverrideLockPassesOnlyActionsThatCarryIt)
{
    EXPECT_EQ(Run(CameraOp::OperationOverrideOn), 1.0f);
    EXPECT_TRUE(Camera().m_bAlternateControl);
    EXPECT_EQ(Run(CameraOp::OperationMaterialOverride, 2.0f), 0.0f);
    // Releasing the lock is itself subject to the lock, so without the override mark it is refused
    // and the camera stays locked.
    EXPECT_EQ(Run(CameraOp::OperationOverrideOff), 0.0f);
    EXPECT_TRUE(Camera().m_bAlternateControl);
    EXPECT_EQ(Run(CameraOp::OperationOverrideOff, 0.0f, 0.0f, true), 1.0f);
    EXPECT_FALSE(Camera().m_bAlternateControl);
    Owned<CameraOp> const pNoCamera = Make(CameraOp::OperationOverrideOn, 0.0f, 0.0f);
    // Mode 8 yields no camera. The lock was released just above, so the 0.0 here comes from the
    // missing camera and not from a refusal.
    pNoCamera->m_camera.m_nMode = 8;
    EXPECT_EQ(pNoCamera->Evaluate(), 0.0f);
}

TEST_F(CameraOpTest, AnEffectOfAnotherClassCountsAsNone)
{
    Owned<eCameraEffect> const pEffect = Registered<eCameraEffect>(1);
    Owned<ePoint> const pPoint = Registered<ePoint>(2);
    eCameraEffectMgr::eSlot const* const pSlots = Camera().m_renderCamera.m_effectMgr.m_slots;
    // The value picks the effect slot by truncation, 2.9 giving slot 2, while the text still
    // prints the full 2.900.
    Owned<CameraOp> const pOn = Make(CameraOp::OperationEffectOn, 2.9f, 0.0f);
    pOn->m_effect = cHandleT<eCameraEffect>(pEffect.get());
    EXPECT_EQ(Text(*pOn), "?\?\?.Camera.?\?\?( 2.900, 0.000, ( Unnamed ) )");
    EXPECT_EQ(pOn->Evaluate(), 1.0f);
    EXPECT_TRUE(pSlots[2].m_bActive);
    EXPECT_EQ(pSlots[2].m_effect.Get(), pEffect.get());
    // Writing the raw handle number gets a point into a handle typed for effects. It resolves to a
    // live object of the wrong class, and the slot must then receive an empty handle, not this
    // one.
    pOn->m_effect.m_nHandle = cHandle(pPoint.get()).m_nHandle;
    EXPECT_EQ(Text(*pOn), "?\?\?.Camera.?\?\?( 2.900, 0.000, none )");
    pOn->Evaluate();
    EXPECT_EQ(pSlots[2].m_effect.m_nHandle, 0u);
    Run(CameraOp::OperationEffectOff, 2.0f, 0.0f);
    EXPECT_FALSE(pSlots[2].m_bActive);
}

TEST_F(CameraOpTest, FullScreenThenRestoreGivesTheOldLayout)
{
    // The second pass starts from a layout that is already full, so the saved layout and the full
    // screen flag are also checked where the current layout does not change.
    for (gcViewport::gcConfig nConfig : {gcViewport::ConfigQuadrants, gcViewport::ConfigFull}) {
        SCOPED_TRACE(nConfig);
        Owned<ViewportOp> const pAction(static_cast<ViewportOp*>(ViewportOp::New(&m_pool, nullptr)));
        pAction->m_nConfiguration = nConfig;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        EXPECT_EQ(gcViewport::s_curConfig, nConfig);
        // Both faders are started first; otherwise finding them inactive after the switch to full
        // screen would prove nothing.
        gcUI::s_fullscreenUI.GetScreenFader().Fade(true, false, {}, 0.0f, 600, nullptr, cHandle(), 0.0f);
        gcUI::s_fullscreenUI.GetLetterboxFader().Fade(true, false, {}, 0.0f, 600, nullptr, cHandle(), 0.0f);
        pAction->m_nOperation = ViewportOp::OperationFullScreen;
        pAction->Evaluate();
        EXPECT_EQ(gcViewport::s_curConfig, gcViewport::ConfigFull);
        EXPECT_EQ(gcViewport::s_prevConfig, nConfig);
        EXPECT_TRUE(gcViewport::s_bFullscreen);
        EXPECT_FALSE(gcUI::s_fullscreenUI.GetScreenFader().IsActive());
        EXPECT_FALSE(gcUI::s_fullscreenUI.GetLetterboxFader().IsActive());
        pAction->m_nOperation = ViewportOp::OperationRestoreConfiguration;
        pAction->Evaluate();
        EXPECT_EQ(gcViewport::s_curConfig, nConfig);
        EXPECT_FALSE(gcViewport::s_bFullscreen) << "whatever the layout";
    }
}

TEST_F(CameraOpTest, OnlyALiveRenderTargetTurnsTheFifthViewOn)
{
    Owned<eRenderTarget> const pTarget = Registered<eRenderTarget>(3);
    Owned<ePoint> const pPoint = Registered<ePoint>(4);
    gcViewport const& view = *gcViewport::Get(gcViewport::s_nRenderTargetViewport);
    Owned<ViewportOp> const pAction(static_cast<ViewportOp*>(ViewportOp::New(&m_pool, nullptr)));
    pAction->m_nOperation = ViewportOp::OperationRenderTarget;
    EXPECT_EQ(Text(*pAction), "?\?\?( <none> )");
    pAction->m_renderTarget = cHandleT<eRenderTarget>(pTarget.get());
    EXPECT_EQ(Text(*pAction), "?\?\?( ( Unnamed ) )");
    pAction->Evaluate();
    EXPECT_TRUE(view.m_bActive);
    EXPECT_EQ(view.m_camera.m_renderCamera.m_renderTarget.Get(), pTarget.get());
    pAction->m_renderTarget.m_nHandle = cHandle(pPoint.get()).m_nHandle;
    EXPECT_EQ(Text(*pAction), "?\?\?( [?\?\?] )");
    pAction->Evaluate();
    EXPECT_FALSE(view.m_bActive) << "another class is no render target";
    // The view is switched on again first, so that finding it off afterwards is due to the
    // unresolved handle and not left over from the previous step.
    pAction->m_renderTarget = cHandleT<eRenderTarget>(pTarget.get());
    pAction->Evaluate();
    pAction->m_renderTarget.m_nHandle = 0x7FFF1234u;
    pAction->Evaluate();
    EXPECT_FALSE(view.m_bActive) << "unresolved";
}

TEST_F(CameraOpTest, TheViewportOperationsReachOnlyTheFiveViews)
{
    Owned<ViewportOp> const pAction(static_cast<ViewportOp*>(ViewportOp::New(&m_pool, nullptr)));
    // The literal is kept by pointer so that each case can change the index in place, without
    // building a new action.
    auto* const pIndex = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, pAction.get()));
    pAction->m_viewport.Set(pIndex);
    struct Case {
        float fIndex;
        // The index is truncated towards zero before the range check: 4.9 gives view 4 and -0.5
        // gives view 0, while 5.0 and -1.0 fall outside. The -1 in the table matches no view, so
        // for those cases every view must stay unchanged, though hiding the world still returns
        // 1.0.
        int nView;
    } const kCases[] = {{4.9f, 4}, {-0.5f, 0}, {5.0f, -1}, {-1.0f, -1}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.fIndex);
        gcViewport::ResetAll();
        pIndex->m_fValue = c.fIndex;
        pAction->m_nOperation = ViewportOp::OperationHideWorld;
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        pAction->m_nOperation = ViewportOp::OperationOrtho;
        pAction->Evaluate();
        for (int i = 0; i < gcViewport::s_nNumViewports; ++i) {
            gcViewport const& view = *gcViewport::Get(i);
            EXPECT_EQ(view.m_bWorldView, i != c.nView) << i;
            EXPECT_EQ(view.m_camera.m_bOrtho, i == c.nView) << i;
            EXPECT_EQ(view.m_camera.m_renderCamera.IsOrtho(), i == c.nView) << i;
        }
    }
    pIndex->m_fValue = 1.0f;
    // The operation is still OperationOrtho from the loop, so this puts view 1 into orthographic.
    // Returning to perspective must then leave the field of view value as it was.
    pAction->Evaluate();
    float const fFov = gcViewport::Get(1)->m_camera.m_fovMotion.m_fValue;
    pAction->m_nOperation = ViewportOp::OperationPerspective;
    pAction->Evaluate();
    EXPECT_FALSE(gcViewport::Get(1)->m_camera.m_bOrtho);
    EXPECT_FALSE(gcViewport::Get(1)->m_camera.m_renderCamera.IsOrtho());
    EXPECT_EQ(gcViewport::Get(1)->m_camera.m_fovMotion.m_fValue, fFov);
    pAction->m_nOperation = ViewportOp::OperationShowWorld;
    pAction->Evaluate();
    EXPECT_TRUE(gcViewport::Get(1)->m_bWorldView);
}
