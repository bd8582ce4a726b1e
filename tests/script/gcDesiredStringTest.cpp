// References to strings and string tables and the string-table value: the
// sources of the string, offsets, resolution only inside a running script,
// display texts, file blocks old and new, copies and walks.
#include "script/gcDesiredString.h"

#include "entity/gcObjectRelationship.h"
#include "script/gcDesiredStringTable.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Primary = gcDesiredObjectHelper::gcPrimary;

void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

// An accessor that relates one fixed object, given only for a wanted class
// it is of.
class FixedAccessor : public gcObjectRelationship {
public:
    explicit FixedAccessor(cBase* pOwner) : gcObjectRelationship(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cObject* Get(bool, cType const* pWanted) const override
    {
        return m_pObject && pWanted && m_pObject->IsA(pWanted) ? m_pObject : nullptr;
    }
    void Set(cObject* pObject) const override { m_pObject = pObject; }

    mutable cObject* m_pObject = nullptr;
};

class DesiredStringTest : public StringTest {
protected:
    Owned<gcStringTableValue> Value(gcStringKey const& key, int32_t nPrimary = Primary::PrimaryHandle)
    {
        Owned<gcStringTableValue> p(static_cast<gcStringTableValue*>(gcStringTableValue::New(&m_pool, nullptr)));
        p->m_string.m_source.m_nPrimary = nPrimary;
        p->m_string.m_source.m_key = key;
        return p;
    }
    // Gives the reference an offset of fOffset that counts its evaluations.
    gcTestLiteral* Offset(gcDesiredString& reference, float fOffset)
    {
        // The literal has the reference as its owner and sits in its offset slot. The returned
        // pointer lets a test change m_fValue between calls, until the slot is refilled.
        auto* p = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &reference));
        p->m_fValue = fOffset;
        reference.m_offset.Set(p);
        return p;
    }
    static gcStringKey Entry(gcStringValue const& value)
    {
        // The sub-handle starts at 0xDEAD, so a Get that leaves the key alone can be told from one
        // that sets it to the empty key.
        gcStringKey key{cHandleT<gcStringTable>(), cSubHandleT<gcString>{0xDEAD}};
        value.Get(&key);
        return key;
    }
    gcStringTable* Menu()
    {
        // The strings sit at positions 0, 1 and 2. An offset is added to the key's position, so
        // the key of Start with an offset of 2 gives Quit.
        gcStringTable* p = LoadedStrings(1, {u"Start", u"Options", u"Quit"});
        cName name;
        name.Set("Menu");
        p->SetName(name);
        return p;
    }
};

} // namespace

TEST_F(DesiredStringTest, RegisterWithTheirParentsAndDefaults)
{
    EXPECT_EQ(gcDesiredStringTable::Type()->GetTypeId(), 464u);
    EXPECT_EQ(gcDesiredString::Type()->GetTypeId(), 533u);
    EXPECT_EQ(gcDesiredString::Type()->GetParentType(), gcDesiredObject::Type());
    EXPECT_EQ(gcStringTableValue::Type()->GetTypeId(), 379u);
    EXPECT_EQ(gcStringTableValue::Type()->GetParentType(), gcStringValue::Type());

    Owned<gcDesiredString> pString(static_cast<gcDesiredString*>(gcDesiredString::New(&m_pool, nullptr)));
    EXPECT_EQ(pString->m_source.m_nPrimary, Primary::PrimaryHandle);
    EXPECT_EQ(pString->m_source.m_key, gcStringKey());
    EXPECT_EQ(pString->m_offset.Get(), nullptr);
    EXPECT_EQ(pString->GetDesiredType(), gcString::Type());
    Owned<gcDesiredStringTable> pTable(static_cast<gcDesiredStringTable*>(gcDesiredStringTable::New(&m_pool, nullptr)));
    EXPECT_EQ(pTable->m_nPrimary, Primary::PrimaryInitiator);
    EXPECT_EQ(pTable->GetDesiredType(), gcStringTable::Type());
}

