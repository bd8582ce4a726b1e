/*
 * Checks the projector effect from its stored bytes to its picture. The fixture keeps one template
 * and one material per test; tests set the template's fields first, then create a projector from
 * it, cull it into a draw record and pass that record to Draw. What Draw did is read back from two
 * shared places, the probes' cull log and the video platform's render state, so tests clear or
 * mark these just before the call. The last test compares a rendered frame with a stored one.
 */
#include "effects/eProjector.h"

#include "core/cEndian.h"
#include "core/cFile.h"
#include "math/mMatrix4.h"
#include "render/eOnePassModelMtl.h"
#include "render/eProjectedModelMtl.h"
#include "tests/fixtures/effects/EffectPassFixture.h"
#include "tests/fixtures/GoldenFrame.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

// Floats are written to the expected file as their exact bit pattern, so the byte comparison
// allows no rounding.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// A projector template's file spelled out, without materials: the
// template's parts, then orthographic, field of view, width and height
// before near and far.
std::vector<uint8_t> TemplateFile(uint8_t nOrtho, float fFov, float fWidth, float fHeight, float fNear, float fFar)
{
    BigEndianBytes b;
    // Three nested blocks are opened from the outside in, each with its number and version. They
    // close in reverse order, and each block's own fields follow the end of the block inside it.
    b.FileHeader().BlockBegin(148, 1).BlockBegin(116, 2).BlockBegin(108, 1);
    ObjectBlock(b);
    // 20.0 is the fade distance at its default. It belongs to the middle block, so it comes before
    // that block's end.
    b.BlockEnd().U32(Bits(20.0f)).BlockEnd();
    b.U32(0).U8(nOrtho);
    for (float f : {fFov, fWidth, fHeight, fNear, fFar})
        b.U32(Bits(f));
    // The body is 4 bytes of material count, 1 flag byte and 5 floats, 25 in all, so three bytes
    // of padding bring it to 28 before the block ends.
    b.Pad4().BlockEnd();
    return b;
}

class ProjectorTest : public EffectPassTest {
protected:
    void SetUp() override
    {
        EffectPassTest::SetUp();
        m_pTemplate.reset(static_cast<eProjectorTemplate*>(eProjectorTemplate::New(&m_pool, nullptr)));
        m_pMaterial = Create<eProjectedModelMtl>(1);
    }
    void TearDown() override
    {
        // The template came from m_pool and may hold a handle to the material, so it has to go
        // before the base fixture is torn down.
        m_pTemplate.reset();
        EffectPassTest::TearDown();
    }
    // Creation resets the projector from the template, and the reset takes the radius from the far
    // distance, so set the template's fields before calling. The result is handed to m_geoms;
    // callers must not delete it.
    eProjector* Projector(mOCS const& frame)
    {
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, m_pTemplate.get(), &pGeom);
        auto* pProjector = static_cast<eProjector*>(pGeom);
        m_geoms.emplace_back(pProjector);
        Place(pProjector, frame);
        return pProjector;
    }
    // Culls the projector alone into bins of its own and returns the one record by value, since
    // the bins end with the call. EXPECT is used because ASSERT cannot appear in a function that
    // returns a value.
    eDrawInfo Record(eProjector const& projector, float fOpacity)
    {
        eCameraBins bins(0x01, nullptr);
        projector.Cull(eWorld::GetNextCullId(), m_camera, m_camera.m_worldFrustum, &bins, 0, 0, nullptr, fOpacity);
        EXPECT_EQ(bins.GetNumDrawInfos(), 1);
        return bins.GetDrawInfo(0);
    }
    void UseMaterial()
    {
        m_pTemplate->m_materials.SetSize(1, cHandleT<eMaterial>());
        m_pTemplate->m_materials[0] = cHandleT<eMaterial>(m_pMaterial);
    }

    Owned<eProjectorTemplate> m_pTemplate;
    eProjectedModelMtl* m_pMaterial = nullptr;
};

TEST(ProjectorType, Defaults)
{
    eProjectorTemplate t(nullptr);
    EXPECT_EQ(t.m_fFadeDistance, 20.0f);
    EXPECT_FALSE(t.m_bOrthographic);
    EXPECT_EQ(t.m_fFieldOfView, 45.0f);
    EXPECT_EQ(t.m_fNear, 0.1f);
    EXPECT_EQ(t.m_fFar, 4.0f);
    EXPECT_EQ(t.m_fWidth, 1.0f);
    EXPECT_EQ(t.m_fHeight, 1.0f);
}

