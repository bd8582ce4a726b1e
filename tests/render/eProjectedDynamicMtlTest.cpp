/*
 * Holds the projected dynamic material to its registration, render state, stored layout and copy
 * rules. Apply and ApplyDynamic are judged by what they leave in eVideoPlatform::s_rstate and the
 * GX host; that state outlives a material, so the looped cases call Restart first. Blocks are
 * written to memory, inspected or patched by offset, and read into newly made materials.
 * FillGeomMtl and ExpectSameGeomMtl work as a pair around a round trip or a copy: one sets five
 * inherited fields, the other compares them.
 */
#include "render/eProjectedDynamicMtl.h"

#include "core/cEndian.h"
#include "core/cWriteBlock.h"
#include "render/eGeomTrailMtl.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Byte offsets into a written material: the outer block's version word, then the nested geometry
// material block, which starts right after those four bytes.
constexpr size_t kOuterVersionAt = 16;
constexpr size_t kGeomMtlAt = 20;

// Gives a material non-default geometry material fields.
void FillGeomMtl(eGeomMtl& material)
{
    material.m_nBlendMode = eMaterial::BLEND_SUBTRACTIVE;
    material.m_nModeFlags = 0x11;
    material.m_nBinMask = 0x06;
    material.m_nCullMode = 1;
    material.m_nDrawLayer = 5;
}

// Covers just the fields that FillGeomMtl sets; textures and colour are left to the caller. EXPECT
// rather than ASSERT lets one run report several mismatches.
void ExpectSameGeomMtl(eGeomMtl const& a, eGeomMtl const& b)
{
    EXPECT_EQ(a.m_nBlendMode, b.m_nBlendMode);
    EXPECT_EQ(a.m_nModeFlags, b.m_nModeFlags);
    EXPECT_EQ(a.m_nBinMask, b.m_nBinMask);
    EXPECT_EQ(a.m_nCullMode, b.m_nCullMode);
    EXPECT_EQ(a.m_nDrawLayer, b.m_nDrawLayer);
}

class ProjectedDynamicMtlTest : public ModelMtlTest {
protected:
    // The object is placed in the fixture's pool and comes back as a raw pointer, so the caller
    // has to put it in an Owned.
    eProjectedDynamicMtl* NewMaterial() { return new (&m_pool) eProjectedDynamicMtl(nullptr); }
};

TEST(ProjectedDynamicMtlType, RegistrationAndDefaults)
{
    EXPECT_EQ(eProjectedDynamicMtl::Type()->GetTypeId(), 588u);
    EXPECT_EQ(eProjectedDynamicMtl::Type()->GetParentType(), eGeomMtl::Type());
    EXPECT_NE(eProjectedDynamicMtl::Type()->GetNewFunc(), nullptr);
    eProjectedDynamicMtl material(nullptr);
    // Later tests lean on these two defaults to tell an untouched field from one that was read.
    EXPECT_EQ(material.m_color.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(material.m_nBlendMode, eMaterial::BLEND_ALPHA);
}

TEST_F(ProjectedDynamicMtlTest, ApplyDrawsTheFirstTextureAtTheSurfaceDepth)
{
    ModelMtlTestTexture* pTexture = Texture(1);
    // 0x18 combines 0x08, which stops depth writes, with 0x10, which turns off the test. The
    // compare function must stay GX_EQUAL in both cases.
    for (uint8_t nModeFlags : {uint8_t{0x00}, uint8_t{0x18}}) {
        SCOPED_TRACE(std::to_string(nModeFlags));
        Restart();
        // Slot 0 is first set to project from positions, so the texture coordinate checks below
        // pass only if Apply puts it back.
        eVideoPlatform::SetTextureMatrixType(0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0);
        eProjectedDynamicMtl material(nullptr);
        material.m_nModeFlags = nModeFlags;
        material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
        material.m_nCullMode = 1;
        material.m_textures[0] = cHandleT<eTexture>(pTexture);
        // A second texture is set to show that it is ignored: the applied list must hold the first
        // one alone.
        material.m_textures[1] = cHandleT<eTexture>(Texture(2));
        material.Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.nBlendMode, eMaterial::BLEND_ADDITIVE);
        EXPECT_EQ(rs.depthCompare, GX_EQUAL);
        EXPECT_EQ(rs.bDepthWrite != 0, nModeFlags == 0);
        EXPECT_EQ(rs.bDepthTest != 0, nModeFlags == 0);
        EXPECT_EQ(ModelMtlTestTexture::s_applied, (std::vector<std::pair<eTexture const*, int>>{{pTexture, 0}}));
        EXPECT_EQ(rs.cullMode, GX_CULL_NONE);
        EXPECT_EQ(rs.texGenSource[0], static_cast<uint32_t>(GX_TG_TEX0));
        EXPECT_EQ(rs.texGenMatrix[0], static_cast<uint32_t>(GX_IDENTITY));
    }
}

