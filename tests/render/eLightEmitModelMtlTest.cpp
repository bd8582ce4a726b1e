/*
 * Checks that the light-emit material is stored, read, copied and drawn as an extension of the
 * one-pass material it derives from. The round-trip and copy cases start from Filled(), send that
 * material through a file or Copy(), and hand both ends to ExpectSame(). The layout and version
 * cases work on the raw bytes instead, at offsets that follow from how the blocks nest. The
 * drawing case compares recorded graphics calls with those of a plain one-pass material.
 */
#include "render/eLightEmitModelMtl.h"

#include "core/cEndian.h"
#include "core/cWriteBlock.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The outer block starts at byte 8, after the file header: begin marker at 8, end position at 12,
// version at 16. The nested one-pass block follows at 20 with the same three words, so its end
// position is at 24 and its version at 28.
constexpr size_t kOuterVersionAt = 16;
constexpr size_t kOnePassAt = 20;

class LightEmitModelMtlTest : public ModelMtlTest {
protected:
    eLightEmitModelMtl* NewMaterial() { return new (&m_pool) eLightEmitModelMtl(nullptr); }

    // A light-emit material with every field away from its default.
    eLightEmitModelMtl* Filled()
    {
        eLightEmitModelMtl* pMaterial = NewMaterial();
        FillModelMtl(*pMaterial);
        // The texture is made once and kept, so a test may set m_pTexture beforehand and later
        // calls share it.
        pMaterial->m_textures[0] = cHandleT<eTexture>(m_pTexture ? m_pTexture : (m_pTexture = Texture(1)));
        pMaterial->m_nTexCoordMode = 1;
        pMaterial->m_pTexCoordGen = new (&m_pool) eTexCoordGen(pMaterial);
        MakeFlipBook(*pMaterial->m_pTexCoordGen);
        pMaterial->m_fEmissionFactor = 2.5f;
        pMaterial->m_emissionColor = eColor(0x80102030u);
        return pMaterial;
    }
    static void ExpectSame(eLightEmitModelMtl const& a, eLightEmitModelMtl const& b)
    {
        ExpectSameModelMtl(a, b);
        EXPECT_EQ(a.m_textures[0].Get(), b.m_textures[0].Get());
        EXPECT_EQ(a.m_nTexCoordMode, b.m_nTexCoordMode);
        // The checks below dereference the generator, and ASSERT leaves only this helper, not the
        // calling test. Material a must have a generator too, as Filled() gives it.
        ASSERT_NE(b.m_pTexCoordGen, nullptr);
        EXPECT_NE(b.m_pTexCoordGen, a.m_pTexCoordGen);
        EXPECT_EQ(b.m_pTexCoordGen->GetOwner(), &b);
        ExpectSameGenerator(*a.m_pTexCoordGen, *b.m_pTexCoordGen);
        EXPECT_EQ(b.m_fEmissionFactor, a.m_fEmissionFactor);
        EXPECT_EQ(b.m_emissionColor.GetValue(), a.m_emissionColor.GetValue());
    }

    ModelMtlTestTexture* m_pTexture = nullptr;
};