TEST_F(ProjectorTest, TheBlockAgainstSpelledOutBytes)
{
    eProjectorTemplate t(nullptr);
    t.m_bOrthographic = true;
    t.m_fFieldOfView = 30.0f;
    t.m_fWidth = 2.0f;
    t.m_fHeight = 1.0f;
    t.m_fNear = 0.5f;
    t.m_fFar = 3.0f;
    // The stack template has no materials and keeps its default fade distance, which is what the
    // spelled-out file holds.
    EXPECT_EQ(Written([&](cFile& file) { t.Write(file); }), TemplateFile(1, 30.0f, 2.0f, 1.0f, 0.5f, 3.0f));

    // Any non-zero byte is true; the floats land in their fields.
    bool bAtEnd = false;
    // The flag byte is 2 rather than 1, and the five floats all differ, so two swapped fields
    // would show.
    ASSERT_TRUE(ReadBack(
        TemplateFile(2, 60.0f, 5.0f, 6.0f, 0.25f, 9.0f), [&](cFile& file) { return m_pTemplate->Read(file, &m_pool); },
        &bAtEnd));
    EXPECT_TRUE(bAtEnd);
    EXPECT_TRUE(m_pTemplate->m_bOrthographic);
    EXPECT_EQ(m_pTemplate->m_fFieldOfView, 60.0f);
    EXPECT_EQ(m_pTemplate->m_fWidth, 5.0f);
    EXPECT_EQ(m_pTemplate->m_fHeight, 6.0f);
    EXPECT_EQ(m_pTemplate->m_fNear, 0.25f);
    EXPECT_EQ(m_pTemplate->m_fFar, 9.0f);
    EXPECT_EQ(m_pTemplate->m_fFadeDistance, 20.0f);

    std::vector<uint8_t> version2 = TemplateFile(0, 60.0f, 5.0f, 6.0f, 0.25f, 9.0f);
    // Offset 16 holds the outer block's version. Raising it from 1 to 2 must make the read fail,
    // yet still leave the file at its end.
    cStoreBigEndian(version2.data() + 16, uint32_t{2});
    EXPECT_FALSE(ReadBack(
        version2, [&](cFile& file) { return m_pTemplate->Read(file, &m_pool); }, &bAtEnd));
    EXPECT_TRUE(bAtEnd);
}

TEST_F(ProjectorTest, MaterialsRoundTripAndCopy)
{
    UseMaterial();
    m_pTemplate->m_fWidth = 3.0f;
    std::vector<uint8_t> const bytes = Written([&](cFile& file) { m_pTemplate->Write(file); });
    Owned<eProjectorTemplate> pRead(static_cast<eProjectorTemplate*>(eProjectorTemplate::New(&m_pool, nullptr)));
    bool bAtEnd = false;
    ASSERT_TRUE(ReadBack(
        bytes, [&](cFile& file) { return pRead->Read(file, &m_pool); }, &bAtEnd));
    ASSERT_EQ(pRead->m_materials.GetSize(), 1);
    // The handle must resolve to the very same material object, not to an equal one.
    EXPECT_EQ(pRead->m_materials[0].Get(), m_pMaterial);
    EXPECT_EQ(pRead->m_fWidth, 3.0f);

    Owned<eProjectorTemplate> pCopy(static_cast<eProjectorTemplate*>(eProjectorTemplate::New(&m_pool, nullptr)));
    // The copy is taken from the template that was read, so it also depends on the read having
    // filled the material list.
    pCopy->AssignCopy(pRead.get());
    ASSERT_EQ(pCopy->m_materials.GetSize(), 1);
    EXPECT_EQ(pCopy->m_materials[0].Get(), m_pMaterial);
    EXPECT_EQ(pCopy->m_fWidth, 3.0f);
}

