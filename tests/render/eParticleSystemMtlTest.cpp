/*
 * Checks the particle materials from registration through drawing state to storage and copying.
 * The tests build their material with NewParticles, set a few fields, run one operation, and
 * compare either the state left in eVideoPlatform::s_rstate and the GX host or the bytes written.
 * That state is static and outlives a material, so the looped Apply cases call Restart before they
 * build one.
 */
#include "render/eParticleSystemMtl.h"

#include "tests/render/EffectMtlFixture.h"

#include <gtest/gtest.h>

namespace {

class ParticleSystemMtlTest : public ModelMtlTest {
protected:
    Owned<eStandardParticleSystemMtl> NewParticles()
    {
        // New hands back a base pointer, hence the cast; Owned then holds the object, so a test
        // must not free it itself.
        return Owned<eStandardParticleSystemMtl>(
            static_cast<eStandardParticleSystemMtl*>(eStandardParticleSystemMtl::New(&m_pool, nullptr)));
    }
};

} // namespace

TEST_F(ParticleSystemMtlTest, RegistersWithItsDefaults)
{
    EXPECT_EQ(eParticleSystemMtl::Type()->GetTypeId(), 50u);
    EXPECT_EQ(eParticleSystemMtl::Type()->GetParentType(), eGeomMtl::Type());
    // The base registers no creation function, so only the standard class below it can be made
    // through its type.
    EXPECT_EQ(eParticleSystemMtl::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eStandardParticleSystemMtl::Type()->GetTypeId(), 51u);
    EXPECT_EQ(eStandardParticleSystemMtl::Type()->GetParentType(), eParticleSystemMtl::Type());
    Owned<eStandardParticleSystemMtl> pParticles = NewParticles();
    EXPECT_EQ(pParticles->m_nModeFlags, 0x08);
    EXPECT_EQ(pParticles->m_nBinMask, 1);
    EXPECT_EQ(pParticles->m_nDrawLayer, 2);
    EXPECT_EQ(pParticles->m_color.GetValue(), 0xFFFFFFFFu);
}

TEST_F(ParticleSystemMtlTest, ApplyTakesCullingFromTheMaterial)
{
    // Bit 0x08 stops depth writes and 0x10 turns the depth test off. So 0x19 = 0x10 + 0x08 + 0x01
    // expects both off, and its low bit sets the third flag. Of the cull modes tried, only 1
    // disables culling; 0 and 2 both give GX_CULL_FRONT.
    struct Case {
        uint8_t nModeFlags, nCullMode;
        EffectApplyState expected;
    } const cases[] = {
        // The defaults test depth but do not write it.
        {0x08, 0, {false, true, false, GX_CULL_FRONT}},
        {0x00, 1, {true, true, false, GX_CULL_NONE}},
        {0x19, 2, {false, false, true, GX_CULL_FRONT}},
    };
    ModelMtlTestTexture* pTexture = Texture(1);
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.nModeFlags));
        Restart();
        Owned<eStandardParticleSystemMtl> pParticles = NewParticles();
        pParticles->m_nModeFlags = c.nModeFlags;
        pParticles->m_nCullMode = c.nCullMode;
        pParticles->m_nBlendMode = eMaterial::BLEND_ADDITIVE;
        pParticles->m_textures[0] = cHandleT<eTexture>(pTexture);
        pParticles->Apply(&m_camera, nullptr);
        ExpectEffectApplyState(c.expected, eMaterial::BLEND_ADDITIVE, pTexture);
        // Texture coordinates must pass through unchanged: slot 0 uses the identity matrix, and no
        // texture matrix is loaded.
        EXPECT_EQ(eVideoPlatform::s_rstate.texGenMatrix[0], static_cast<uint32_t>(GX_IDENTITY));
        EXPECT_TRUE(Args("GXLoadTexMtxImm").empty());
    }
}

