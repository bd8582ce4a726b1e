#include "render/eSilhouetteModelMtl.h"

#include "core/cEndian.h"
#include "render/eOnePassModelMtl.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr size_t kOuterVersionAt = 16;
constexpr size_t kModelMtlAt = 20;

uint32_t Bits(float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof n);
    return n;
}

using SilhouetteModelMtlTest = ModelMtlTest;

TEST(SilhouetteModelMtlType, RegistrationAndNewDefaults)
{
    EXPECT_EQ(eSilhouetteModelMtl::Type()->GetTypeId(), 128u);
    EXPECT_EQ(eSilhouetteModelMtl::Type()->GetParentType(), eModelMtl::Type());
    ASSERT_NE(eSilhouetteModelMtl::Type()->GetNewFunc(), nullptr);
    cDynamicMemPool pool("SilhouetteNew", 64 * 1024, 0);
    Owned<cBase> pObject(eSilhouetteModelMtl::Type()->GetNewFunc()(&pool, nullptr));
    auto const* pMaterial = dcast<eSilhouetteModelMtl const*>(pObject.get());
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->m_nBinMask, 1) << "no inflate bit: the model drawing leaves the mesh alone";
    EXPECT_EQ(pMaterial->m_fNearDistance, 0.5f);
    EXPECT_EQ(pMaterial->m_fNearWidth, 0.002f);
    EXPECT_EQ(pMaterial->m_fFarDistance, 5.0f);
    EXPECT_EQ(pMaterial->m_fFarWidth, 0.015f);
}

// The defaults' ramp: the near width up to the near distance, the far width
// from the far distance, linear between; equal distances step from one to
// the other at them.
TEST(SilhouetteModelMtlType, OutlineWidth)
{
    eSilhouetteModelMtl material(nullptr);
    struct Case {
        float fDistance, fWidth;
    } const cases[] = {{0.0f, 0.002f},   {0.25f, 0.002f}, {0.5f, 0.002f},
                       {2.75f, 0.0085f}, {5.0f, 0.015f},  {40.0f, 0.015f}};
    for (Case const& c : cases)
        EXPECT_NEAR(material.GetOutlineWidth(c.fDistance), c.fWidth, 1e-7f) << c.fDistance;
    material.m_fNearDistance = material.m_fFarDistance = 3.0f;
    EXPECT_FLOAT_EQ(material.GetOutlineWidth(3.0f), 0.002f);
    EXPECT_FLOAT_EQ(material.GetOutlineWidth(3.5f), 0.015f);
}

// Mesh coordinates, blend, depth, the first texture, back faces culled;
// Unapply draws both faces again. Per draw the shared set-up.
TEST_F(SilhouetteModelMtlTest, ApplyUnapplyAndApplyDynamic)
{
    ModelMtlTestTexture* pTexture = Texture(1);
    eVideoPlatform::SetTextureMatrixType(0, GX_TG_MTX2x4, GX_TG_NRM, GX_TEXMTX0);
    eSilhouetteModelMtl material(nullptr);
    material.m_textures[0] = cHandleT<eTexture>(pTexture);
    material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
    material.m_nModeFlags = 0x08;
    material.m_nCullMode = 1;
    material.Apply(&m_camera, nullptr);
    eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
    EXPECT_EQ(rs.texGenSource[0], uint32_t(GX_TG_TEX0));
    EXPECT_EQ(rs.texGenMatrix[0], uint32_t(GX_IDENTITY));
    EXPECT_EQ(rs.nBlendMode, eMaterial::BLEND_ADDITIVE);
    EXPECT_FALSE(rs.bDepthWrite);
    EXPECT_EQ(rs.depthCompare, GX_LEQUAL);
    EXPECT_EQ(ModelMtlTestTexture::s_applied, (std::vector<std::pair<eTexture const*, int>>{{pTexture, 0}}));
    EXPECT_EQ(rs.cullMode, GX_CULL_BACK) << "whatever the cull byte says";
    material.Unapply();
    EXPECT_EQ(rs.cullMode, GX_CULL_NONE);

    material.m_color = eColor(0xFF405060u);
    material.ApplyDynamic(Record(0.5f), mOCS::Identity(), 1.0f, 0, eColor(0xFF000000u));
    EXPECT_EQ(rs.materialColor.GetValue(), 0x7F405060u);
}

