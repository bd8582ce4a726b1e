#include "world/eSurfaceProperty.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eLightGrid.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kTableGroup = 697;

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

cName Name(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

// The row lengths of a table's pair matrix.
std::vector<int> RowLengths(eSurfacePropertyTable const& table)
{
    std::vector<int> lengths;
    for (int i = 0; i < table.m_pairs.GetSize(); ++i)
        lengths.push_back(table.m_pairs[i].GetSize());
    return lengths;
}

void ExpectDefaultPair(eSurfacePropertyPair const& pair)
{
    EXPECT_EQ(pair.m_fRestitution, 0.3f);
    EXPECT_EQ(pair.m_fFriction, 0.5f);
    EXPECT_EQ(pair.m_fRollingFriction, 0.1f);
    EXPECT_EQ(pair.m_fMinContactRadius, 0.01f);
}

class SurfacePropertyTest : public testing::Test {
protected:
    void SetUp() override { m_pFactory.reset(TestFactory::Create(&m_pool, {kTableGroup})); }
    void TearDown() override
    {
        m_pFactory->Clean(false);
        m_pFactory.reset();
    }

    eSurfacePropertyTable* Table(uint32_t n)
    {
        return static_cast<eSurfacePropertyTable*>(
            m_pFactory->CreateObject(eSurfacePropertyTable::Type(), cGUID(n, 697), false, 0, true));
    }
    // A table of named properties, shaped by Reset.
    Owned<eSurfacePropertyTable> NewTable(std::vector<char const*> const& names)
    {
        Owned<eSurfacePropertyTable> pTable(
            static_cast<eSurfacePropertyTable*>(eSurfacePropertyTable::New(&m_pool, nullptr)));
        for (char const* pName : names)
            AddProperty(*pTable, pName);
        pTable->Reset(&m_pool, true);
        return pTable;
    }
    void AddProperty(eSurfacePropertyTable& table, char const* pName)
    {
        auto* pProperty = static_cast<eSurfaceProperty*>(eSurfaceProperty::New(&m_pool, nullptr));
        pProperty->SetName(Name(pName));
        ASSERT_TRUE(table.m_properties.Add(pProperty));
    }

    bool Read(cBase& object, char const* pPath) { return ReadMarkedFile(object, pPath, &m_pool); }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"SurfacePropertyTest", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
};

TEST_F(SurfacePropertyTest, Registrations)
{
    cType const* pProperty = eSurfaceProperty::Type();
    EXPECT_EQ(pProperty->GetTypeId(), 695u);
    EXPECT_EQ(pProperty->GetParentType(), cNamed::Type());
    EXPECT_NE(pProperty->GetNewFunc(), nullptr);
    cType const* pTable = eSurfacePropertyTable::Type();
    EXPECT_EQ(pTable->GetTypeId(), 696u);
    EXPECT_EQ(pTable->GetParentType(), cObject::Type());
    EXPECT_STREQ(pTable->GetDataDir(), "SurfaceProperties");
    EXPECT_STREQ(pTable->GetFileExt(), "spt");
    EXPECT_EQ(pTable->GetFlags(), 5u);
    eSurfacePropertyTableGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 697u);
    EXPECT_EQ(group.GetManagedType(), pTable);

    Owned<cBase> pNew(eSurfaceProperty::New(&m_pool, nullptr));
    auto const* pCreated = static_cast<eSurfaceProperty const*>(pNew.get());
    EXPECT_EQ(pCreated->GetNameRecord().GetLength(), 0);
    EXPECT_EQ(pCreated->GetNameRecord().GetHash(), 0);
    EXPECT_EQ(pCreated->m_nValue, 0u);
}

