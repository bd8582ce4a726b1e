#include "models/eSkin.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eMaterialSet.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eSurfaceSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kMaterialSetGroup = 40;
constexpr unsigned int kSkinGroup = 70;
constexpr unsigned int kSurfaceSetGroup = 60;

class SkinTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pFactory.reset(TestFactory::Create(&m_pool, {kMaterialSetGroup, kSkinGroup, kSurfaceSetGroup}));
    }
    void TearDown() override
    {
        m_pFactory->Clean(false);
        m_pFactory.reset();
    }

    // A registered material set of the factory, standing for any set.
    eModelMtlSet* Set(uint32_t nId)
    {
        return static_cast<eModelMtlSet*>(
            m_pFactory->CreateObject(eModelMtlSet::Type(), cGUID(0x6D730000 + nId, 3), false, 0, true));
    }

    // A skin block spelled out field by field: version, object block, the
    // material-set count and records, the surface-set count and records;
    // then a marker block.
    void Put(unsigned int nVersion, int nMaterialCount, std::vector<cObject const*> const& materials, int nSurfaceCount,
             std::vector<cObject const*> const& surfaces)
    {
        PutBlock(nVersion, [&](cFile& file, cWriteBlock& block) {
            eSkin(nullptr).cObject::Write(file);
            block.Write(nMaterialCount);
            for (cObject const* p : materials)
                cHandle(p).Write(block);
            block.Write(nSurfaceCount);
            for (cObject const* p : surfaces)
                cHandle(p).Write(block);
        });
    }
    // A block of nVersion holding what inside writes, then a marker block.
    void PutBlock(unsigned int nVersion, std::function<void(cFile&, cWriteBlock&)> const& inside)
    {
        cFile file;
        ASSERT_TRUE(file.Create("a.skn"));
        {
            cWriteBlock block(file, nVersion);
            inside(file, block);
            block.End();
        }
        WriteMarkerBlock(file);
        file.Close(true);
    }
    void Put(std::vector<cObject const*> const& materials, std::vector<cObject const*> const& surfaces)
    {
        Put(1, static_cast<int>(materials.size()), materials, static_cast<int>(surfaces.size()), surfaces);
    }

    // Reads the skin; the marker block must follow whatever the outcome.
    bool Read(eSkin& skin, char const* pPath = "a.skn")
    {
        cFile file;
        EXPECT_TRUE(file.Open(pPath));
        bool const bRead = skin.Read(file, &m_pool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    void Write(eSkin const& skin, char const* pPath)
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        skin.Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"SkinTest", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
};

TEST_F(SkinTest, RegistersAndIsKeptByItsGroup)
{
    EXPECT_EQ(eSkin::Type()->GetTypeId(), 69u);
    EXPECT_EQ(eSkin::Type()->GetParentType(), cObject::Type());
    EXPECT_STREQ(eSkin::Type()->GetDataDir(), "Skins");
    EXPECT_STREQ(eSkin::Type()->GetFileExt(), "skn");
    EXPECT_EQ(eSkin::Type()->GetFlags(), 5u);
    Owned<cBase> pSkin(eSkin::GetNewFunc()(&m_pool, nullptr));
    ASSERT_NE(dcast<eSkin*>(pSkin.get()), nullptr);
    EXPECT_EQ(static_cast<eSkin*>(pSkin.get())->m_materialSets.GetSize(), 0);
    EXPECT_EQ(static_cast<eSkin*>(pSkin.get())->m_surfaceSets.GetSize(), 0);
    eSkinGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 70u);
    EXPECT_EQ(group.GetManagedType(), eSkin::Type());
    EXPECT_STREQ(group.GetDataDirectory(), "Skins");
    EXPECT_STREQ(group.GetFileExtension(), "skn");
    EXPECT_TRUE(group.IsManagedTypeExternal());
}