TEST(LightEmitModelMtlType, RegistrationAndDefaults)
{
    EXPECT_EQ(eLightEmitModelMtl::Type()->GetTypeId(), 83u);
    EXPECT_EQ(eLightEmitModelMtl::Type()->GetParentType(), eOnePassModelMtl::Type());
    EXPECT_NE(eLightEmitModelMtl::Type()->GetNewFunc(), nullptr);
    eLightEmitModelMtl material(nullptr);
    EXPECT_EQ(material.m_fEmissionFactor, 1.0f);
    EXPECT_EQ(material.m_emissionColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(material.m_nTexCoordMode, 0);
}

// After the one-pass block: the factor and the colour, against bytes
// spelled out here.
TEST_F(LightEmitModelMtlTest, BlockLayout)
{
    eLightEmitModelMtl material(nullptr);
    material.m_fEmissionFactor = 2.5f;
    material.m_emissionColor = eColor(0x80102030u);
    FileBytes const bytes = Write([&](cFile& file) { material.Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 3u);
    EXPECT_EQ(Load32(bytes, kOnePassAt + 8), 5u) << "the one-pass block's version";
    // The end position names the inner end marker, so adding 4 steps over it to the emission
    // factor. The 12 bytes from there are the factor, the colour and the outer end marker.
    uint32_t const nInnerEnd = Load32(bytes, kOnePassAt + 4);
    FileBytes const tail(bytes.begin() + nInnerEnd + 4, bytes.begin() + nInnerEnd + 4 + 12);
    FileBytes const expected = {
        0x40, 0x20, 0x00, 0x00, // 2.5
        0x80, 0x10, 0x20, 0x30, // emission colour
        0xBE, 0xBE, 0xBE, 0xBE,
    };
    EXPECT_EQ(tail, expected);
}

// Read back as written, and as the loaded files hold it: the platform block
// inside the one-pass block, before the emission fields.
TEST_F(LightEmitModelMtlTest, WrittenAndReadBack)
{
    Owned<eLightEmitModelMtl> pSource(Filled());
    {
        Owned<eLightEmitModelMtl> pTarget(NewMaterial());
        ASSERT_TRUE(RoundTrip(*pSource, *pTarget, false));
        ExpectSame(*pSource, *pTarget);
    }
    FileBytes const loaded = Write([&](cFile& file) {
        cWriteBlock outer(file, 3);
        {
            cWriteBlock onePass(file, 5);
            pSource->eModelMtl::Write(file);
            pSource->m_textures[0].Write(onePass);
            onePass.Write(static_cast<int>(pSource->m_nTexCoordMode));
            onePass.WriteBase(pSource->m_pTexCoordGen);
            // The platform block has to end before the one-pass block that holds it. A reader that
            // did not move on to the end of the one-pass block would take the factor from these
            // bytes.
            cWriteBlock platform(file, 0);
            platform.Write(0x12345678u);
            platform.End();
            onePass.End();
        }
        outer.Write(pSource->m_fEmissionFactor);
        outer.Write(static_cast<unsigned int>(pSource->m_emissionColor.GetValue()));
        outer.End();
    });
    Owned<eLightEmitModelMtl> pTarget(NewMaterial());
    ASSERT_TRUE(Read(loaded, *pTarget));
    ExpectSame(*pSource, *pTarget);
}

TEST_F(LightEmitModelMtlTest, Version2IsRefused)
{
    eLightEmitModelMtl source(nullptr);
    source.m_fEmissionFactor = 7.0f;
    FileBytes version2 = Write([&](cFile& file) { source.Write(file); });
    // Only the version word changes, so 7.0 is still in the file and a factor of 1.0 afterwards is
    // the target's own default.
    Store32(version2, kOuterVersionAt, 2);
    Owned<eLightEmitModelMtl> pTarget(NewMaterial());
    EXPECT_FALSE(Read(version2, *pTarget));
    EXPECT_EQ(pTarget->m_fEmissionFactor, 1.0f);
}

// A copy keeps the emission fields and owns its generator; a one-pass
// source is refused.
TEST_F(LightEmitModelMtlTest, CopyKeepsTheEmissionFields)
{
    // Made before the pool is measured, so that Filled() reuses it and its creation falls outside
    // the compared span.
    m_pTexture = Texture(1);
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    {
        Owned<eLightEmitModelMtl> pSource(Filled());
        Owned<eLightEmitModelMtl> pCopy(static_cast<eLightEmitModelMtl*>(pSource->Copy(&m_pool, nullptr)));
        ASSERT_NE(pCopy, nullptr);
        ExpectSame(*pSource, *pCopy);

        // This is the parent type, so a shared base is not enough to be accepted. Mode 1
        // surviving, where this source has 0, shows that the inherited part is left alone too.
        eOnePassModelMtl other(nullptr);
        pCopy->AssignCopy(&other);
        EXPECT_EQ(pCopy->m_fEmissionFactor, 2.5f) << "another class is refused";
        EXPECT_EQ(pCopy->m_nTexCoordMode, 1);
    }
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
}

// The emission fields change nothing that is drawn: the calls are the
// one-pass material's for the same one-pass fields.
TEST_F(LightEmitModelMtlTest, DrawsAsTheOnePassMaterial)
{
    ModelMtlTestTexture* pTexture = Texture(1);
    mOCS frame = mOCS::Identity();
    frame.SetHPR(15.0f, 25.0f, 35.0f);
    auto const run = [&](eOnePassModelMtl& material) {
        Restart();
        material.m_nModeFlags = 0x01;
        material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
        material.m_color = eColor(0xC0112233u);
        material.m_textures[0] = cHandleT<eTexture>(pTexture);
        material.m_nTexCoordMode = 2;
        eMaterial::Select(&material, &m_camera, nullptr);
        material.ApplyDynamic(Record(0.75f), frame, 0.5f, eModelMtl::DRAW_LOAD_TRANSFORM | eModelMtl::DRAW_LIT,
                              eColor(0xFFFFFFFFu));
        // Deselecting before Calls() is read puts whatever calls that step makes into both
        // recordings.
        eMaterial::Select(nullptr, nullptr, nullptr);
        return Calls();
    };
    eOnePassModelMtl onePass(nullptr);
    eLightEmitModelMtl lightEmit(nullptr);
    lightEmit.m_fEmissionFactor = 9.0f;
    lightEmit.m_emissionColor = eColor(0x12345678u);
    std::vector<Call> const expected = run(onePass);
    // Two empty recordings would compare equal, so the reference one must hold something.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(run(lightEmit), expected);
}

} // namespace