// Row i holds N - i pairs; the pair (a, b) is row min, entry max - min, in
// either order; an index at or past N finds no pair.
TEST_F(SurfacePropertyTest, ThePairMatrixAndItsLookup)
{
    auto pTable = NewTable({"Stone", "Ice", "Wood"});
    EXPECT_EQ(RowLengths(*pTable), (std::vector<int>{3, 2, 1}));
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3 - i; ++k)
            ExpectDefaultPair(pTable->m_pairs[i][k]);
    EXPECT_EQ(pTable->GetPair(2, 0), &pTable->m_pairs[0][2]);
    EXPECT_EQ(pTable->GetPair(0, 2), &pTable->m_pairs[0][2]);
    EXPECT_EQ(pTable->GetPair(1, 1), &pTable->m_pairs[1][0]);
    EXPECT_EQ(pTable->GetPair(2, 1), &pTable->m_pairs[1][1]);
    EXPECT_EQ(pTable->GetPair(2, 2), &pTable->m_pairs[2][0]);
    for (auto [a, b] : {std::pair{3u, 0u}, {0u, 3u}, {3u, 3u}, {0xFFFFu, 1u}, {0xFFFFFFFFu, 0xFFFFFFFFu}})
        EXPECT_EQ(pTable->GetPair(a, b), nullptr) << a << ", " << b;
    EXPECT_EQ(NewTable({})->GetPair(0, 0), nullptr);
}

// Adding a property and resetting keeps every pair and gives the new ones
// their defaults; removing one cuts the rows.
TEST_F(SurfacePropertyTest, ResetKeepsPairsAndAddsDefaults)
{
    auto pTable = NewTable({"Stone", "Ice", "Wood"});
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3 - i; ++k)
            pTable->m_pairs[i][k].m_fFriction = static_cast<float>(10 * i + k);
    AddProperty(*pTable, "Mud");
    pTable->Reset(&m_pool, true);
    EXPECT_EQ(RowLengths(*pTable), (std::vector<int>{4, 3, 2, 1}));
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3 - i; ++k)
            EXPECT_EQ(pTable->m_pairs[i][k].m_fFriction, static_cast<float>(10 * i + k));
    for (int i = 0; i < 4; ++i)
        ExpectDefaultPair(*pTable->GetPair(static_cast<unsigned int>(i), 3));

    pTable->m_properties.SetSize(2);
    pTable->Reset(&m_pool, true);
    EXPECT_EQ(RowLengths(*pTable), (std::vector<int>{2, 1}));
    EXPECT_EQ(pTable->GetPair(0, 1)->m_fFriction, 1.0f);
    EXPECT_EQ(pTable->GetPair(2, 0), nullptr);
}

