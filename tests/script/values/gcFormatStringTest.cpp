// Formatted strings: the placeholder walk over a table of patterns, the
// capacity and the room left for text arguments, unresolved patterns, the
// typed argument slots, the block, names and copies.
#include "script/values/gcFormatString.h"

#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Each test formats a string whose pattern is an entry of one shared string table and compares the
// text that Got returns. Format appends the pattern to the table made in SetUp, points a new
// string at it through a table handle and an entry handle, and adds the arguments. Numbers fill
// {n:i} and texts {n:s}, from two separate lists that both count from 0. Because the pattern is
// found through handles, a test can damage or clear them on the object to reach the unresolved
// cases.
class FormatStringTest : public StringTest {
protected:
    void SetUp() override
    {
        StringTest::SetUp();
        m_pPatterns = LoadedStrings(1, {u"unused"});
        cName name;
        name.Set("Patterns");
        m_pPatterns->SetName(name);
    }
    // A formatted string of pattern (put in the pattern table) with these
    // arguments.
    Owned<gcFormatString> Format(char16_t const* pPattern, std::initializer_list<float> numbers = {},
                                 std::initializer_list<char16_t const*> texts = {})
    {
        Owned<gcFormatString> p(static_cast<gcFormatString*>(gcFormatString::New(&m_pool, nullptr)));
        // The old size becomes the new entry's index. Appending lets two strings of one test, such
        // as pOuter and pInner, keep different patterns.
        int const nIndex = m_pPatterns->m_strings.GetSize();
        m_pPatterns->m_strings.SetSize(nIndex + 1);
        m_pPatterns->Set(nIndex, pPattern);
        p->m_patternTable = cHandleT<gcStringTable>(m_pPatterns);
        // The handle is read from the element itself, so this has to follow SetSize and Set, which
        // make slot nIndex and give it the pattern.
        p->m_patternEntry = m_pPatterns->m_strings[nIndex]->GetHandle();
        for (float f : numbers)
            p->m_numbers.Add(Number(f, p.get()));
        for (char16_t const* pText : texts)
            p->m_texts.Add(TextValue(pText, p.get()));
        return p;
    }

    gcStringTable* m_pPatterns = nullptr;
};

} // namespace

// Numbers are cut toward zero, so 12.9 gives 12 and -3.5 gives -3. An index without an argument,
// such as 1 or -1 with a single number, and a kind other than i or s insert nothing, while the
// text around the placeholder stays.
TEST_F(FormatStringTest, PlaceholdersInsertTheirArguments)
{
    struct Case {
        char16_t const* pPattern;
        std::vector<float> numbers;
        std::vector<char16_t const*> texts;
        char16_t const* pExpected;
    } const cases[] = {
        {u"Score: {0:i} of {1:i}", {12.9f, -3.5f}, {}, u"Score: 12 of -3"},
        {u"{ 1: s }", {}, {u"first", u"second"}, u"second"},
        // The blank before ":" belongs to the number, which then reads as 0.
        {u"{ 1 : s }", {}, {u"first", u"second"}, u"first"},
        {u"{\t1:\r\n i}", {1.0f, 2.0f}, {}, u"2"},
        {u"{1:i}", {5.0f}, {}, u""},
        {u"{-1:i}", {5.0f}, {}, u""},
        {u"a{0:x}b", {5.0f}, {}, u"ab"},
        // The number runs to the next ":" ("0}b{1", read as 0) and the kind
        // search finds the second placeholder's "i".
        {u"a{0}b{1:i}", {4.0f, 9.0f}, {}, u"a4"},
        {u"{12a:i}", {6.0f}, {}, u"6"},
        // Only the first seven characters of the number count.
        {u"{00000001:i}", {10.0f, 20.0f}, {}, u"10"},
        {u"{0:i and more}|", {3.0f}, {}, u"3|"},
        {u"x{0:i", {3.0f}, {}, u"x3"},
        {u"x{0", {3.0f}, {}, u"x"},
        {u"}{0:s}}", {}, {u"t"}, u"}t}"},
        {u"{0:s}{0:s}", {}, {u""}, u""},
    };
    for (Case const& c : cases) {
        // A row's vectors cannot be passed on as initializer lists, so the string is built bare
        // and its arguments are added here the way Format does it.
        Owned<gcFormatString> p = Format(c.pPattern);
        for (float f : c.numbers)
            p->m_numbers.Add(Number(f, p.get()));
        for (char16_t const* pText : c.texts)
            p->m_texts.Add(TextValue(pText, p.get()));
        // Narrowed unit by unit for the failure message; the rows hold plain ASCII, so nothing is
        // lost.
        std::u16string const pattern = c.pPattern;
        EXPECT_EQ(Got(*p), c.pExpected) << std::string(pattern.begin(), pattern.end());
    }
}

