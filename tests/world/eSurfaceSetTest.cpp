#include "world/eSurfaceSet.h"

#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr unsigned int kSurfaceGroup = 58;
constexpr unsigned int kSurfaceSetGroup = 60;

// The surface class is abstract; this one adds nothing, so its objects are
// stored under the surface's own class id (57).
class SetSurface : public eSurface {
public:
    SetSurface() : eSurface(nullptr) {}
    void AssignCopy(cBase const*) override {}
};

cGUID SurfaceGuid(uint32_t n) { return cGUID(0x53530000 + n, 0x5F); }

// A name's 28-byte block form: the text size, 20 text bytes, the length
// and the hash.
BigEndianBytes& NameBytes(BigEndianBytes& b, char const* pText)
{
    cName name;
    name.Set("%s", pText);
    b.U32(20);
    for (int i = 0; i < 20; ++i)
        b.U8(static_cast<uint8_t>(i < name.GetLength() ? pText[i] : 0));
    return b.U16(static_cast<uint16_t>(name.GetLength())).U16(name.GetHash());
}

// The reference record of a surface in a file that is not a pack: class 57,
// record version 1, the GUID, block size 0, the name, and embed 1 (the
// surface has a file of its own, so no record follows).
BigEndianBytes& SurfaceRecord(BigEndianBytes& b, uint32_t n, char const* pName)
{
    b.U16(57).U16(1).U32(SurfaceGuid(n).m_nFirst).U32(SurfaceGuid(n).m_nSecond).U32(0);
    return NameBytes(b, pName).U8(1);
}

// A set's file up to the count: header, the set's block (version nVersion,
// ending at nEnd), the object block of an unnamed object with no stored
// flags (it ends at 80).
BigEndianBytes SetFileStart(uint32_t nEnd, uint32_t nVersion)
{
    BigEndianBytes b;
    b.FileHeader().BlockBegin(nEnd, nVersion);
    b.BlockBegin(80, 2).BlockBegin(72, 1);
    NameBytes(b, "").BlockEnd();
    b.U16(0).Pad4().BlockEnd();
    return b;
}

class SurfaceSetTest : public testing::Test {
protected:
    void SetUp() override { m_pFactory.reset(TestFactory::Create(&m_pool, {kSurfaceGroup, kSurfaceSetGroup})); }
    void TearDown() override
    {
        m_pFactory->Clean(false);
        m_pFactory.reset();
    }

    // A surface registered in the factory's surface group under SurfaceGuid(n).
    SetSurface* Surface(uint32_t n, char const* pName = "")
    {
        auto* pSurface = new (&m_pool) SetSurface();
        cName name;
        name.Set("%s", pName);
        pSurface->SetName(name);
        EXPECT_TRUE(m_pFactory->Group(0)->AddObject(pSurface, SurfaceGuid(n), false, false));
        return pSurface;
    }

    // A set in the test's pool, where its handle records resolve.
    Owned<eSurfaceSet> NewSet()
    {
        return Owned<eSurfaceSet>(static_cast<eSurfaceSet*>(eSurfaceSet::New(&m_pool, nullptr)));
    }

    void Write(eSurfaceSet const& set, char const* pPath)
    {
        cFile file;
        ASSERT_TRUE(file.Create(pPath));
        set.Write(file);
        WriteMarkerBlock(file);
        file.Close(true);
    }

    // Reads the set; the marker block must follow whatever the outcome.
    bool Read(eSurfaceSet& set, char const* pPath)
    {
        cFile file;
        EXPECT_TRUE(file.Open(pPath));
        bool const bRead = set.Read(file, &m_pool);
        ExpectMarkerBlock(file);
        file.Close(false);
        return bRead;
    }

    // Stores bytes, then a marker block and the trailer.
    void Put(char const* pPath, BigEndianBytes bytes)
    {
        uint32_t const nAt = static_cast<uint32_t>(bytes.Size());
        m_disc.PutFile(pPath, bytes.BlockBegin(nAt + 12, kMarkerBlockVersion).BlockEnd().FileTrailer());
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"SurfaceSetTest", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
};

TEST_F(SurfaceSetTest, RegistersAndIsKeptByItsGroup)
{
    cType const* pType = eSurfaceSet::Type();
    EXPECT_EQ(pType->GetTypeId(), 59u);
    EXPECT_EQ(pType->GetParentType(), cObject::Type());
    EXPECT_STREQ(pType->GetDataDir(), "SurfaceSets");
    EXPECT_STREQ(pType->GetFileExt(), "ss");
    EXPECT_EQ(pType->GetFlags(), 5u);
    Owned<cBase> pSet(eSurfaceSet::GetNewFunc()(&m_pool, nullptr));
    ASSERT_NE(dcast<eSurfaceSet*>(pSet.get()), nullptr);
    EXPECT_EQ(static_cast<eSurfaceSet*>(pSet.get())->m_surfaces.GetSize(), 0);
    eSurfaceSetGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 60u);
    EXPECT_EQ(group.GetManagedType(), pType);
    EXPECT_STREQ(group.GetDataDirectory(), "SurfaceSets");
    EXPECT_STREQ(group.GetFileExtension(), "ss");
    EXPECT_TRUE(group.IsManagedTypeExternal());
}