// With as many rows as properties, rows of the wrong length are shaped
// too: short rows gain default pairs, long ones are cut.
TEST_F(SurfacePropertyTest, ResetShapesRowsOfAnyLength)
{
    auto pTable = NewTable({"Stone", "Ice", "Wood"});
    eSurfacePropertyPair marked;
    marked.m_fRestitution = 0.9f;
    pTable->m_pairs[0].SetSize(1, marked);
    pTable->m_pairs[1].SetSize(0, marked);
    pTable->m_pairs[1].SetSize(5, marked);
    pTable->m_pairs[2].SetSize(0, marked);
    pTable->Reset(&m_pool, true);
    EXPECT_EQ(RowLengths(*pTable), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(pTable->GetPair(0, 0)->m_fRestitution, 0.3f) << "row 0 kept its first pair";
    ExpectDefaultPair(*pTable->GetPair(0, 1));
    EXPECT_EQ(pTable->GetPair(1, 2)->m_fRestitution, 0.9f);
    ExpectDefaultPair(*pTable->GetPair(2, 2));
}

// A table in bytes: the object block, the properties as an object array
// (the class id, then each property's block), the rows.
TEST_F(SurfacePropertyTest, ATableInBytes)
{
    auto pTable = NewTable({"Ice"});
    pTable->m_properties[0]->m_nValue = 0xABCD;
    pTable->m_pairs[0][0] = {0.25f, 0.75f, 0.125f, 2.0f};
    WriteMarkedFile("t.spt", [&](cFile& file) { pTable->Write(file); });

    cName const ice = Name("Ice");
    BigEndianBytes expected;
    // Header 8; the table's block from 8; the object block from 20 to 80;
    // the property count at 84 and the class id at 88; the property's
    // block from 92 with its named block from 104 (end marker at 144), its
    // value, its end marker at 152; the rows from 156; the end marker at
    // 180.
    expected.FileHeader().BlockBegin(180, 2).BlockBegin(80, 2).BlockBegin(72, 1).U32(20);
    for (int i = 0; i < 24; ++i)
        expected.U8(0);
    expected.BlockEnd().U16(0).Pad4().BlockEnd();
    expected.U32(1).U32(695).BlockBegin(152, 1).BlockBegin(144, 1).U32(20).Bytes({'I', 'c', 'e'});
    for (int i = 3; i < 20; ++i)
        expected.U8(0);
    expected.U16(3).U16(ice.GetHash()).BlockEnd().U32(0xABCD).BlockEnd();
    expected.U32(1).U32(1).U32(Bits(0.25f)).U32(Bits(0.75f)).U32(Bits(0.125f)).U32(Bits(2.0f)).BlockEnd();
    std::vector<uint8_t> const bytes = m_disc.GetFile("t.spt");
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    auto pRead = NewTable({});
    ASSERT_TRUE(Read(*pRead, "t.spt"));
    ASSERT_EQ(pRead->m_properties.GetSize(), 1);
    EXPECT_STREQ(pRead->m_properties[0]->GetName(), "Ice");
    EXPECT_EQ(pRead->m_properties[0]->m_nValue, 0xABCDu);
    EXPECT_EQ(pRead->m_properties[0]->GetOwner(), pRead.get());
    EXPECT_EQ(pRead->GetPair(0, 0)->m_fMinContactRadius, 2.0f);
}

// Version 1 stores three values a pair (the fourth takes its default);
// the read ends with Reset, so stored rows of any shape match the
// properties afterwards. Other versions fail.
TEST_F(SurfacePropertyTest, VersionsAndStoredRows)
{
    eSurfacePropertyTable object(nullptr);
    eSurfaceProperty stone(nullptr), ice(nullptr);
    stone.SetName(Name("Stone"));
    ice.SetName(Name("Ice"));
    auto write = [&](unsigned int nVersion, std::vector<int> const& rows, int nValues) {
        WriteMarkedFile("v.spt", [&](cFile& file) {
            cWriteBlock block(file, nVersion);
            object.cObject::Write(file);
            block.Write(2);
            block.WriteBase(&stone);
            block.WriteBase(&ice);
            block.Write(static_cast<int>(rows.size()));
            for (size_t i = 0; i < rows.size(); ++i) {
                block.Write(rows[i]);
                for (int k = 0; k < rows[i]; ++k)
                    for (int v = 0; v < nValues; ++v)
                        block.Write(static_cast<float>(100 * i + 10 * k + v));
            }
            block.End();
        });
    };
    write(1, {2, 1}, 3);
    auto pTable = NewTable({});
    ASSERT_TRUE(Read(*pTable, "v.spt"));
    EXPECT_EQ(RowLengths(*pTable), (std::vector<int>{2, 1}));
    eSurfacePropertyPair const* pPair = pTable->GetPair(1, 0);
    ASSERT_NE(pPair, nullptr);
    EXPECT_EQ(pPair->m_fRestitution, 10.0f);
    EXPECT_EQ(pPair->m_fRollingFriction, 12.0f);
    EXPECT_EQ(pPair->m_fMinContactRadius, 0.01f);
    EXPECT_EQ(pTable->GetPair(1, 1)->m_fFriction, 101.0f);

    // Rows of the wrong count and length, as a damaged file may hold them.
    for (std::vector<int> const& rows :
         {std::vector<int>{5, 0}, std::vector<int>{1}, std::vector<int>{}, std::vector<int>{0, 0, 9, 9}}) {
        write(2, rows, 4);
        auto pShaped = NewTable({});
        ASSERT_TRUE(Read(*pShaped, "v.spt"));
        EXPECT_EQ(RowLengths(*pShaped), (std::vector<int>{2, 1}));
        EXPECT_NE(pShaped->GetPair(1, 1), nullptr);
        EXPECT_EQ(pShaped->GetPair(2, 0), nullptr);
    }
    write(2, {5, 0}, 4);
    auto pKept = NewTable({});
    ASSERT_TRUE(Read(*pKept, "v.spt"));
    EXPECT_EQ(pKept->GetPair(0, 1)->m_fFriction, 11.0f) << "stored values are kept";

    for (unsigned int nVersion : {0u, 3u}) {
        write(nVersion, {2, 1}, 4);
        auto pRefused = NewTable({});
        EXPECT_FALSE(Read(*pRefused, "v.spt")) << nVersion;
    }
}

// Properties are read as such: an object of another class in their place
// fails the table, as does a property block of another version.
TEST_F(SurfacePropertyTest, AMemberOfAnotherClassFailsTheRead)
{
    eSurfacePropertyTable object(nullptr);
    eLightGrid grid(nullptr);
    WriteMarkedFile("x.spt", [&](cFile& file) {
        cWriteBlock block(file, 2);
        object.cObject::Write(file);
        block.Write(1);
        block.WriteBase(&grid);
        block.Write(0);
        block.End();
    });
    auto pTable = NewTable({});
    EXPECT_FALSE(Read(*pTable, "x.spt"));
    for (int i = 0; i < pTable->m_properties.GetSize(); ++i)
        EXPECT_EQ(pTable->m_properties[i], nullptr);

    WriteMarkedFile("p.spt", [&](cFile& file) {
        cWriteBlock block(file, 2);
        object.cObject::Write(file);
        block.Write(1);
        block.Write(695u);
        {
            cWriteBlock property(file, 2);
            eSurfaceProperty(nullptr).cNamed::Write(file);
            property.Write(1u);
        }
        block.Write(0);
        block.End();
    });
    EXPECT_FALSE(Read(*NewTable({}), "p.spt"));
}

// A copy owns copies of the properties and equal rows; the walk reports
// each property once and skips an empty slot.
TEST_F(SurfacePropertyTest, CopiesAndWalks)
{
    eSurfacePropertyTable* pSource = Table(1);
    ASSERT_NE(pSource, nullptr);
    AddProperty(*pSource, "Stone");
    AddProperty(*pSource, "Ice");
    pSource->m_properties[1]->m_nValue = 42;
    pSource->Reset(&m_pool, true);
    pSource->m_pairs[0][1].m_fFriction = 0.05f;

    eSurfacePropertyTable* pCopy = Table(2);
    AddProperty(*pCopy, "Old");
    pCopy->Reset(&m_pool, true);
    pCopy->AssignCopy(pSource);
    ASSERT_EQ(pCopy->m_properties.GetSize(), 2);
    EXPECT_NE(pCopy->m_properties[0], pSource->m_properties[0]);
    EXPECT_EQ(pCopy->m_properties[1]->GetOwner(), pCopy);
    EXPECT_EQ(pCopy->m_properties[1]->m_nValue, 42u);
    EXPECT_STREQ(pCopy->m_properties[1]->GetName(), "Ice");
    pCopy->m_properties[1]->SetName(Name("Glass"));
    EXPECT_STREQ(pSource->m_properties[1]->GetName(), "Ice");
    EXPECT_EQ(RowLengths(*pCopy), (std::vector<int>{2, 1}));
    EXPECT_EQ(pCopy->GetPair(1, 0)->m_fFriction, 0.05f);
    EXPECT_NE(&pCopy->m_pairs[0][0], &pSource->m_pairs[0][0]);

    // A property copies its name (text, length and hash) and value.
    eSurfaceProperty property(nullptr);
    property.AssignCopy(pSource->m_properties[1]);
    EXPECT_EQ(property.GetNameRecord(), pSource->m_properties[1]->GetNameRecord());
    EXPECT_EQ(property.m_nValue, 42u);

    pSource->m_properties.Set(0, nullptr);
    std::vector<std::pair<cBase*, cBase*>> edges;
    auto record = [](cBase* pFrom, cBase* pTo, void* p) {
        static_cast<std::vector<std::pair<cBase*, cBase*>>*>(p)->push_back({pFrom, pTo});
    };
    pSource->VisitReferences(0x0200, nullptr, record, &edges, 0);
    EXPECT_EQ(edges, (std::vector<std::pair<cBase*, cBase*>>{{nullptr, pSource}, {pSource, pSource->m_properties[1]}}));
}

} // namespace