TEST_F(DesiredStringTest, FixedKeyResolvesOnlyInARunningScriptAndMovesByTheOffset)
{
    gcStringTable* pMenu = Menu();
    Owned<gcStringTableValue> pValue = Value(KeyOf(*pMenu, 0));
    gcTestLiteral* pOffset = Offset(pValue->m_string, 1.7f);

    EXPECT_EQ(Got(*pValue), u"") << "outside a script even a valid fixed key gives nothing";
    EXPECT_EQ(Entry(*pValue), gcStringKey());
    // One evaluation comes from Got and one from Entry, though neither finds a string without a
    // frame. An offset with side effects therefore runs even when nothing resolves.
    EXPECT_EQ(pOffset->m_nEvaluations, 2) << "the offset is evaluated before anything is resolved";

    TestFrame frame;
    EXPECT_EQ(Got(*pValue), u"Options") << "1.7 truncates to the next string";
    EXPECT_EQ(Entry(*pValue), KeyOf(*pMenu, 1));
    struct Case {
        float fOffset;
        char16_t const* pText;
    } const cases[] = {{-0.9f, u"Start"}, {2.0f, u"Quit"}, {3.0f, u""}, {-1.0f, u""}};
    // The offset loses its fraction towards zero before it is added to position 0: -0.9 becomes 0
    // and gives Start, while 2.0 gives Quit. 3.0 and -1.0 fall outside positions 0 to 2 and give
    // empty text, with no wrapping or clamping.
    for (Case const& c : cases) {
        pOffset->m_fValue = c.fOffset;
        EXPECT_EQ(Got(*pValue), c.pText) << c.fOffset;
    }
    pOffset->m_fValue = 3.0f;
    EXPECT_EQ(Entry(*pValue), gcStringKey()) << "an offset that leaves the table finds nothing";

    pValue->m_string.m_offset.Set(nullptr);
    // The flip touches a bit above the low 16. With the offset already removed, the changed
    // sub-handle is the one reason left for an empty text.
    pValue->m_string.m_source.m_key.m_subHandle.m_nSubHandle ^= 0x20000u;
    EXPECT_EQ(Got(*pValue), u"") << "a wrong magic";
}

TEST_F(DesiredStringTest, EventObjectsGiveTheirStringOrTheTablesPosition)
{
    // The gap in the middle is a position inside the table without a string. An offset of 1 lands
    // on it and must give null, just as 3 and -1 do outside the table.
    gcStringTable* pMenu = LoadedStrings(1, {u"a", nullptr, u"c"});
    gcEnumeration* pOther = Enumeration(1);
    Owned<gcDesiredString> pString(static_cast<gcDesiredString*>(gcDesiredString::New(&m_pool, nullptr)));
    pString->m_source.m_nPrimary = Primary::PrimaryInitiator;
    gcTestLiteral* pOffset = Offset(*pString, 2.0f);

    TestFrame frame;
    frame.m_params.m_pInitiator = pMenu;
    EXPECT_EQ(pString->Get(true), pMenu->m_strings[2]) << "a table gives its string at the offset";
    pOffset->m_fValue = 1.0f;
    EXPECT_EQ(pString->Get(true), nullptr) << "an empty slot";
    pOffset->m_fValue = 3.0f;
    EXPECT_EQ(pString->Get(true), nullptr);
    pOffset->m_fValue = -1.0f;
    EXPECT_EQ(pString->Get(false), nullptr);

    // The offset is still -1 from the table case above, which would find nothing in a table. A
    // string in the slot comes back regardless.
    frame.m_params.m_pInitiator = pMenu->m_strings[0];
    EXPECT_EQ(pString->Get(true), pMenu->m_strings[0]) << "a string ignores the offset";
    EXPECT_EQ(pString->GetObject(true), pMenu->m_strings[0]);
    frame.m_params.m_pInitiator = pOther;
    EXPECT_EQ(pString->Get(true), nullptr) << "an object of another class";

    frame.m_data.m_pTempObjects[1] = pMenu;
    pOffset->m_fValue = 0.0f;
    pString->m_source.m_nPrimary = Primary::PrimaryTempObject2;
    EXPECT_EQ(pString->Get(true), pMenu->m_strings[0]);
    for (int32_t nPrimary : {0, 12, -1}) {
        pString->m_source.m_nPrimary = nPrimary;
        EXPECT_EQ(pString->Get(true), nullptr) << nPrimary;
    }
}

TEST_F(DesiredStringTest, AnAccessorNamesATableWhoseStringIsAtTheOffset)
{
    gcStringTable* pMenu = Menu();
    Owned<gcStringTableValue> pValue = Value(KeyOf(*pMenu, 0));
    // FixedAccessor has no type record of its own, so it is built straight from the pool instead
    // of through a New function. The reference is its owner and holds it in its slot.
    auto* pAccessor = new (&m_pool) FixedAccessor(&pValue->m_string);
    pAccessor->Set(pMenu);
    pValue->m_string.m_pRelationship.Set(pAccessor);
    gcTestLiteral* pOffset = Offset(pValue->m_string, 1.0f);

    TestFrame frame;
    // The accessor hands out its table only for a class that tables are of, so the reference
    // cannot be asking for its own desired class, gcString. Position 1 of that table is Options.
    EXPECT_EQ(Got(*pValue), u"Options") << "the accessor's table, not the fixed key";
    pOffset->m_fValue = 3.0f;
    EXPECT_EQ(Got(*pValue), u"");
    EXPECT_EQ(Name(*pValue), "(  + 3 )") << "an accessor shows no key";
    pOffset->m_fValue = 0.0f;
    // With offset 0 the fixed key would give Start, so the empty text proves that the key is no
    // fallback.
    pAccessor->Set(nullptr);
    EXPECT_EQ(Got(*pValue), u"") << "an accessor that relates nothing gives nothing";
}