TEST_F(ParticleSystemMtlTest, ApplyDynamicScalesTheFrameAndFadesTheColour)
{
    Owned<eStandardParticleSystemMtl> pParticles = NewParticles();
    pParticles->m_color = eColor(0xFF405060);
    // With the view and the frame both identity, the diagonal of the position matrix is the scale
    // alone.
    IdentityView();
    pParticles->ApplyDynamic(m_camera, mOCS::Identity(), 3.0f, 0.25f);
    float const(&m)[3][4] = GXHostGetState().posMtx[0];
    EXPECT_EQ(m[0][0], 3.0f);
    EXPECT_EQ(m[1][1], 3.0f);
    EXPECT_EQ(m[2][2], 3.0f);
    // trunc(255 x (255/255) x 0.25) = 63.
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), 0x3F405060u);
}

TEST_F(ParticleSystemMtlTest, WritesReadsBackAndRefusesOtherVersions)
{
    ModelMtlTestTexture* pTexture = Texture(2);
    Owned<eStandardParticleSystemMtl> pParticles = NewParticles();
    FillGeomFields(*pParticles);
    pParticles->m_color = eColor(0x80112233);
    pParticles->m_textures[0] = cHandleT<eTexture>(pTexture);
    FileBytes const bytes = Write([&](cFile& file) { pParticles->Write(file); });
    EffectLayout const at(bytes);
    EXPECT_EQ(Load32(bytes, at.nConcreteVersion), 1u);
    EXPECT_EQ(Load32(bytes, at.nBaseVersion), 1u);
    EXPECT_EQ(Load32(bytes, at.nColour), 0x80112233u);
    EXPECT_EQ(Load32(bytes, at.nBaseEnd), kBlockEndMarker);

    for (bool bPlatform : {false, true}) {
        SCOPED_TRACE(bPlatform ? "with a platform block" : "without a platform block");
        // A new target starts with a white colour, so 0x80112233 can only have come from the
        // bytes.
        Owned<eStandardParticleSystemMtl> pBack = NewParticles();
        ASSERT_TRUE(Read(bPlatform ? WithPlatformBlock(bytes) : bytes, *pBack));
        ExpectSameGeomFields(*pBack, *pParticles);
        EXPECT_EQ(pBack->m_color.GetValue(), 0x80112233u);
        EXPECT_EQ(pBack->m_textures[0].Get(), pTexture);
    }
    // One version word is changed at a time while the others stay as written, so a refusal at any
    // nesting level has to reach the outermost read.
    for (auto [nAt, nVersion] : {std::pair{at.nConcreteVersion, 2u}, std::pair{at.nBaseVersion, 2u},
                                 std::pair{at.nGeomVersion, 8u}, std::pair{at.nMaterialVersion, 2u}}) {
        SCOPED_TRACE(testing::Message() << "version " << nVersion << " at " << nAt);
        Owned<eStandardParticleSystemMtl> pBack = NewParticles();
        EXPECT_FALSE(ReadPatched(bytes, nAt, nVersion, *pBack));
    }
}

TEST_F(ParticleSystemMtlTest, CopiesFromItsOwnClassOnly)
{
    Owned<eStandardParticleSystemMtl> pSource = NewParticles();
    FillGeomFields(*pSource);
    pSource->m_color = eColor(0x01020304);
    Owned<cBase> pMade(pSource->Copy(&m_pool, nullptr));
    // The checked cast proves that the copy has the source's class before its fields are read.
    auto* pCopy = dcast<eStandardParticleSystemMtl*>(pMade.get());
    ASSERT_NE(pCopy, nullptr);
    ExpectSameGeomFields(*pCopy, *pSource);
    EXPECT_EQ(pCopy->m_color.GetValue(), 0x01020304u);
    TestGeomMtl other(nullptr);
    pCopy->AssignCopy(&other);
    // 0x29 is the value copied from the source, not the default 0x08, so the refused assignment
    // left the earlier copy in place.
    EXPECT_EQ(pCopy->m_nModeFlags, 0x29);
}