// Orthographic 2 x 1: x within +-1, z within +-0.5, between near and far;
// perspective 90: side planes at 45 degrees to the forward axis.
TEST_F(ProjectorTest, TheProjectionVolume)
{
    m_pTemplate->m_bOrthographic = true;
    m_pTemplate->m_fWidth = 2.0f;
    m_pTemplate->m_fHeight = 1.0f;
    m_pTemplate->m_fNear = 0.5f;
    m_pTemplate->m_fFar = 3.0f;
    mFrustum box;
    // The volume is in the projector's own space: y runs forward, x to the right and z up.
    m_pTemplate->MakeFrustum(&box);
    struct Point {
        mVec3 p;
        int nPlane;
    } const onPlanes[] = {{{0, 0.5f, 0}, mFrustum::kNear},  {{0, 3.0f, 0}, mFrustum::kFar},
                          {{-1.0f, 2, 0}, mFrustum::kLeft}, {{1.0f, 2, 0}, mFrustum::kRight},
                          {{0, 2, 0.5f}, mFrustum::kTop},   {{0, 2, -0.5f}, mFrustum::kBottom}};
    for (Point const& c : onPlanes)
        EXPECT_NEAR(box.planes[c.nPlane].Distance(c.p), 0.0f, 1e-5f) << c.nPlane;
    // A zero distance holds for either direction of a normal, so a point 0.1 inside the right
    // plane settles the sign.
    EXPECT_GT(box.planes[mFrustum::kRight].Distance(mVec3(0.9f, 2, 0)), 0.0f) << "normals point inside";

    m_pTemplate->m_bOrthographic = false;
    m_pTemplate->m_fFieldOfView = 90.0f;
    mFrustum pyramid;
    m_pTemplate->MakeFrustum(&pyramid);
    // Half of 90 degrees gives a normal with |y| = sin 45 = 0.7071. Width 2 and height 1 are still
    // set, so equal slopes on all four sides also show that the perspective volume ignores them.
    for (int nPlane : {mFrustum::kLeft, mFrustum::kRight, mFrustum::kTop, mFrustum::kBottom})
        EXPECT_NEAR(std::fabs(pyramid.planes[nPlane].normal.y), std::sqrt(0.5f), 1e-5f) << nPlane;

    eProjector* pProjector = Projector(At(0, 0, 0));
    // The radius equals the far distance, 3.
    EXPECT_EQ(pProjector->m_fRadius, 3.0f);
    EXPECT_EQ(pProjector->m_nCullMask, 1);
    // Without a template there is no far distance to take, and Reset falls back to a radius of -1.
    pProjector->m_pTemplate = nullptr;
    pProjector->Reset(&m_pool, true);
    EXPECT_EQ(pProjector->m_fRadius, -1.0f);
}

// The pass: texture coordinate sets 0 and 1 from the position through
// matrices 30 and 33, the camera's projection and clip matrices of the
// projector, then the world inside the volume culled with the record's
// camera itself and the projector's own opacity.
TEST_F(ProjectorTest, ThePassSetsUpTheProjectionAndCullsTheVolume)
{
    UseMaterial();
    m_pTemplate->m_bOrthographic = true;
    m_pTemplate->m_fWidth = 2.0f;
    m_pTemplate->m_fNear = 0.5f;
    m_pTemplate->m_fFar = 3.0f;
    // From z = 4 looking down, near 0.5 and far 3 cover world z from 3.5 to 1.
    mOCS const frame = LookingDown(0.0f, 0.0f, 4.0f);
    eProjector* pProjector = Projector(frame);
    // 0.6 differs from the record's 0.5 and from their product 0.3, so the opacity logged below
    // can only be the projector's own.
    pProjector->m_fOpacityScale = 0.6f;
    // At depth 2 and x = 0.8 this probe is inside the half-width of 1. The next one, at x = 1.4,
    // is beside the box, and the last, at depth 3.8, is past the far plane.
    PassProbe* pInside = Probe(At(0.8f, 0.0f, 2.0f), 0.1f);
    Probe(At(1.4f, 0.0f, 2.0f), 0.1f);
    Probe(At(0.0f, 0.0f, 0.2f), 0.1f);
    m_camera.m_nFlags |= eCamera::FLAG_FOG;
    eDrawInfo const info = Record(*pProjector, 0.5f);
    // The log is shared by all probes, so it is emptied here to leave just the culls that Draw
    // makes.
    PassProbe::Log().clear();
    pProjector->Draw(info);

    eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rs.texGenType[i], GX_TG_MTX3x4);
        EXPECT_EQ(rs.texGenSource[i], GX_TG_POS);
    }
    EXPECT_EQ(rs.texGenMatrix[0], 30u);
    EXPECT_EQ(rs.texGenMatrix[1], 33u);
    mFrustum box;
    m_pTemplate->MakeFrustum(&box);
    mMatrix4 projection, unused, clip;
    // The expected matrices are rebuilt from the same camera, frame and volume that Draw works
    // from.
    eCamera::MakeTextureProjectionMatrix(&projection, &unused, m_camera.m_cameraToWorld, frame, box, true);
    eCamera::MakeClipMatrix(&clip, m_camera.m_cameraToWorld, frame, box, 0.5f, 3.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(rs.texProjectionMatrix.m[r][c], projection.m[r][c]) << r << c;
            EXPECT_FLOAT_EQ(rs.texClipMatrix.m[r][c], clip.m[r][c]) << r << c;
        }

    std::vector<ProbeCull> const& log = PassProbe::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].pGeom, pInside);
    EXPECT_EQ(log[0].pCamera, &m_camera);
    EXPECT_TRUE(log[0].bFog);
    EXPECT_FLOAT_EQ(log[0].fOpacity, 0.6f);
    // The template's single material is passed down as the override for the geometry being culled.
    EXPECT_EQ(log[0].nNumOverrides, 1);
    EXPECT_EQ(log[0].pFirstOverride, m_pMaterial);
    EXPECT_EQ(log[0].nQueueMask, 0x84);
}