TEST_F(FormatStringTest, OutputIsCutToTheCapacityAndTextsToTheRoomLeft)
{
    // The capacity counts the terminator: 6 leaves room for the five characters of "Hello".
    EXPECT_EQ(Got(*Format(u"Hello world"), 6), u"Hello");
    // Capacity 5 leaves four characters. "ab" takes two, the argument gets the other two, and
    // nothing remains for "cd".
    EXPECT_EQ(Got(*Format(u"ab{0:s}cd", {}, {u"XYZ"}), 5), u"abXY");
    EXPECT_EQ(Got(*Format(u"{0:i}", {123456.0f}), 4), u"123");
    EXPECT_EQ(Got(*Format(u"abc"), 1), u"");

    // A formatted string as a text argument formats into the room left.
    Owned<gcFormatString> pOuter = Format(u"<{0:s}>");
    Owned<gcFormatString> pInner = Format(u"{0:i}-{0:i}", {42.0f});
    pInner->SetOwner(pOuter.get());
    // pInner was built on its own, so its owner is set by hand first; release() then hands it to
    // the list, so that it is not deleted twice.
    pOuter->m_texts.Add(pInner.release());
    EXPECT_EQ(Got(*pOuter), u"<42-42>");
    // Five characters fit: "<" takes one, the inner string gets four, and the closing ">" finds no
    // room.
    EXPECT_EQ(Got(*pOuter, 6), u"<42-4");
}

TEST_F(FormatStringTest, UnresolvedPatternsAndSilentArgumentsGiveNoText)
{
    Owned<gcFormatString> p = Format(u"text");
    // One flipped bit makes the stored handle differ from the entry's own, although the table
    // still holds the pattern. The steps below then clear the entry and finally the table.
    p->m_patternEntry.m_nSubHandle ^= 0x20000u;
    EXPECT_EQ(Got(*p), u"") << "a stale entry: the buffer is cleared, not left as it was";
    p->m_patternEntry = cSubHandleT<gcString>{};
    EXPECT_EQ(Got(*p), u"");
    p->m_patternTable = cHandleT<gcStringTable>();
    EXPECT_EQ(Got(*p), u"");
    EXPECT_EQ(Got(*p, 0), u"unchanged") << "no room: nothing is written";

    // A text argument that writes nothing inserts nothing, even first.
    Owned<gcFormatString> pOuter = Format(u"{0:s}b");
    // The inner string is new and was given neither table nor entry, so it has no pattern to
    // write.
    pOuter->m_texts.Add(static_cast<gcStringValue*>(gcFormatString::New(&m_pool, pOuter.get())));
    EXPECT_EQ(Got(*pOuter), u"b");

    // The key starts with entry 5, so that it equals a default key afterwards only if Get
    // overwrites it.
    gcStringKey key{cHandleT<gcStringTable>(), cSubHandleT<gcString>{5}};
    pOuter->Get(&key);
    EXPECT_EQ(key, gcStringKey()) << "never a plain table entry";
}