TEST_F(DesiredStringTest, StringTableReferenceNamesTablesOnly)
{
    gcStringTable* pMenu = Menu();
    Owned<gcDesiredStringTable> pTable(static_cast<gcDesiredStringTable*>(gcDesiredStringTable::New(&m_pool, nullptr)));
    EXPECT_EQ(pTable->Get(true), nullptr) << "no script runs";
    {
        TestFrame frame;
        frame.m_params.m_pInitiator = pMenu;
        EXPECT_EQ(pTable->Get(true), pMenu);
        frame.m_params.m_pInitiator = pMenu->m_strings[0];
        EXPECT_EQ(pTable->Get(true), nullptr) << "a string is not a table";
        // From here the stored handle is the source. The frame still holds a string as initiator,
        // so the table can only come from the handle.
        pTable->m_nPrimary = Primary::PrimaryHandle;
        pTable->m_handle = cHandleT<gcStringTable>(pMenu);
        EXPECT_EQ(pTable->Get(true), pMenu);
    }
    EXPECT_EQ(pTable->Get(true), nullptr) << "the fixed handle too only inside a script";
    // Texts and files need no running script: the name and the round trip below work after the
    // frame has ended.
    EXPECT_EQ(Name(*pTable), "( Menu )");

    Owned<gcDesiredStringTable> pRead(static_cast<gcDesiredStringTable*>(gcDesiredStringTable::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*pTable, *pRead));
    EXPECT_EQ(pRead->m_nPrimary, Primary::PrimaryHandle);
    EXPECT_EQ(pRead->m_handle.Get(), pMenu);
}

TEST_F(DesiredStringTest, TextsNameTheKeyAndTheOffset)
{
    gcStringTable* pMenu = Menu();
    Owned<gcStringTableValue> pValue = Value(KeyOf(*pMenu, 2));
    EXPECT_EQ(Name(*pValue), "( Menu.Quit )");
    pValue->m_string.m_offset.Set(Number(1.0f, &pValue->m_string));
    EXPECT_EQ(Name(*pValue), "( Menu.Quit + 1.000 )");
    pValue->m_string.m_offset.Set(nullptr);

    // Only the sub-handle changes; the other part of the key still names Menu, so the text keeps
    // the table and drops the string.
    pValue->m_string.m_source.m_key.m_subHandle.m_nSubHandle = 0x30001u;
    EXPECT_EQ(Name(*pValue), "( Menu )") << "a key that finds no string names its table alone";
    pValue->m_string.m_source.m_key = gcStringKey();
    EXPECT_EQ(Name(*pValue), "( <none> )");
    pValue->m_string.m_source.m_nPrimary = Primary::PrimaryInitiator;
    EXPECT_EQ(Name(*pValue), "( ??? )");
}

TEST_F(DesiredStringTest, ValueReadsBackItsReferenceAndOffset)
{
    gcStringTable* pMenu = Menu();
    Owned<gcStringTableValue> pValue = Value(KeyOf(*pMenu, 1));
    pValue->m_string.m_offset.Set(Number(1.0f, &pValue->m_string));
    // The target starts with another primary and an empty key, so the values checked below have to
    // come from the file. Stored position 1 plus the offset of 1 then gives Quit.
    Owned<gcStringTableValue> pRead = Value(gcStringKey(), Primary::PrimaryInitiator);
    ASSERT_TRUE(RoundTrip(*pValue, *pRead));
    EXPECT_EQ(pRead->m_string.m_source.m_nPrimary, Primary::PrimaryHandle);
    EXPECT_EQ(pRead->m_string.m_source.m_key, KeyOf(*pMenu, 1));
    ASSERT_NE(pRead->m_string.m_offset.Get(), nullptr);
    EXPECT_EQ(pRead->m_string.m_offset.Get()->GetOwner(), &pRead->m_string);
    TestFrame frame;
    EXPECT_EQ(Got(*pRead), u"Quit");
}

