/*
 * Pins down how a named object is stored, named, copied, created and registered. Expected bytes
 * are built by hand and compared with what Write leaves on a test disc, then read back into a
 * fresh object. Tests of generated names look at the next random draw first, so they know the
 * digits before GenerateName takes that draw. The counter behind the draws is shared by the whole
 * process, so any look ahead has to put it back.
 */
#include "core/cNamed.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cRand.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestObjects.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// A named object that counts the name changes it is told of.
class CountingNamed : public cNamed {
public:
    void OnNameChanged() override { ++m_nNameChanges; }
    int m_nNameChanges = 0;
};

cName MakeName(char const* pText)
{
    // The text goes in as an argument of "%s" and not as the format, so a '%' in it stays a plain
    // character.
    cName name;
    name.Set("%s", pText);
    return name;
}

// The draw that cIRand gives next, without taking it.
uint32_t PeekIRand()
{
    // The counter is saved before the draw and stored back after it, so the next real call to
    // cIRand starts from the same state and gives the same value.
    uint32_t const nCounter = nIRandCounter.load();
    uint32_t const nValue = cIRand();
    nIRandCounter.store(nCounter);
    return nValue;
}

std::string TwoDigits(uint32_t nDraw)
{
    // Two digits and the terminator; the remainder of 100 keeps the number from needing more. A
    // draw of 1,205 gives "05".
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02u", nDraw % 100);
    return digits;
}