// Three entries, the middle one empty: the count after the object block,
// then each record unaligned (45 bytes for a surface, FF FF FF FF for
// none), padding, the end marker. The writer makes exactly these bytes and
// the reader takes them back to the same surfaces.
TEST_F(SurfaceSetTest, BlockBytesOfASmallSet)
{
    SetSurface* pRock = Surface(1, "rock");
    SetSurface* pMud = Surface(2, "mud");
    // 84: count; 88: 45 + 4 + 45 record bytes to 182; padding to 184.
    BigEndianBytes expected = SetFileStart(184, 1);
    expected.U32(3);
    SurfaceRecord(expected, 1, "rock").U32(0xFFFFFFFF);
    SurfaceRecord(expected, 2, "mud").Pad4().BlockEnd();
    ASSERT_EQ(expected.Size(), 188u);

    eSurfaceSet set(nullptr);
    set.m_surfaces.SetSize(3, cHandleT<eSurface>());
    set.m_surfaces[0] = cHandleT<eSurface>(pRock);
    set.m_surfaces[2] = cHandleT<eSurface>(pMud);
    Write(set, "a.ss");
    std::vector<uint8_t> const written = m_disc.GetFile("a.ss");
    ASSERT_GE(written.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(expected.Size())),
              expected.Get());

    Put("b.ss", expected);
    Owned<eSurfaceSet> pRead = NewSet();
    ASSERT_TRUE(Read(*pRead, "b.ss"));
    ASSERT_EQ(pRead->m_surfaces.GetSize(), 3);
    EXPECT_EQ(pRead->m_surfaces[0].Get(), pRock);
    EXPECT_EQ(pRead->m_surfaces[1].m_nHandle, 0u);
    EXPECT_EQ(pRead->m_surfaces[2].Get(), pMud);
}