TEST_F(DesiredStringTest, BlocksHaveTheStoredLayoutAndTheOldInlineForm)
{
    // No table is set, yet the sub-handle is written as it stands: the block stores the two parts
    // of the key as separate words.
    Owned<gcStringTableValue> pValue = Value(gcStringKey{cHandleT<gcStringTable>(), cSubHandleT<gcString>{0x30002u}});
    BigEndianBytes expected;
    // The first argument of each block is the position where its contents end. After the accessor
    // block ends at 64 come 4 bytes of closing, 12 of opening and three words, so the source block
    // ends at 92. A word more or less in an inner block also moves the ends of the blocks around
    // it.
    expected.FileHeader()
        .BlockBegin(120, 3)
        .BlockBegin(32, 1)
        .BlockEnd()
        .BlockBegin(116, 1)
        .BlockBegin(64, 1)
        .U32(0xFFFFFFFFu) // no accessor
        .BlockEnd()
        .BlockBegin(92, 1)
        .U32(7)
        .U32(0xFFFFFFFFu) // no table
        .U32(0x30002u)
        .BlockEnd()
        .BlockBegin(112, 1)
        .U32(0xFFFFFFFFu) // no offset
        .BlockEnd()
        .BlockEnd()
        .BlockEnd();
    expected.BlockBegin(136, kMarkerBlockVersion).BlockEnd().FileTrailer();
    EXPECT_EQ(Write([&](cFile& file) { pValue->Write(file); }), expected.Get());

    // Version 2 holds the reference inline, the fixed key its primary.
    BigEndianBytes old;
    // The old form has no block for the reference: table and sub-handle follow the base block
    // directly, and one more block comes after them. No primary is stored, so the reader has to
    // supply PrimaryHandle itself.
    old.FileHeader()
        .BlockBegin(64, 2)
        .BlockBegin(32, 1)
        .BlockEnd()
        .U32(0xFFFFFFFFu)
        .U32(0x50004u)
        .BlockBegin(60, 1)
        .U32(0xFFFFFFFFu)
        .BlockEnd()
        .BlockEnd();
    old.BlockBegin(80, kMarkerBlockVersion).BlockEnd().FileTrailer();
    Owned<gcStringTableValue> pRead = Value(gcStringKey(), Primary::PrimaryInitiator);
    ASSERT_TRUE(Read(old.Get(), *pRead));
    EXPECT_EQ(pRead->m_string.m_source.m_nPrimary, Primary::PrimaryHandle);
    EXPECT_EQ(pRead->m_string.m_source.m_key.m_subHandle.m_nSubHandle, 0x50004u);

    // These are the neighbours of the accepted versions 2 and 3. The block is empty, and the
    // unchanged primary shows that the version is refused before that field is set.
    for (uint32_t nVersion : {1u, 4u}) {
        BigEndianBytes other;
        other.FileHeader().BlockBegin(20, nVersion).BlockEnd();
        other.BlockBegin(36, kMarkerBlockVersion).BlockEnd().FileTrailer();
        Owned<gcStringTableValue> pRefused = Value(gcStringKey(), Primary::PrimaryInitiator);
        EXPECT_FALSE(Read(other.Get(), *pRefused)) << nVersion;
        EXPECT_EQ(pRefused->m_string.m_source.m_nPrimary, Primary::PrimaryInitiator) << "left as it was";
    }
}

TEST_F(DesiredStringTest, CopiesOwnTheirOffsetAndWalksReportTableAndOffset)
{
    gcStringTable* pMenu = Menu();
    Owned<gcStringTableValue> pValue = Value(KeyOf(*pMenu, 0));
    pValue->m_string.m_offset.Set(Number(2.0f, &pValue->m_string));
    Owned<gcStringTableValue> pCopy = Value(gcStringKey(), Primary::PrimaryNone);
    pCopy->AssignCopy(pValue.get());
    EXPECT_EQ(pCopy->m_string.m_source.m_key, KeyOf(*pMenu, 0));
    ASSERT_NE(pCopy->m_string.m_offset.Get(), nullptr);
    EXPECT_NE(pCopy->m_string.m_offset.Get(), pValue->m_string.m_offset.Get());
    // The source goes before the copy is used: an offset shared between them would be gone by now.
    // Key position 0 plus the copied offset of 2 still gives Quit.
    pValue.reset();
    TestFrame frame;
    EXPECT_EQ(Got(*pCopy), u"Quit");

    std::vector<std::pair<cBase*, cBase*>> edges;
    pCopy->VisitReferences(~0u, nullptr, RecordEdge, &edges, 0);
    auto has = [&](cBase* pFrom, cBase* pTo) {
        return std::find(edges.begin(), edges.end(), std::make_pair(pFrom, pTo)) != edges.end();
    };
    // The edges start at the inner reference, not at the value that was walked, so the value has
    // to pass the walk on to its member.
    EXPECT_TRUE(has(&pCopy->m_string, pMenu));
    EXPECT_TRUE(has(&pCopy->m_string, pCopy->m_string.m_offset.Get()));
}