// After the model material's block: the texture handle, then near width,
// near distance, far width, far distance, against bytes spelled out here.
TEST_F(SilhouetteModelMtlTest, BlockLayout)
{
    eSilhouetteModelMtl material(nullptr);
    material.m_fNearWidth = 1.0f;
    material.m_fNearDistance = 2.0f;
    material.m_fFarWidth = 3.0f;
    material.m_fFarDistance = 4.0f;
    FileBytes const bytes = Write([&](cFile& file) { material.Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 2u);
    size_t const nTail = Load32(bytes, kModelMtlAt + 4) + 4;
    std::vector<uint32_t> tail;
    for (size_t i = 0; i < 6; ++i)
        tail.push_back(Load32(bytes, nTail + 4 * i));
    EXPECT_EQ(
        tail,
        (std::vector<uint32_t>{0xFFFFFFFFu, 0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, kBlockEndMarker}));
}

// The four values and the texture read back and copy; the platform block
// adds the inflate bit unless its version is 0; another version of the
// block is refused.
TEST_F(SilhouetteModelMtlTest, ReadPlatformBlockAndCopies)
{
    ModelMtlTestTexture* pTexture = Texture(1);
    eSilhouetteModelMtl source(nullptr);
    FillModelMtl(source);
    source.m_nBinMask = 0x01;
    source.m_textures[0] = cHandleT<eTexture>(pTexture);
    source.m_fNearDistance = 1.5f;
    source.m_fNearWidth = 0.01f;
    source.m_fFarDistance = 9.0f;
    source.m_fFarWidth = 0.05f;
    FileBytes const plain = Write([&](cFile& file) { source.Write(file); });
    FileBytes const version0 = WithPlatformBlock(plain);
    FileBytes version1 = version0;
    // The platform block starts where the class block used to end.
    Store32(version1, Load32(plain, 12) + 8, 1);
    struct Case {
        char const* pWhat;
        FileBytes const* pBytes;
        uint8_t nBinMask;
    } const cases[] = {{"none", &plain, 0x01}, {"version 0", &version0, 0x01}, {"version 1", &version1, 0x21}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        eSilhouetteModelMtl read(nullptr);
        ASSERT_TRUE(Read(*c.pBytes, read));
        EXPECT_EQ(read.m_nBinMask, c.nBinMask);
        EXPECT_EQ(read.m_textures[0].Get(), pTexture);
        eSilhouetteModelMtl copy(nullptr);
        copy.AssignCopy(&read);
        for (eSilhouetteModelMtl const* p : {&read, &copy}) {
            EXPECT_EQ(Bits(p->m_fNearDistance), Bits(1.5f));
            EXPECT_EQ(Bits(p->m_fNearWidth), Bits(0.01f));
            EXPECT_EQ(Bits(p->m_fFarDistance), Bits(9.0f));
            EXPECT_EQ(Bits(p->m_fFarWidth), Bits(0.05f));
            EXPECT_EQ(p->m_color.GetValue(), source.m_color.GetValue());
        }
    }
    FileBytes refused = plain;
    Store32(refused, kOuterVersionAt, 1);
    eSilhouetteModelMtl read(nullptr);
    EXPECT_FALSE(Read(refused, read));
    eOnePassModelMtl other(nullptr);
    read.m_fFarWidth = 7.0f;
    read.AssignCopy(&other);
    EXPECT_EQ(read.m_fFarWidth, 7.0f) << "another class is refused";
}

} // namespace