// The frame with a uniform scale, and the colour's alpha faded: 255 at
// opacity 0.5 reaches the register as 127; the camera plays no part.
TEST_F(ProjectedDynamicMtlTest, ApplyDynamicPlacesAndFades)
{
    mOCS frame = mOCS::Identity();
    frame.SetHPR(90.0f, 0.0f, 0.0f);
    frame.position = mVec3(1.0f, 2.0f, 3.0f);
    // The last row guards the upper limit: 255 x 2.0 = 510 does not fit in a byte, and alpha must
    // stay at 0xFF. The second row shows that full opacity keeps an alpha of 0x80 as it is.
    struct Case {
        uint32_t nColor;
        float fOpacity;
        uint32_t nExpected;
    } const cases[] = {{0xFF102030u, 0.5f, 0x7F102030u},
                       {0x80102030u, 1.0f, 0x80102030u},
                       {0xFF102030u, 0.0f, 0x00102030u},
                       {0xFF102030u, 2.0f, 0xFF102030u}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fOpacity);
        Restart();
        IdentityView();
        eProjectedDynamicMtl material(nullptr);
        material.m_color = eColor(c.nColor);
        eCamera camera;
        camera.m_cameraToWorld.position = mVec3(50.0f, 50.0f, 50.0f);
        material.ApplyDynamic(camera, frame, 2.0f, c.fOpacity);
        EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), c.nExpected);
        // Column 0 holds the image of the model's x axis and column 3 the translation. The scale
        // of 2 applies to the axis only, so the position stays 1, 2, 3 and does not become 2, 4,
        // 6.
        float const(&m)[3][4] = GXHostGetState().posMtx[0];
        // The model's x axis, scaled by 2, lands along the frame's right axis.
        for (int i = 0; i < 3; ++i) {
            float const right[3] = {frame.right.x, frame.right.y, frame.right.z};
            float const position[3] = {1.0f, 2.0f, 3.0f};
            EXPECT_NEAR(m[i][0], 2.0f * right[i], 1e-5f);
            EXPECT_NEAR(m[i][3], position[i], 1e-5f) << "the frame's position, not the camera's";
        }
    }
}

