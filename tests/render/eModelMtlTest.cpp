/*
 * Checks the set-up that model materials share for each draw: alpha test, fade, lighting, ambient
 * colour, transform and sphere map. Since eModelMtl has no creation function, a one-pass material
 * stands in for it and ApplyCommonDynamic() is called on it directly. Results are read from the
 * render state cache, from the host's graphics state or from the recorded calls. The sphere map is
 * checked by arithmetic alone, without drawing.
 */
#include "render/eModelMtl.h"

#include "core/cManager.h"
#include "render/eOnePassModelMtl.h"
#include "tests/render/ModelMtlFixture.h"
#include "world/e3WayLight.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ModelMtlCommonTest : public ModelMtlTest {
protected:
    void TearDown() override
    {
        // A test may have registered a light that lives on its own stack, so the global pointer
        // must not outlast the test.
        cManager::Set3WayLight(nullptr);
        ModelMtlTest::TearDown();
    }
};

TEST(ModelMtlTypes, Registration)
{
    EXPECT_EQ(eModelMtl::Type()->GetTypeId(), 19u);
    EXPECT_EQ(eModelMtl::Type()->GetParentType(), eGeomMtl::Type());
    EXPECT_EQ(eModelMtl::Type()->GetNewFunc(), nullptr);
    eOnePassModelMtl material(nullptr);
    EXPECT_EQ(material.m_color.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(material.m_ambientColor.GetValue(), 0u);
}

// Alpha test, lighting, ambient and the faded material colour, for every
// combination the draws use.
TEST_F(ModelMtlCommonTest, AlphaAmbientAndMaterialColour)
{
    // The alpha references follow 63 times the opacity, cut to an integer: 0.5 gives 31, 2 gives
    // 126, and 5 gives 315, whose low 8 bits are 59. The material's own alpha has no part in this.
    // For the ambient, a black light adds 25 (0x19) to each channel and a white one 63 (0x3F) when
    // lit. Unlit draws add 25 whatever the light, and 240 + 25 clamps to 255.
    struct Case {
        char const* pWhat;
        uint8_t nMode;
        float fOpacity;
        uint32_t nColor, nAmbient;
        unsigned int nFlags;
        uint32_t nLight;
        bool bAlphaTest;
        int nAlphaRef;
        uint32_t nMaterialColor;
        bool bLit;
        uint32_t nAmbientOut;
    } const cases[] = {
        {"half opacity with alpha test", 0x01, 0.5f, 0xFF102030, 0, 0, 0xFF000000, true, 31, 0x7F102030, false,
         0x00191919},
        {"no alpha test", 0x00, 0.5f, 0xFF102030, 0, 0, 0xFF000000, false, 0, 0x7F102030, false, 0x00191919},
        // 255 x (60 / 255 x 0.65) is 38; the geometry materials' grouping
        // gives 39.
        {"the model family's grouping of the fade", 0x00, 0.65f, 0x3C102030, 0, 0, 0xFF000000, false, 0, 0x26102030,
         false, 0x00191919},
        {"an opacity past 1 saturates the alpha", 0x01, 2.0f, 0xC8000000, 0, 0, 0xFF000000, true, 126, 0xFF000000,
         false, 0x00191919},
        {"the alpha reference keeps its low 8 bits", 0x01, 5.0f, 0xFFFFFFFF, 0, 0, 0xFF000000, true, 59, 0xFFFFFFFF,
         false, 0x00191919},
        {"lit, red ambient, white light", 0x00, 1.0f, 0xFFFFFFFF, 0x00FF0000, 0x4, 0xFFFFFFFF, false, 0, 0xFFFFFFFF,
         true, 0x00FF3F3F},
        {"lit, black light", 0x00, 1.0f, 0xFFFFFFFF, 0, 0x4, 0xFF000000, false, 0, 0xFFFFFFFF, true, 0x00191919},
        {"unlit ignores the light and clamps at 1", 0x00, 1.0f, 0xFFFFFFFF, 0x00FFF000, 0x0, 0xFFFFFFFF, false, 0,
         0xFFFFFFFF, false, 0x00FFFF19},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Restart();
        eOnePassModelMtl material(nullptr);
        material.m_nModeFlags = c.nMode;
        material.m_color = eColor(c.nColor);
        material.m_ambientColor = eColor(c.nAmbient);
        material.ApplyCommonDynamic(Record(c.fOpacity), mOCS::Identity(), 1.0f, c.nFlags, eColor(c.nLight));
        ExpectCommonDynamicState({c.bAlphaTest, c.nAlphaRef, c.nMaterialColor, c.bLit, c.nAmbientOut});
    }
}

TEST_F(ModelMtlCommonTest, LitDrawTurnsLightsOnBeforeItsAmbientAndLoadsTheThreeLights)
{
    e3WayLight light(nullptr);
    cManager::Set3WayLight(&light);
    eOnePassModelMtl material(nullptr);
    material.m_ambientColor = eColor(0x00FF0000u);
    material.ApplyCommonDynamic(Record(), mOCS::Identity(), 1.0f, eModelMtl::DRAW_LIT, eColor(0xFFFFFFFFu));
    // Keeps only the four calls of interest and folds neighbouring repeats into one entry, so the
    // three light loads appear once here and are counted separately below.
    std::vector<std::string> order;
    for (std::string const& name : Names())
        if (name == "GXSetChanCtrl" || name == "GXSetChanAmbColor" || name == "GXLoadLightObjImm" ||
            name == "GXSetChanMatColor")
            if (order.empty() || order.back() != name)
                order.push_back(name);
    EXPECT_EQ(
        order,
        (std::vector<std::string>{"GXSetChanCtrl", "GXSetChanAmbColor", "GXLoadLightObjImm", "GXSetChanMatColor"}));
    EXPECT_EQ(Args("GXLoadLightObjImm").size(), 3u);
    // Red is already 255 and stays clamped there. Green and blue are 0 in the material and receive
    // 63 from the white light.
    GXColor const amb = GXHostGetState().chanAmb[0];
    EXPECT_EQ((std::vector<int>{amb.r, amb.g, amb.b, amb.a}), (std::vector<int>{255, 63, 63, 0}));

    // The next unlit draw turns them off again and sends its ambient as
    // light 0's colour.
    GXHostClearRecord();
    // The light passed is white again, yet green and blue come out as 0x19 and not 0x3F, because
    // an unlit draw ignores it.
    material.ApplyCommonDynamic(Record(), mOCS::Identity(), 1.0f, 0, eColor(0xFFFFFFFFu));
    EXPECT_EQ(eVideoPlatform::s_rstate.bLighting, 0);
    EXPECT_TRUE(Args("GXSetChanAmbColor").empty());
    EXPECT_EQ(eVideoPlatform::s_rstate.light0Color.GetValue(), 0x00FF1919u);
}

// The transform of draw flag 0x1: the position scale times the geometry's
// scale on the axes it flags, at the camera for geometry that travels with
// it.
TEST_F(ModelMtlCommonTest, TransformScalesPerAxisAndFollowsTheCamera)
{
    // A flagged axis gets 0.5 x 3 = 1.5 and the others keep the position scale of 0.5. Bit 0x40
    // flags y, bits 0x20 and 0x80 together flag x and z, and 0x08 places the geometry at the
    // camera.
    struct Case {
        char const* pWhat;
        uint8_t nGeomFlags;
        float sx, sy, sz;
        bool bAtCamera;
    } const cases[] = {
        {"no axis scaled", 0x00, 0.5f, 0.5f, 0.5f, false},
        {"x and z scaled", 0x20 | 0x80, 1.5f, 0.5f, 1.5f, false},
        {"all axes", 0xE0, 1.5f, 1.5f, 1.5f, false},
        {"y alone, with the camera", 0x40 | 0x08, 0.5f, 1.5f, 0.5f, true},
    };
    m_camera.m_cameraToWorld.position = mVec3(-7.0f, 9.0f, 11.0f);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(1.0f, 2.0f, 3.0f);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Restart();
        // With an identity view, the loaded matrix can be compared directly with the model's scale
        // and position.
        IdentityView();
        m_geom.m_nGeomFlags = c.nGeomFlags;
        m_geom.m_fScale = 3.0f;
        eOnePassModelMtl material(nullptr);
        material.ApplyCommonDynamic(Record(), frame, 0.5f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
        ASSERT_EQ(Args("GXLoadPosMtxImm").size(), 1u);
        // Three rows of four: the scales lie on the diagonal and the position is in the last
        // column.
        float const(&m)[3][4] = GXHostGetState().posMtx[0];
        EXPECT_FLOAT_EQ(m[0][0], c.sx);
        EXPECT_FLOAT_EQ(m[1][1], c.sy);
        EXPECT_FLOAT_EQ(m[2][2], c.sz);
        mVec3 const at = c.bAtCamera ? m_camera.m_cameraToWorld.position : frame.position;
        EXPECT_EQ(m[0][3], at.x);
        EXPECT_EQ(m[1][3], at.y);
        EXPECT_EQ(m[2][3], at.z);
    }
}

// The sphere map samples a camera-space normal n at s = 0.5 + 0.5 n.x,
// t = 0.5 - 0.5 n.z, whatever the camera's and the model's orientations.
TEST(ModelMtlSphereMap, SamplesTheCameraSpaceNormal)
{
    mOCS camera = mOCS::Identity();
    camera.SetHP(90.0f, 20.0f);
    // Both positions are away from the origin on purpose. A normal is a direction, so neither may
    // shift the result.
    camera.position = mVec3(100.0f, -50.0f, 3.0f);
    mOCS model = mOCS::Identity();
    model.SetHPR(30.0f, -45.0f, 10.0f);
    model.position = mVec3(5.0f, 6.0f, 7.0f);
    mMatrix4 d;
    eModelMtl::MakeSphereMapMatrix(camera, model, &d);

    // Forward lands in the centre because the normal's y takes no part. Up has z = 1, so t = 0.5 -
    // 0.5 = 0.
    struct Case {
        char const* pWhat;
        mVec3 cameraNormal;
        float s, t;
    } const cases[] = {
        {"right", {1, 0, 0}, 1.0f, 0.5f}, {"left", {-1, 0, 0}, 0.0f, 0.5f},   {"up", {0, 0, 1}, 0.5f, 0.0f},
        {"down", {0, 0, -1}, 0.5f, 1.0f}, {"forward", {0, 1, 0}, 0.5f, 0.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // The model-space normal that the model and camera rotate into the
        // wanted camera-space one.
        mVec3 world;
        world.XformVec(c.cameraNormal, camera);
        // The dot products with the model's axes undo its rotation, which holds because the axes
        // are perpendicular and of unit length.
        mVec3 const n(world.Dot(model.right), world.Dot(model.forward), world.Dot(model.up));
        // The normal is a row vector multiplied from the left, so row 3 of the matrix is the
        // constant offset added to s and t.
        float const s = n.x * d.m[0][0] + n.y * d.m[1][0] + n.z * d.m[2][0] + d.m[3][0];
        float const t = n.x * d.m[0][1] + n.y * d.m[1][1] + n.z * d.m[2][1] + d.m[3][1];
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(t, c.t, 1e-5f);
    }
}

} // namespace