TEST_F(ProjectorTest, AnEmptyListSetsAndDrawsNothing)
{
    eProjector* pProjector = Projector(LookingDown(0.0f, 0.0f, 2.0f));
    // The probe lies on the axis at depth 1.5, within the default near 0.1 and far 4, so an empty
    // log is due to the missing material and not to a missing receiver.
    Probe(At(0.0f, 0.0f, 0.5f), 0.1f);
    eDrawInfo const info = Record(*pProjector, 1.0f);
    PassProbe::Log().clear();
    // Matrix 60 and the 7 below are marks that a pass would overwrite with 30 and its own
    // projection.
    eVideoPlatform::SetTextureMatrixType(0, GX_TG_MTX2x4, GX_TG_TEX0, 60);
    mMatrix4 marker{};
    marker.m[0][0] = 7.0f;
    eVideoPlatform::SetTextureProjectionMatrix(marker);
    pProjector->Draw(info);
    EXPECT_EQ(eVideoPlatform::s_rstate.texGenMatrix[0], 60u);
    EXPECT_EQ(eVideoPlatform::s_rstate.texProjectionMatrix.m[0][0], 7.0f);
    EXPECT_TRUE(PassProbe::Log().empty());
}

// A perspective projector over a checkered floor: its disc, faded by the
// clip ramp, is added where its pyramid meets the floor.
TEST_F(ProjectorTest, GoldenFrameOfAProjector)
{
    PassTexture* pChecker = Texture(10, [](uint32_t x, uint32_t y) {
        return ((x / 4 + y / 4) & 1) ? GXColor{60, 60, 70, 255} : GXColor{30, 40, 30, 255};
    });
    PassTexture* pDisc = Texture(
        11,
        [](uint32_t x, uint32_t y) {
            float const dx = float(x) - 7.5f, dy = float(y) - 7.5f;
            float const r2 = dx * dx + dy * dy;
            // The disc has a radius of about 4.5 texels and its ring ends near 6.5, so the
            // texture's edge is black and adds nothing when blended.
            return r2 < 20.0f ? GXColor{255, 230, 120, 255}
                : r2 < 42.0f  ? GXColor{200, 40, 40, 255}
                              : GXColor{0, 0, 0, 255};
        },
        true);
    PassTexture* pRamp = Texture(
        12,
        [](uint32_t, uint32_t y) {
            // Brightness rises with y from 0 in the first row to 255 in row 15; row 8 gives 136.
            uint8_t const n = static_cast<uint8_t>(255 * y / 15);
            return GXColor{n, n, n, 255};
        },
        true);
    auto* pFloorMtl = Create<eOnePassModelMtl>(13);
    pFloorMtl->m_textures[0] = cHandleT<eTexture>(pChecker);
    pFloorMtl->m_nDrawLayer = 1;
    PassProbe* pFloor = Probe(At(0.0f, 0.0f, 0.0f), 4.0f);
    pFloor->m_material = cHandleT<eMaterial>(pFloorMtl);
    m_pMaterial->m_nBlendMode = eMaterial::BLEND_ADDITIVE;
    // The floor is drawn again over itself to add the light, so depth is left as the first drawing
    // set it.
    m_pMaterial->m_nModeFlags = eGeomMtl::MODE_NO_DEPTH_WRITE;
    m_pMaterial->m_textures[0] = cHandleT<eTexture>(pDisc);
    m_pMaterial->m_textures[1] = cHandleT<eTexture>(pRamp);
    UseMaterial();
    m_pTemplate->m_fFieldOfView = 50.0f;
    m_pTemplate->m_fNear = 0.5f;
    m_pTemplate->m_fFar = 6.0f;
    // The floor is at depth 3, between near and far, where the 50 degree pyramid is about 1.4 wide
    // to each side.
    mOCS frame = LookingDown(-0.8f, 0.4f, 3.0f);
    Projector(frame);
    GXHostSetRecording(false);
    BeginFrame(0xFF000000u);
    CullAndDraw();
    // Counting the records first tells a culling failure apart from a difference in the picture.
    ASSERT_EQ(m_pBins->GetNumDrawInfos(), 2) << "the floor and the projector";
    EXPECT_GOLDEN_FRAME("projector_over_a_floor");
}

} // namespace