TEST_F(FormatStringTest, NamesShowThePattern)
{
    Owned<gcFormatString> p = Format(u"Score {0:i}");
    EXPECT_EQ(Name(*p), "Patterns.Score {0:i}");
    p->m_patternEntry.m_nSubHandle ^= 0x20000u;
    EXPECT_EQ(Name(*p), "Patterns.???");
    p->m_patternEntry = cSubHandleT<gcString>{};
    EXPECT_EQ(Name(*p), "Patterns.<none>");
    p->m_patternTable = cHandleT<gcStringTable>();
    EXPECT_EQ(Name(*p), "<none>");
}

TEST_F(FormatStringTest, ReadsBackAndKeepsArgumentsOfTheirSlotsClass)
{
    Owned<gcFormatString> p = Format(u"{0:i}/{1:i} {0:s}", {1.0f, 2.0f}, {u"t"});
    // The null argument has to keep its place: three numbers are read back, the last of them null.
    p->m_numbers.Add(nullptr);
    Owned<gcFormatString> pRead(static_cast<gcFormatString*>(gcFormatString::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*p, *pRead));
    EXPECT_EQ(pRead->m_patternTable.Get(), m_pPatterns);
    EXPECT_EQ(pRead->m_patternEntry, p->m_patternEntry);
    ASSERT_EQ(pRead->m_numbers.GetSize(), 3);
    EXPECT_EQ(pRead->m_numbers[2], nullptr);
    ASSERT_EQ(pRead->m_texts.GetSize(), 1);
    EXPECT_EQ(pRead->m_numbers[0]->GetOwner(), pRead.get());
    EXPECT_EQ(Got(*pRead), u"1/2 ") << "the test text value stores no text of its own";

    // Slots swapped: a text among the numbers and a number among the
    // texts are dropped.
    Owned<gcFormatString> pSwapped(static_cast<gcFormatString*>(gcFormatString::New(&m_pool, nullptr)));
    // Builds the block by hand in the order the class reads it, except that the two lists change
    // places. The qualified Write call stores the base part only, not the whole formatted string.
    FileBytes const bytes = Write([&](cFile& file) {
        cWriteBlock block(file, 1);
        p->gcStringValue::Write(file);
        p->m_patternTable.Write(block);
        block.Write(static_cast<unsigned int>(p->m_patternEntry.m_nSubHandle));
        p->m_texts.Write(block);
        p->m_numbers.Write(block);
    });
    EXPECT_TRUE(Read(bytes, *pSwapped));
    // The sizes follow the stored lists, one text and then three numbers, and the dropped
    // arguments leave null slots behind, so the positions do not shift.
    ASSERT_EQ(pSwapped->m_numbers.GetSize(), 1);
    EXPECT_EQ(pSwapped->m_numbers[0], nullptr);
    ASSERT_EQ(pSwapped->m_texts.GetSize(), 3);
    EXPECT_EQ(pSwapped->m_texts[0], nullptr);

    FileBytes const other = Write([&](cFile& file) { cWriteBlock block(file, 2); });
    EXPECT_FALSE(Read(other, *pSwapped));
    EXPECT_EQ(pSwapped->m_texts.GetSize(), 3) << "left as it was";
}

TEST_F(FormatStringTest, CopiesOwnTheirArguments)
{
    Owned<gcFormatString> p = Format(u"{0:i} {0:s}", {7.0f}, {u"seven"});
    Owned<gcFormatString> pCopy(static_cast<gcFormatString*>(gcFormatString::New(&m_pool, nullptr)));
    pCopy->AssignCopy(p.get());
    ASSERT_EQ(pCopy->m_numbers.GetSize(), 1);
    EXPECT_NE(pCopy->m_numbers[0], p->m_numbers[0]);
    EXPECT_EQ(pCopy->m_numbers[0]->GetOwner(), pCopy.get());
    // The original goes before the copy is formatted, so the text can only come from the copy's
    // own arguments. The pattern still resolves, because the table does not belong to either
    // string.
    p.reset();
    EXPECT_EQ(Got(*pCopy), u"7 seven");
}