// What the writer writes reads back as the same list, whatever the list
// held before, and writes the same bytes again; an empty set is a zero
// count.
TEST_F(SurfaceSetTest, RoundTrip)
{
    SetSurface* a = Surface(1, "a");
    SetSurface* b = Surface(2, "b");
    std::vector<SetSurface*> const lists[] = {{}, {a}, {b, a, b}};
    for (std::vector<SetSurface*> const& list : lists) {
        SCOPED_TRACE(list.size());
        eSurfaceSet set(nullptr);
        set.m_surfaces.SetSize(static_cast<int>(list.size()), cHandleT<eSurface>());
        for (size_t i = 0; i < list.size(); ++i)
            set.m_surfaces[static_cast<int>(i)] = cHandleT<eSurface>(list[i]);
        Write(set, "a.ss");
        Owned<eSurfaceSet> pRead = NewSet();
        pRead->m_surfaces.SetSize(2, cHandleT<eSurface>(a));
        ASSERT_TRUE(Read(*pRead, "a.ss"));
        ASSERT_EQ(pRead->m_surfaces.GetSize(), static_cast<int>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(pRead->m_surfaces[static_cast<int>(i)].Get(), list[i]);
        Write(*pRead, "b.ss");
        EXPECT_EQ(m_disc.GetFile("b.ss"), m_disc.GetFile("a.ss"));
    }
    Put("c.ss", SetFileStart(88, 1).U32(0).BlockEnd());
    std::vector<uint8_t> const empty = m_disc.GetFile("c.ss");
    Write(eSurfaceSet(nullptr), "d.ss");
    EXPECT_EQ(m_disc.GetFile("d.ss"), empty);
}

// Another version, a refused object block, a count the block cannot hold or
// a handle record of a class id past the registry's fail the read, with the
// file at the block's end.
TEST_F(SurfaceSetTest, DamagedBlocksFailAtTheBlockEnd)
{
    Surface(1, "rock");
    struct Case {
        char const* pWhat;
        BigEndianBytes bytes;
    };
    std::vector<Case> cases;
    for (uint32_t nVersion : {0u, 2u}) {
        BigEndianBytes b = SetFileStart(88, nVersion);
        cases.push_back({nVersion == 0 ? "version 0" : "version 2", b.U32(0).BlockEnd()});
    }
    {
        // A good set but for its count: one record where the count says two.
        BigEndianBytes b = SetFileStart(136, 1);
        b.U32(2);
        SurfaceRecord(b, 1, "rock").Pad4().BlockEnd();
        cases.push_back({"count past the records", b});
    }
    cases.push_back({"negative count", SetFileStart(88, 1).U32(0xFFFFFFFF).BlockEnd()});
    cases.push_back({"count past the block", SetFileStart(88, 1).U32(0x40000000).BlockEnd()});
    {
        BigEndianBytes b;
        b.FileHeader().BlockBegin(40, 1).BlockBegin(32, 3).BlockEnd().U32(0).BlockEnd();
        cases.push_back({"object block version 3", b});
    }
    {
        // Class id 1024, then what would be the rest of a record.
        BigEndianBytes b = SetFileStart(136, 1);
        b.U32(1).U16(1024).U16(1).U32(SurfaceGuid(1).m_nFirst).U32(SurfaceGuid(1).m_nSecond).U32(0);
        NameBytes(b, "rock").U8(1).Pad4().BlockEnd();
        cases.push_back({"class id past the registry", b});
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Put("bad.ss", c.bytes);
        Owned<eSurfaceSet> pSet = NewSet();
        EXPECT_FALSE(Read(*pSet, "bad.ss"));
    }
}

// The object part and the handle values; the copy's list is its own, and a
// source of another class changes nothing.
TEST_F(SurfaceSetTest, CopyHoldsTheSameHandles)
{
    SetSurface* a = Surface(1);
    SetSurface* b = Surface(2);
    eSurfaceSet source(nullptr);
    cName name;
    name.Set("gravel");
    source.SetName(name);
    source.m_surfaces.SetSize(3, cHandleT<eSurface>(a));
    source.m_surfaces[1].m_nHandle = 0x00FF0033;
    source.m_surfaces[2] = cHandleT<eSurface>(b);
    Owned<eSurfaceSet> pCopy = NewSet();
    pCopy->m_surfaces.SetSize(5, cHandleT<eSurface>(b));
    pCopy->AssignCopy(&source);
    EXPECT_STREQ(pCopy->GetName(), "gravel");
    ASSERT_EQ(pCopy->m_surfaces.GetSize(), 3);
    EXPECT_EQ(pCopy->m_surfaces[0].Get(), a);
    EXPECT_EQ(pCopy->m_surfaces[1].m_nHandle, 0x00FF0033u) << "copied, not resolved";
    EXPECT_EQ(pCopy->m_surfaces[2].Get(), b);
    source.m_surfaces[0] = cHandleT<eSurface>(b);
    EXPECT_EQ(pCopy->m_surfaces[0].Get(), a);
    pCopy->AssignCopy(a);
    EXPECT_EQ(pCopy->m_surfaces.GetSize(), 3);
}

// The set itself, then its surfaces in list order. A stale handle, the null
// handle and the handle of an object that is not a surface are skipped; a
// surface met again is reported again but entered once (it carries the
// walk's mark after the first time).
TEST_F(SurfaceSetTest, WalksItsSurfacesInOrder)
{
    constexpr unsigned int kMark = 0x0400;
    SetSurface* a = Surface(1);
    SetSurface* b = Surface(2);
    SetSurface* c = Surface(3);
    c->SetFlags(static_cast<uint16_t>(c->GetFlags() | kMark));
    eSurfaceSet* pOther =
        static_cast<eSurfaceSet*>(m_pFactory->CreateObject(eSurfaceSet::Type(), cGUID(0x77, 1), false, 0, true));
    ASSERT_NE(pOther, nullptr);
    eSurfaceSet set(nullptr);
    set.m_surfaces.SetSize(7, cHandleT<eSurface>());
    set.m_surfaces[0] = cHandleT<eSurface>(b);
    set.m_surfaces[1].m_nHandle = 0x00FF0033;
    set.m_surfaces[2] = cHandleT<eSurface>(a);
    set.m_surfaces[3].m_nHandle = pOther->GetHandle();
    set.m_surfaces[5] = cHandleT<eSurface>(b);
    set.m_surfaces[6] = cHandleT<eSurface>(c);
    std::vector<std::pair<cBase*, cBase*>> visits;
    set.VisitReferences(
        kMark, nullptr,
        [](cBase* pFrom, cBase* pTo, void* p) {
            static_cast<std::vector<std::pair<cBase*, cBase*>>*>(p)->emplace_back(pFrom, pTo);
        },
        &visits, 0);
    std::vector<std::pair<cBase*, cBase*>> const expected{{nullptr, &set}, {&set, b}, {&set, a}, {&set, b}, {&set, c}};
    EXPECT_EQ(visits, expected);
    EXPECT_NE(a->GetFlags() & kMark, 0);
    EXPECT_NE(b->GetFlags() & kMark, 0);
    EXPECT_EQ(pOther->GetFlags() & kMark, 0) << "not reached through a surface handle";
}

} // namespace