// The lists read from the spelled-out block, and the writer makes the very
// same bytes; a skin with no sets is two zero counts.
TEST_F(SkinTest, ReadsTheBlockAndWritesTheSameBytes)
{
    eModelMtlSet* a = Set(1);
    eModelMtlSet* b = Set(2);
    eModelMtlSet* s = Set(3);
    using List = std::vector<cObject const*>;
    for (auto const& [materials, surfaces] : {std::pair<List, List>{{}, {}}, {{a, nullptr, b}, {s}}, {{}, {s, a}}}) {
        SCOPED_TRACE(materials.size() * 10 + surfaces.size());
        Put(materials, surfaces);
        Owned<eSkin> pSkin(static_cast<eSkin*>(eSkin::New(&m_pool, nullptr)));
        ASSERT_TRUE(Read(*pSkin));
        ASSERT_EQ(pSkin->m_materialSets.GetSize(), static_cast<int>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            EXPECT_EQ(pSkin->m_materialSets[static_cast<int>(i)].Get(), materials[i]);
        ASSERT_EQ(pSkin->m_surfaceSets.GetSize(), static_cast<int>(surfaces.size()));
        for (size_t i = 0; i < surfaces.size(); ++i)
            EXPECT_EQ(pSkin->m_surfaceSets[static_cast<int>(i)].cHandle::Get(), surfaces[i]);
        Write(*pSkin, "b.skn");
        EXPECT_EQ(m_disc.GetFile("b.skn"), m_disc.GetFile("a.skn"));
    }
    // Two zero counts after the object block: the block's last eight bytes
    // before its end marker.
    Put({}, {});
    std::vector<uint8_t> const bytes = m_disc.GetFile("a.skn");
    Write(eSkin(nullptr), "b.skn");
    EXPECT_EQ(m_disc.GetFile("b.skn"), bytes);
}

// A list takes its stored size, whatever it held before.
TEST_F(SkinTest, ReadResizesEachListToItsCount)
{
    eModelMtlSet* a = Set(1);
    Put({a}, {});
    // Handles resolve in the pool that owns the skin's arrays.
    Owned<eSkin> pSkin(static_cast<eSkin*>(eSkin::New(&m_pool, nullptr)));
    eSkin& skin = *pSkin;
    skin.m_materialSets.SetSize(3, cHandleT<eMaterialSet>(a));
    skin.m_surfaceSets.SetSize(2, cHandleT<eSurfaceSet>());
    ASSERT_TRUE(Read(skin));
    ASSERT_EQ(skin.m_materialSets.GetSize(), 1);
    EXPECT_EQ(skin.m_materialSets[0].Get(), a);
    EXPECT_EQ(skin.m_surfaceSets.GetSize(), 0);
}

// Another version, or a count the block cannot hold, fails the read at the
// block's end.
TEST_F(SkinTest, DamagedBlocksFailAtTheBlockEnd)
{
    struct Case {
        char const* pWhat;
        unsigned int nVersion;
        int nMaterialCount, nSurfaceCount;
    } const cases[] = {
        {"version 2", 2, 0, 0},
        {"version 0", 0, 0, 0},
        {"negative material count", 1, -1, 0},
        {"material count past the block", 1, 1000000, 0},
        {"negative surface count", 1, 0, -5},
        {"surface count past the block", 1, 0, 0x40000000},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Put(c.nVersion, c.nMaterialCount, {}, c.nSurfaceCount, {});
        eSkin skin(nullptr);
        EXPECT_FALSE(Read(skin));
    }
}

// The object block refused (version 3), and a handle record of a type id
// past the registry's (damage), fail the skin at its end as well.
TEST_F(SkinTest, ARefusedObjectBlockOrRecordFailsTheSkin)
{
    PutBlock(1, [](cFile& file, cWriteBlock& block) {
        {
            cWriteBlock object(file, 3);
            object.End();
        }
        block.Write(0);
        block.Write(0);
    });
    eSkin first(nullptr);
    EXPECT_FALSE(Read(first));

    PutBlock(1, [](cFile& file, cWriteBlock& block) {
        eSkin(nullptr).cObject::Write(file);
        block.Write(1);
        block.Write(static_cast<short>(1024)); // type id
        block.Write(static_cast<unsigned short>(1));
        block.Write(0x12345678u);
        block.Write(0x9ABCDEF0u);
        block.Write(0u); // block size
        for (int i = 0; i < 28; ++i)
            block.Write(static_cast<unsigned char>(0));
        block.Write(static_cast<unsigned char>(0)); // embed
        block.Write(0);
    });
    Owned<eSkin> pSecond(static_cast<eSkin*>(eSkin::New(&m_pool, nullptr)));
    EXPECT_FALSE(Read(*pSecond));
}

TEST_F(SkinTest, CopyHoldsTheSameHandles)
{
    eModelMtlSet* a = Set(1);
    eModelMtlSet* b = Set(2);
    eSkin source(nullptr);
    source.m_materialSets.SetSize(2, cHandleT<eMaterialSet>(a));
    source.m_materialSets[1] = cHandleT<eMaterialSet>(b);
    source.m_surfaceSets.SetSize(1, cHandleT<eSurfaceSet>());
    source.m_surfaceSets[0].m_nHandle = b->GetHandle();
    Owned<eSkin> pCopy(static_cast<eSkin*>(eSkin::New(&m_pool, nullptr)));
    pCopy->m_surfaceSets.SetSize(4, cHandleT<eSurfaceSet>());
    pCopy->AssignCopy(&source);
    ASSERT_EQ(pCopy->m_materialSets.GetSize(), 2);
    EXPECT_EQ(pCopy->m_materialSets[0].Get(), a);
    EXPECT_EQ(pCopy->m_materialSets[1].Get(), b);
    ASSERT_EQ(pCopy->m_surfaceSets.GetSize(), 1);
    EXPECT_EQ(pCopy->m_surfaceSets[0].m_nHandle, b->GetHandle());
    // The copy's arrays are its own.
    source.m_materialSets[0] = cHandleT<eMaterialSet>();
    EXPECT_EQ(pCopy->m_materialSets[0].Get(), a);
    // A source of another class changes nothing.
    pCopy->AssignCopy(a);
    EXPECT_EQ(pCopy->m_materialSets.GetSize(), 2);
}

// Material sets, then surface sets, each in list order; handles that do not
// resolve, or resolve to an object of another class, are skipped. Sets
// already marked with the walk's bits are reported; the object part reports
// the skin itself first.
TEST_F(SkinTest, WalksMaterialSetsThenSurfaceSets)
{
    constexpr uint16_t kMark = 0x0200;
    eModelMtlSet* a = Set(1);
    eModelMtlSet* b = Set(2);
    auto* s =
        static_cast<eSurfaceSet*>(m_pFactory->CreateObject(eSurfaceSet::Type(), cGUID(0x73730000, 3), false, 0, true));
    ASSERT_NE(s, nullptr);
    for (cObject* p : std::initializer_list<cObject*>{a, b, s})
        p->SetFlags(static_cast<uint16_t>(p->GetFlags() | kMark));
    eSkin skin(nullptr);
    skin.m_materialSets.SetSize(3, cHandleT<eMaterialSet>(b));
    skin.m_materialSets[1].m_nHandle = 0x00FF0033;
    skin.m_materialSets[2] = cHandleT<eMaterialSet>(a);
    skin.m_surfaceSets.SetSize(3, cHandleT<eSurfaceSet>());
    skin.m_surfaceSets[0] = cHandleT<eSurfaceSet>(s);
    // A material set where a surface set belongs.
    skin.m_surfaceSets[2].m_nHandle = a->GetHandle();
    std::vector<std::pair<cBase*, cBase*>> visits;
    skin.VisitReferences(
        kMark, nullptr,
        [](cBase* pFrom, cBase* pTo, void* p) {
            static_cast<std::vector<std::pair<cBase*, cBase*>>*>(p)->emplace_back(pFrom, pTo);
        },
        &visits, 0);
    std::vector<std::pair<cBase*, cBase*>> const expected{{nullptr, &skin}, {&skin, b}, {&skin, a}, {&skin, s}};
    EXPECT_EQ(visits, expected);
}

} // namespace