// After the geometry material's block: the texture handle and the colour,
// against bytes spelled out here.
TEST_F(ProjectedDynamicMtlTest, BlockLayout)
{
    eProjectedDynamicMtl material(nullptr);
    material.m_color = eColor(0x80112233u);
    FileBytes const bytes = Write([&](cFile& file) { material.Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 2u);
    // The second word of the nested block gives the offset of its end. Adding 4 steps over its
    // closing marker, and the 12 bytes after that are the handle, the colour and the outer block's
    // marker. The layout is high byte first, so 0x80112233 is stored as 80 11 22 33.
    uint32_t const nInnerEnd = Load32(bytes, kGeomMtlAt + 4);
    FileBytes const tail(bytes.begin() + nInnerEnd + 4, bytes.begin() + nInnerEnd + 4 + 12);
    FileBytes const expected = {
        0xFF, 0xFF, 0xFF, 0xFF, // texture handle 0
        0x80, 0x11, 0x22, 0x33, // material colour
        0xBE, 0xBE, 0xBE, 0xBE,
    };
    EXPECT_EQ(tail, expected);
}

TEST_F(ProjectedDynamicMtlTest, Version2RoundTripsVersion1KeepsTheColourVersion3IsRefused)
{
    ModelMtlTestTexture* pTexture = Texture(1);
    for (bool bPlatform : {false, true}) {
        SCOPED_TRACE(bPlatform ? "platform block" : "no platform block");
        eProjectedDynamicMtl source(nullptr);
        FillGeomMtl(source);
        source.m_textures[0] = cHandleT<eTexture>(pTexture);
        source.m_color = eColor(0x40506070u);
        Owned<eProjectedDynamicMtl> pTarget(NewMaterial());
        ASSERT_TRUE(RoundTrip(source, *pTarget, bPlatform));
        ExpectSameGeomMtl(source, *pTarget);
        EXPECT_EQ(pTarget->m_textures[0].Get(), pTexture);
        EXPECT_EQ(pTarget->m_color.GetValue(), 0x40506070u);
    }

    // Version 1: the same block without the colour.
    eProjectedDynamicMtl source(nullptr);
    FillGeomMtl(source);
    source.m_textures[0] = cHandleT<eTexture>(pTexture);
    FileBytes const version1 = Write([&](cFile& file) {
        // Version 1 is assembled by hand, since the class itself writes version 2. The qualified
        // eGeomMtl::Write bypasses the override, which would open a version 2 block of its own.
        // The order must stay geometry part, then texture handle.
        cWriteBlock block(file, 1);
        source.eGeomMtl::Write(file);
        source.m_textures[0].Write(block);
        block.End();
    });
    for (FileBytes const& bytes : {version1, WithPlatformBlock(version1)}) {
        Owned<eProjectedDynamicMtl> pTarget(NewMaterial());
        ASSERT_TRUE(Read(bytes, *pTarget));
        ExpectSameGeomMtl(source, *pTarget);
        EXPECT_EQ(pTarget->m_textures[0].Get(), pTexture);
        // With no colour in the block, the target keeps the white it was constructed with.
        EXPECT_EQ(pTarget->m_color.GetValue(), 0xFFFFFFFFu);
    }

    // A colour other than white makes a leak from the refused block visible in the target.
    source.m_color = eColor(0x01020304u);
    FileBytes version3 = Write([&](cFile& file) { source.Write(file); });
    // Only the version word changes and the rest stays a valid version 2 block, so the version
    // alone causes the refusal.
    Store32(version3, kOuterVersionAt, 3);
    Owned<eProjectedDynamicMtl> pTarget(NewMaterial());
    EXPECT_FALSE(Read(version3, *pTarget));
    EXPECT_EQ(pTarget->m_color.GetValue(), 0xFFFFFFFFu);
    // The source holds BLEND_SUBTRACTIVE, so finding BLEND_ALPHA here shows that the refusal came
    // before the geometry part was taken over.
    EXPECT_EQ(pTarget->m_nBlendMode, eMaterial::BLEND_ALPHA);
}

TEST_F(ProjectedDynamicMtlTest, CopyTakesTheGeometryPartAndTheColour)
{
    Owned<eProjectedDynamicMtl> pSource(NewMaterial());
    FillGeomMtl(*pSource);
    pSource->m_color = eColor(0x11223344u);
    Owned<eProjectedDynamicMtl> pCopy(static_cast<eProjectedDynamicMtl*>(pSource->Copy(&m_pool, nullptr)));
    ASSERT_NE(pCopy, nullptr);
    ExpectSameGeomMtl(*pSource, *pCopy);
    EXPECT_EQ(pCopy->m_color.GetValue(), 0x11223344u);

    // This is another geometry material but not the same class, so AssignCopy must leave the
    // colour copied earlier alone.
    eStandardGeomTrailMtl other(nullptr);
    pCopy->AssignCopy(&other);
    EXPECT_EQ(pCopy->m_color.GetValue(), 0x11223344u) << "another class is refused";
}

} // namespace