TEST(cNamedTest, RecordOfCrateIs44BytesAndReadsBack)
{
    TestDisc disc;
    cNamed named;
    named.SetName(MakeName("Crate"));
    cFile file;
    ASSERT_TRUE(file.Create("named.bin"));
    named.Write(file);
    // 44 bytes are 12 of block header, 28 of name and 4 of end marker. The file trailer comes only
    // with Close.
    EXPECT_EQ(file.GetCurrentPos(), 8u + 44u);
    file.Close(false);

    // "Crate" hashes to 67x7 + 114x3 + 97x7 + 116x3 + 101x7 = 2,545.
    BigEndianBytes expected;
    expected.FileHeader();
    // End offsets count from the start of the file and point at the end marker: 8 + 12 + 28 = 48.
    expected.BlockBegin(8 + 12 + 28, 1);
    expected.U32(20).Bytes({'C', 'r', 'a', 't', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected.U16(5).U16(0x09F1);
    expected.BlockEnd().FileTrailer();
    EXPECT_EQ(disc.GetFile("named.bin"), expected.Get());

    CountingNamed read;
    ASSERT_TRUE(file.Open("named.bin"));
    EXPECT_TRUE(read.Read(file, nullptr));
    EXPECT_EQ(file.GetCurrentPos(), 8u + 44u);
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
    EXPECT_EQ(read.GetNameRecord(), named.GetNameRecord());
    EXPECT_STREQ(read.GetName(), "Crate");
    EXPECT_EQ(read.m_nNameChanges, 1);
}

TEST(cNamedTest, RecordOfAnotherVersionIsSkipped)
{
    TestDisc disc;
    BigEndianBytes bytes;
    bytes.FileHeader().BlockBegin(8 + 12 + 28, 2);
    bytes.U32(20).Bytes({'N', 'e', 'w', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).U16(3).U16(0);
    // Data after the block shows that the reader stops at its end, 52, and not merely at the end
    // of the file.
    bytes.BlockEnd().U32(0x12345678);
    disc.PutFile("v2.bin", bytes);

    CountingNamed named;
    named.SetName(MakeName("Old"));
    cFile file;
    ASSERT_TRUE(file.Open("v2.bin"));
    // Refusing a version is not a file failure: Read returns false, yet the file stays usable and
    // stands after the block, so a caller can go on.
    EXPECT_FALSE(named.Read(file, nullptr));
    EXPECT_EQ(file.GetCurrentPos(), 8u + 44u);
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
    EXPECT_STREQ(named.GetName(), "Old");
    EXPECT_EQ(named.m_nNameChanges, 0);
}

TEST(cNamedTest, GenerateNameDropsTrailingDigitsAndAppendsTwo)
{
    struct Case {
        char const* pBase;
        char const* pKept;
    };
    Case const cases[] = {
        {"Light", "Light"},
        {"Door123", "Door"},
        {"Crate12", "Crate"},
        {"A1B2", "A1B"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQ"}, // 20 letters keep 17: 19 in all
        {"2024", ""},
        {"", ""},
        {"100%", "100%"}, // plain text: the '%' is kept, not formatted
    };
    for (Case const& c : cases) {
        CountingNamed named;
        // The look ahead must come before GenerateName, which takes the draw.
        std::string const expected = std::string(c.pKept) + TwoDigits(PeekIRand());
        named.GenerateName(c.pBase);
        EXPECT_EQ(named.GetName(), expected) << c.pBase;
        EXPECT_EQ(named.m_nNameChanges, 1) << c.pBase;
    }
}

TEST(cNamedTest, GeneratedDigitsKeepALeadingZero)
{
    // Move the random source to a draw whose remainder is a single digit.
    uint32_t nCounter = nIRandCounter.load();
    // Each look restores the counter, so only this loop moves it. It stops at a draw such as
    // 1,407, whose remainder 7 must come out as "07".
    while (PeekIRand() % 100 >= 10)
        nIRandCounter.store(++nCounter);
    std::string const expected = "Light0" + std::to_string(PeekIRand() % 100);
    cNamed named;
    named.GenerateName("Light7");
    EXPECT_EQ(named.GetName(), expected);
}

TEST(cNamedTest, CopiesTakeTheNameOnly)
{
    cNamed owner;
    cNamed source(&owner);
    source.SetName(MakeName("Barrel"));
    cNamed target;
    target = source;
    EXPECT_STREQ(target.GetName(), "Barrel");
    EXPECT_EQ(target.GetOwner(), nullptr);

    cNamed assigned(&target);
    assigned.AssignCopy(&source);
    EXPECT_STREQ(assigned.GetName(), "Barrel");
    // AssignCopy replaces the name but leaves the owner given at construction.
    EXPECT_EQ(assigned.GetOwner(), &target);

    char buffer[20];
    // Filling the buffer first means a missing terminator would show up as trailing 'x' characters
    // in the comparison.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    assigned.GetName(buffer);
    EXPECT_STREQ(buffer, "Barrel");

    // A source that is not a named object is a programmer error.
    TestRecord record;
    // The catcher is set up just before the wrong call, so its count covers that call alone.
    AssertCatcher asserts;
    assigned.AssignCopy(&record);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_STREQ(assigned.GetName(), "Barrel");
}

TEST(cNamedTest, NewCreatesInThePoolOrGivesNull)
{
    cNamed owner;
    auto pNamed = Own(cNamed::New(TestObjectPool(), &owner));
    ASSERT_NE(pNamed, nullptr);
    EXPECT_TRUE(pNamed->IsExactlyA(cNamed::Type()));
    EXPECT_EQ(pNamed->GetOwner(), &owner);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pNamed.get()), TestObjectPool());
    EXPECT_STREQ(static_cast<cNamed*>(pNamed.get())->GetName(), "");
    pNamed.reset();

    // A pool with no memory makes the allocation fail, and New has to pass that on as null.
    cStaticMemPool noMemory;
    EXPECT_EQ(cNamed::New(&noMemory, &owner), nullptr);
}

TEST(cNamedTest, RegistersAsTypeTwoUnderBase)
{
    cType const* pType = cNamed::Type();
    // The position in the type table is part of what is checked, so registering types in another
    // order breaks this test.
    EXPECT_EQ(pType, &cType::s_types[2]);
    EXPECT_EQ(pType->GetParentType(), cBase::Type());
    EXPECT_EQ(pType->GetNewFunc(), &cNamed::New);
    EXPECT_EQ(pType->GetDataDir(), nullptr);
    EXPECT_EQ(pType->GetFileExt(), nullptr);
    EXPECT_EQ(pType->GetFlags(), 0u);
}

} // namespace
