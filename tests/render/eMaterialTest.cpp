/*
 * Checks how materials are selected, how material sets and geometry material blocks are read, and
 * how override materials and faded alpha are worked out. Test materials and draw-time textures
 * append to one shared render log, and Calls() turns it into kind and object pairs, so a test can
 * compare both the order of events and who caused them. Selection state lives in statics of
 * eMaterial, which the fixture clears around each test. The file cases write blocks by hand to
 * reach versions and counts that a normal write would not give.
 */
#include "render/eMaterial.h"

#include "core/cFile.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "render/eCameraBins.h"
#include "render/eGeomMtl.h"
#include "render/eMaterialGroup.h"
#include "render/eMaterialSet.h"
#include "render/eVirtualTexture.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/TestObjects.h"
#include "tests/platform/VideoFixture.h"
#include "tests/render/RenderTestObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned int kMaterialGroup = 17;
constexpr unsigned int kMaterialSetGroup = 40;

// A draw-time texture that logs when it is applied.
class TestVirtualTexture : public eVirtualTexture {
public:
    explicit TestVirtualTexture(cBase* pOwner) : eVirtualTexture(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Apply(int, eCamera const*, eWorld const*) const override
    {
        RenderLog().push_back({RenderLogEntry::DRAW, this});
    }
};

class MaterialTest : public StateCacheTest {
protected:
    void SetUp() override
    {
        StateCacheTest::SetUp();
        RenderLog().clear();
        // These statics outlive a test. A pointer left by an earlier one could equal a new
        // material's address and make its first Select() look like a repeat.
        eMaterial::s_pLastMaterial = nullptr;
        eMaterial::s_pLastVirtualTextureCamera = nullptr;
        m_pFactory.reset(TestFactory::Create(&m_pool, {kMaterialGroup, kMaterialSetGroup}));
    }
    void TearDown() override
    {
        // Cleared before the factory cleans up, since the last selected material may be one of its
        // objects.
        eMaterial::s_pLastMaterial = nullptr;
        m_pFactory->Clean(false);
        m_pFactory.reset();
        StateCacheTest::TearDown();
    }
    TestGeomMtl* Material(uint32_t nId)
    {
        return static_cast<TestGeomMtl*>(
            m_pFactory->CreateObject(TestGeomMtl::Type(), cGUID(0x6D610000 + nId, 3), false, 0, true));
    }
    std::vector<std::pair<int, void const*>> Calls() const
    {
        std::vector<std::pair<int, void const*>> calls;
        for (RenderLogEntry const& e : RenderLog())
            calls.emplace_back(e.m_kind, e.m_pWho);
        return calls;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"MaterialTest", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eCamera m_camera;
};

using CallList = std::vector<std::pair<int, void const*>>;
constexpr int kApply = RenderLogEntry::APPLY, kUnapply = RenderLogEntry::UNAPPLY, kTexture = RenderLogEntry::DRAW;

TEST_F(MaterialTest, SelectAppliesOnChangeOnly)
{
    TestGeomMtl* a = Material(1);
    TestGeomMtl* b = Material(2);
    // Selecting a twice logs one apply. Going to b logs the unapply of a first, then the apply of
    // b. The first Flip() unapplies b and forgets it, the second finds nothing selected and logs
    // nothing, and so b is applied afresh by the last Select().
    eMaterial::Select(a, &m_camera, nullptr);
    eMaterial::Select(a, &m_camera, nullptr);
    EXPECT_EQ(Calls(), (CallList{{kApply, a}}));
    eMaterial::Select(b, &m_camera, nullptr);
    EXPECT_EQ(Calls(), (CallList{{kApply, a}, {kUnapply, a}, {kApply, b}}));
    EXPECT_EQ(eMaterial::s_pLastMaterial, b);
    eMaterial::Flip();
    EXPECT_EQ(eMaterial::s_pLastMaterial, nullptr);
    eMaterial::Flip();
    eMaterial::Select(b, &m_camera, nullptr);
    EXPECT_EQ(Calls(), (CallList{{kApply, a}, {kUnapply, a}, {kApply, b}, {kUnapply, b}, {kApply, b}}));
}

TEST_F(MaterialTest, DrawTimeTexturesRenderBeforeApply)
{
    TestGeomMtl* pMaterial = Material(1);
    TestVirtualTexture* pVirtual = new (&m_pool) TestVirtualTexture(nullptr);
    pVirtual->SetGUID(cGUID(0x76740001, 3));
    ASSERT_TRUE(cManager::Add(pVirtual));
    Owned<TestVirtualTexture> owned(pVirtual);
    pMaterial->m_textures[1] = cHandleT<eTexture>(pVirtual);
    // No object in this test has this handle. The slot must be passed over without a log entry,
    // while the real draw-time texture in slot 1 is still found.
    pMaterial->m_textures[2].m_nHandle = 0x7777;
    // The cast only supplies a non-null value that must not be used as a geometry. Rendering a
    // draw-time texture has to reset the pointer to null, which is checked below.
    eCameraBins::s_pLastDrawnGeom = reinterpret_cast<eGeom const*>(pMaterial);
    eMaterial::Select(pMaterial, &m_camera, nullptr);
    EXPECT_EQ(Calls(), (CallList{{kTexture, pVirtual}, {kApply, pMaterial}}));
    EXPECT_EQ(eMaterial::s_pLastVirtualTextureCamera, &m_camera);
    EXPECT_EQ(eCameraBins::s_pLastDrawnGeom, nullptr);
    // The texture stages are reset afterwards.
    EXPECT_EQ(eVideoPlatform::s_rstate.pTextures[0], nullptr);
}

TEST_F(MaterialTest, ApplyVirtualChangesNothingForOrdinaryTextures)
{
    TestGeomMtl* pMaterial = Material(1);
    // The same marker as in the test above, but here it has to survive: without a draw-time
    // texture neither the last drawn geometry nor the last camera may be touched.
    eCameraBins::s_pLastDrawnGeom = reinterpret_cast<eGeom const*>(pMaterial);
    pMaterial->ApplyVirtual(&m_camera, nullptr);
    EXPECT_TRUE(RenderLog().empty());
    EXPECT_EQ(eMaterial::s_pLastVirtualTextureCamera, nullptr);
    EXPECT_NE(eCameraBins::s_pLastDrawnGeom, nullptr);
}

TEST_F(MaterialTest, SetsRoundTripTheirHandles)
{
    TestGeomMtl* a = Material(1);
    TestGeomMtl* b = Material(2);
    // The lists cover no entries, one entry, and a null slot together with a repeated material, so
    // position and duplicates must both be kept.
    for (std::vector<eMaterial const*> const& list : {std::vector<eMaterial const*>{}, {a}, {b, nullptr, a, b}}) {
        SCOPED_TRACE(list.size());
        auto* pSet = static_cast<eModelMtlSet*>(
            m_pFactory->CreateObject(eModelMtlSet::Type(), cGUID(0x6D730001, 3), false, 0, true));
        pSet->m_materials.SetSize(static_cast<int>(list.size()), cHandleT<eMaterial>());
        for (size_t i = 0; i < list.size(); ++i)
            pSet->m_materials[static_cast<int>(i)] = cHandleT<eMaterial>(list[i]);
        {
            cFile file;
            ASSERT_TRUE(file.Create("set.ms"));
            pSet->Write(file);
            file.Close(true);
        }
        // Handles resolve in the pool that owns the set's array.
        Owned<eModelMtlSet> pCopy(new (&m_pool) eModelMtlSet(nullptr));
        eModelMtlSet& copy = *pCopy;
        // Starts longer than every list written here, so Read() has to shrink the array to 0, 1 or
        // 4 entries and not just fill the front of it.
        copy.m_materials.SetSize(7, cHandleT<eMaterial>());
        cFile file;
        ASSERT_TRUE(file.Open("set.ms"));
        EXPECT_TRUE(copy.Read(file, &m_pool));
        file.Close(false);
        ASSERT_EQ(copy.m_materials.GetSize(), static_cast<int>(list.size()));
        if (list.empty()) {
            EXPECT_EQ(copy.m_materials.GetData(), nullptr) << "no storage for an empty set";
        }
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(copy.m_materials[static_cast<int>(i)].Get(), list[i]);
        // The next pass creates its set under the same GUID, so this one must be gone by then.
        delete pSet;
    }
}

// Stored counts are outside input: one the block cannot hold fails the set
// and leaves its list as it was; so does a block of another version.
TEST_F(MaterialTest, BadSetBlocksLeaveTheListAsItWas)
{
    // The counts are too large for the block, negative, and one that wraps: 0x40000000 handles of
    // 4 bytes are 0x100000000 bytes, which is 0 in 32 bits and would slip past a plain size check.
    // The last case has a harmless count, so only its version can fail it.
    struct Case {
        unsigned int nVersion;
        int nCount;
    } const cases[] = {{1, 1000000}, {1, -1}, {1, 0x40000000}, {2, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nCount);
        {
            cFile file;
            ASSERT_TRUE(file.Create("bad.ms"));
            cWriteBlock block(file, c.nVersion);
            // Writes just the cObject part, so the block begins as a set's does and the reader
            // gets as far as the count. No handles follow the count.
            eModelMtlSet(nullptr).cObject::Write(file);
            block.Write(c.nCount);
            block.End();
            // A second block marks the place where reading must resume. Finding its version 9
            // later proves that the failed read still moved to the end of the bad block.
            cWriteBlock after(file, 9);
            after.End();
            file.Close(true);
        }
        eModelMtlSet set(nullptr);
        set.m_materials.SetSize(2, cHandleT<eMaterial>());
        set.m_materials[1].m_nHandle = 0x1234;
        cFile file;
        ASSERT_TRUE(file.Open("bad.ms"));
        EXPECT_FALSE(set.eMaterialSet::Read(file, &m_pool));
        EXPECT_EQ(set.m_materials.GetSize(), 2);
        EXPECT_EQ(set.m_materials[1].m_nHandle, 0x1234u);
        {
            cReadBlock after(file, 9, true);
            EXPECT_EQ(after.GetVersion(), 9u) << "the file reads on after the set";
        }
        file.Close(false);
    }
}

// The geometry material block of version 6 has no cull byte; a bad list
// count fails it.
TEST_F(MaterialTest, GeometryMaterialBlocks)
{
    // The target starts with cull mode 1 and the file's cull byte is 0. Version 7 therefore ends
    // at 0 and version 6 keeps 1. The bad count comes after the cull byte, so that read fails with
    // 0 already stored, while version 5 is refused before any change to it.
    struct Case {
        unsigned int nVersion;
        int nOverrides;
        bool bRead;
        uint8_t nCull;
    } const cases[] = {{7, 0, true, 0}, {6, 0, true, 1}, {7, 99999, false, 0}, {5, 0, false, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nVersion * 100000 + c.nOverrides);
        {
            cFile file;
            ASSERT_TRUE(file.Create("m.mtl"));
            TestGeomMtl source(nullptr);
            source.m_nBlendMode = 2;
            cWriteBlock block(file, c.nVersion);
            source.eMaterial::Write(file);
            // Field order is draw layer, mode flags, bin mask, the cull byte in version 7 only,
            // then two list counts. The values differ from each other so that a shifted read shows
            // up.
            block.Write('\x05');
            block.Write(static_cast<unsigned char>(0x21));
            block.Write(static_cast<unsigned char>(0x10));
            if (c.nVersion == 7)
                block.Write(static_cast<unsigned char>(0));
            block.Write(c.nOverrides);
            block.Write(0);
            block.End();
            file.Close(true);
        }
        TestGeomMtl material(nullptr);
        material.m_nCullMode = 1;
        cFile file;
        ASSERT_TRUE(file.Open("m.mtl"));
        EXPECT_EQ(material.Read(file, &m_pool), c.bRead);
        file.Close(false);
        EXPECT_EQ(material.m_nCullMode, c.nCull);
        if (c.bRead) {
            EXPECT_EQ(material.m_nDrawLayer, 5);
            EXPECT_EQ(material.m_nModeFlags, 0x21);
            EXPECT_EQ(material.m_nBinMask, 0x10);
            EXPECT_EQ(material.m_nBlendMode, 2);
        }
    }
}

TEST_F(MaterialTest, OverrideMaterials)
{
    TestGeomMtl* pMaterial = Material(1);
    TestGeomMtl* pOverride = Material(2);
    TestGeomMtl* pForced = Material(3);
    pMaterial->m_overrideMaterials.SetSize(3, cHandleT<eMaterial>());
    pMaterial->m_overrideMaterials[1] = cHandleT<eMaterial>(pOverride);
    // A handle that nothing here was given, to stand for an override that cannot be resolved.
    pMaterial->m_overrideMaterials[2].m_nHandle = 0x00FF0033;
    // Index 1 finds the override unless a forced material is passed, which gives null. The other
    // rows also give null: a negative index, the empty slot 0, the unresolved slot 2, and 3, which
    // is one past the end.
    struct Case {
        int nIndex;
        eGeomMtl const* pForced;
        eGeomMtl const* pExpect;
    } const cases[] = {{1, nullptr, pOverride}, {1, pForced, nullptr}, {-1, nullptr, nullptr},
                       {0, nullptr, nullptr},   {2, nullptr, nullptr}, {3, nullptr, nullptr}};
    for (Case const& c : cases)
        EXPECT_EQ(eGeomMtl::GetOverrideMaterial(TestGeomMtl::Type(), c.nIndex, pMaterial, c.pForced), c.pExpect)
            << c.nIndex;
}

TEST(GeomMtlSetup, AlphaWithOpacity)
{
    // The result is cut, not rounded: 255 at half opacity is 127.5 and gives 127. Products outside
    // the range are clamped, so opacity 3 gives 255 and opacity -1 gives 0.
    struct Case {
        uint8_t nAlpha;
        float fOpacity;
        uint8_t nExpect;
    } const cases[] = {{255, 1.0f, 255}, {255, 0.5f, 127}, {128, 0.5f, 64},
                       {200, 0.0f, 0},   {255, 3.0f, 255}, {255, -1.0f, 0}};
    for (Case const& c : cases) {
        // The using-declaration makes the inherited function public in Probe, so it can be called
        // here without an object.
        struct Probe : TestGeomMtl {
            using eGeomMtl::ModulatedAlpha;
        };
        // The product before clamping and cutting, computed only for the failure message.
        float const f = 255.0f * (static_cast<float>(c.nAlpha) / 255.0f) * c.fOpacity;
        EXPECT_EQ(Probe::ModulatedAlpha(c.nAlpha, c.fOpacity), c.nExpect) << f;
    }
}

TEST(MaterialTypes, Registration)
{
    EXPECT_STREQ(eMaterial::Type()->GetDataDir(), "Materials");
    EXPECT_STREQ(eGeomMtl::Type()->GetFileExt(), "mtl");
    EXPECT_STREQ(eModelMtlSet::Type()->GetDataDir(), "MaterialSets");
    // A set of model materials can be created by type, while its geometry counterpart below has no
    // creation function.
    EXPECT_NE(eModelMtlSet::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eGeomMtlSet::Type()->GetNewFunc(), nullptr);
    EXPECT_EQ(eMaterialXboxSettings::Type()->GetTypeId(), 486u);
    EXPECT_EQ(eMaterialGroup(nullptr).GetManagedType(), eMaterial::Type());
    EXPECT_EQ(eMaterialSetGroup(nullptr).GetManagedType(), eMaterialSet::Type());
}

} // namespace
