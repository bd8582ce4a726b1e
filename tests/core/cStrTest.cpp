/*
 * Narrow and wide text routines run over tables of inputs: copying, appending, formatting,
 * comparing and number conversion, then a fixed 256-byte text and its file form. A bound counts
 * the terminator, so n leaves room for n - 1 characters, and in the bounded appends it covers the
 * text already there too. Many buffers are filled with 'x' first, so that a write past the bound
 * shows. The last test writes the text through a block to a test disc, alters the stored bytes and
 * reads them back.
 */
#include "core/cStr.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Makes EXPECT_EQ compare characters instead of pointers; p must not be null.
std::u16string W(char16_t const* p) { return p; }

} // namespace

// All four pairings of the bounded copy: at most n - 1 characters, always a
// terminator, and nothing written past the first n characters.
TEST(cStrCopy, BoundedCopiesCutTerminateAndStayInside)
{
    char const* const src = "abcdefghijklmnopqrst"; // 20 characters
    char16_t const* const wsrc = u"abcdefghijklmnopqrst";
    struct Case {
        int n;
        std::string expected;
    };
    // The source needs 21 slots, so 21 is the exact fit, 8 leaves seven characters and 1 leaves
    // the terminator alone.
    Case const cases[] = {{8, "abcdefg"}, {1, ""}, {21, "abcdefghijklmnopqrst"}, {30, "abcdefghijklmnopqrst"}};
    for (Case const& c : cases) {
        std::vector<char> n2n(32, 'x'), w2n(32, 'x');
        std::vector<char16_t> w2w(32, u'x'), n2w(32, u'x');
        cStrCopy(n2n.data(), src, c.n);
        cStrCopy(w2n.data(), wsrc, c.n);
        cStrCopy(w2w.data(), wsrc, c.n);
        cStrCopy(n2w.data(), src, c.n);
        EXPECT_EQ(std::string(n2n.data()), c.expected);
        EXPECT_EQ(std::string(w2n.data()), c.expected);
        EXPECT_EQ(std::u16string(w2w.data()), std::u16string(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(std::u16string(n2w.data()), std::u16string(c.expected.begin(), c.expected.end()));
        // Slots between the terminator and n are not checked: with n = 30, indices 21 to 29 may
        // hold anything.
        for (size_t i = static_cast<size_t>(c.n); i < 32; ++i) {
            ASSERT_EQ(n2n[i], 'x') << c.n;
            ASSERT_EQ(w2n[i], 'x') << c.n;
            ASSERT_EQ(w2w[i], u'x') << c.n;
            ASSERT_EQ(n2w[i], u'x') << c.n;
        }
    }

    // The buffers start with text in them, so an empty result proves that a null source still
    // writes a terminator. The casts choose the narrow source overload, which a bare nullptr could
    // not do.
    char d[4] = "zz";
    char16_t w[4] = u"zz";
    cStrCopy(d, static_cast<char const*>(nullptr), 4);
    cStrCopy(w, static_cast<char const*>(nullptr), 4);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(w[0], 0);
}

TEST(cStrCopy, NarrowingStopsAtAZeroLowByteAndWideningSignExtends)
{
    // 0x0100 is not zero as a wide character but its low byte is, so the narrow text ends there
    // and 'b' is lost, with or without a bound.
    char16_t const wide[] = {u'a', 0x0100, u'b', 0};
    char narrow[8] = "xxxxxxx";
    cStrCopy(narrow, wide);
    EXPECT_EQ(std::string(narrow), "a");
    cStrCopy(narrow, wide, 8);
    EXPECT_EQ(std::string(narrow), "a");

    // Only the low byte survives narrowing: 0x01E9 becomes 0xE9.
    char16_t const cut[] = {u'a', 0x01E9, 0};
    cStrCopy(narrow, cut);
    EXPECT_EQ(std::string(narrow), "a\xE9");

    // A char with its top bit set widens as a negative number: 0xE9 is -23, which is 0xFFE9 in 16
    // bits, while 0x7F stays 0x007F.
    char16_t out[4];
    cStrCopy(out, "\xE9\x7F");
    EXPECT_EQ(out[0], 0xFFE9);
    EXPECT_EQ(out[1], 0x007F);
    EXPECT_EQ(out[2], 0);

    cStrCopy(out, static_cast<char16_t const*>(nullptr));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(cStrLength(static_cast<char const*>(nullptr)), 0);
    EXPECT_EQ(cStrLength(u"abc"), 3);
}

TEST(cStrCat, AppendsAndTheBoundedFormCuts)
{
    char d[16] = "ab";
    cStrCat(d, "cd");
    cStrCat(d, static_cast<char const*>(nullptr));
    EXPECT_EQ(std::string(d), "abcd");

    std::vector<char> b(10, 'x');
    b[0] = 'a';
    b[1] = 0;
    // The 'a' already there takes one of the 6 slots and the terminator another, so four new
    // characters fit.
    cStrCat(b.data(), "bcdefghij", 6);
    EXPECT_EQ(std::string(b.data()), "abcde");
    EXPECT_EQ(b[6], 'x');

    // A destination without a terminator inside its bound is cut there.
    char full[4] = {'p', 'q', 'r', 's'};
    // Index 3 becomes the terminator: 's' is overwritten and 't' is never added.
    cStrCat(full, "t", 4);
    EXPECT_EQ(std::string(full, 3), "pqr");
    EXPECT_EQ(full[3], 0);

    char16_t w[8] = u"ab";
    cStrCat(w, u"cdefgh", 5);
    EXPECT_EQ(W(w), u"abcd");
    cStrCat(w, u"e");
    EXPECT_EQ(W(w), u"abcde");
}

TEST(cStrFormat, NarrowFormsAndTheirBounds)
{
    char d[32];
    EXPECT_EQ(cStrFormat(d, "%d-%s", 7, "x"), 3);
    EXPECT_EQ(std::string(d), "7-x");
    EXPECT_EQ(std::string(cStrAppend(d, "%02i", 5)), "7-x05");

    std::vector<char> b(12, 'x');
    // A result not below the bound tells the caller that the text was cut: here 8 against 6.
    EXPECT_EQ(cStrFormat(b.data(), 6, "%s", "abcdefgh"), 8); // the uncut length
    EXPECT_EQ(std::string(b.data()), "abcde");
    EXPECT_EQ(b[6], 'x');

    std::vector<char> a(12, 'x');
    a[0] = 'a';
    a[1] = 0;
    // Of the 4 slots, 'a' and the terminator take two, which leaves room for two of the five
    // digits.
    cStrAppend(a.data(), 4, "%d", 12345);
    EXPECT_EQ(std::string(a.data()), "a12");
    EXPECT_EQ(a[4], 'x');
}

TEST(cStrCompare, NullEmptyCaseAndUnsignedOrder)
{
    struct Case {
        char const* a;
        char const* b;
        bool ignore;
        int expected;
    };
    // Without ignoring case the result is just -1, 0 or 1. Folding goes to lower case, as the last
    // row shows: '[' (0x5B) is 6 below 'a', but would come out above 'A' if letters were folded
    // upwards.
    Case const cases[] = {
        {nullptr, "", false, 0},     {"", nullptr, true, 0},    {nullptr, nullptr, false, 0}, {nullptr, "a", false, -1},
        {"a", nullptr, false, 1},    {"abc", "abd", false, -1}, {"abd", "abc", false, 1},     {"abc", "abc", false, 0},
        {"ABC", "abc", true, 0},     {"ABC", "abc", false, -1}, {"", "a", false, -1},         {"ab", "a", false, 1},
        {"\xE9", "a", false, 1}, // unsigned: 0xE9 is above 'a'
        {"a", "C", true, -2},    // ignoring case: the folded difference
        {"[", "a", true, '[' - 'a'},
    };
    for (Case const& c : cases)
        EXPECT_EQ(cStrCompare(c.a, c.b, c.ignore), c.expected)
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null") << " " << c.ignore;

    // Taken as a signed 16-bit value, 0xFFFF would be -1 and sort below 'a'.
    char16_t const high[] = {0xFFFF, 0};
    EXPECT_EQ(cStrCompare(high, u"a", false), 1);
    EXPECT_EQ(cStrCompare(u"Hello", u"hELLO", true), 0);
    EXPECT_EQ(cStrCompare(static_cast<char16_t const*>(nullptr), u"", false), 0);
    EXPECT_EQ(stricmp("Key", "kez"), 'y' - 'z');
    EXPECT_EQ(stricmp("KEY", "key"), 0);
}

TEST(cStrNCompare, CountsCharactersAndReturnsTheLastDifference)
{
    struct Case {
        char const* a;
        char const* b;
        int n;
        bool ignore;
        int expected;
    };
    // The result is the difference itself, not its sign. With n = 9 the ninth pair is '=' against
    // the terminator, giving '='; "ab" against "abc" ends on the terminator against 'c', giving
    // -'c'. A null text breaks this pattern: against "x" it gives -1, not -'x'.
    Case const cases[] = {
        {"net_mode=lan", "net_mode", 8, false, 0},
        {"net_mode=lan", "net_mode", 9, false, '='},
        {"NET_MODE", "net_mode", 8, true, 0},
        {"NET_MODE", "net_mode", 8, false, 'N' - 'n'},
        {"abc", "abd", 0, false, 'c' - 'd'}, // no limit
        {"abc", "abd", 2, false, 0},
        {"ab", "abc", 5, false, -'c'},
        {nullptr, "", 3, false, 0},
        {nullptr, "x", 3, false, -1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(cStrNCompare(c.a, c.b, c.n, c.ignore), c.expected) << (c.a ? c.a : "null") << " " << c.n;
}

TEST(cAtoI, StrictDecimal)
{
    struct Case {
        char const* text;
        int expected;
    };
    // One optional minus and then digits are accepted; anything else makes the whole result 0, so
    // "12a" gives 0 and not 12, and a caller cannot tell bad text from "0". Overflow wraps instead
    // of saturating: 2147483648 is 2^31 and lands on INT_MIN.
    Case const cases[] = {
        {"123", 123},
        {"-42", -42},
        {"0", 0},
        {"12a", 0},
        {" 5", 0},
        {"-", 0},
        {"", 0},
        {nullptr, 0},
        {"+5", 0},
        {"1.5", 0},
        {"--5", 0},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MIN},
        {"4294967297", 1}, // wraps at 32 bits
    };
    for (Case const& c : cases) {
        EXPECT_EQ(cAtoI(c.text), c.expected) << (c.text ? c.text : "null");
        if (c.text) {
            char16_t wide[32];
            // Widening the same text lets one table drive both overloads; the longest entry has 11
            // characters, well inside 32.
            cStrCopy(wide, c.text, 32);
            EXPECT_EQ(cAtoI(wide), c.expected) << c.text;
        }
    }
    char16_t const foreign[] = {u'1', 0x0132, 0}; // low byte '2', not a digit
    // Narrowing the characters first would give 12 here.
    EXPECT_EQ(cAtoI(foreign), 0);
}

TEST(cAtoF, ConvertsAtMost254Characters)
{
    EXPECT_EQ(cAtoF(u"1.5"), 1.5f);
    EXPECT_EQ(cAtoF(u"-0.25e2"), -25.0f);
    EXPECT_EQ(cAtoF(u"0.1"), 0.1f); // rounded to single precision
    // After 253 spaces the '7' is character 254, the last one converted. One more space pushes it
    // out, and blanks alone convert to 0.
    std::u16string text(253, u' ');
    EXPECT_EQ(cAtoF((text + u"7").c_str()), 7.0f);
    EXPECT_EQ(cAtoF((text + u" 7").c_str()), 0.0f); // the 7 is character 255
}

TEST(cItoA, WritesSignAndDigits)
{
    struct Case {
        int value;
        char16_t const* text;
    };
    // INT_MIN needs its own row because its magnitude, 2147483648, does not fit an int, so
    // negating it would overflow.
    Case const cases[] = {
        {-305, u"-305"}, {0, u"0"}, {7, u"7"}, {1000, u"1000"}, {INT_MAX, u"2147483647"}, {INT_MIN, u"-2147483648"},
    };
    // cItoA is given no size, so the caller must leave room for 12 characters: a sign, ten digits
    // and the terminator. The returned length leaves the terminator out.
    for (Case const& c : cases) {
        char16_t buf[16];
        EXPECT_EQ(cItoA(c.value, buf), cStrLength(c.text));
        EXPECT_EQ(W(buf), W(c.text));
    }
}

TEST(cStr, FormatsIntoAFixedText)
{
    EXPECT_EQ(std::string(cStr().Get()), "");
    EXPECT_EQ(std::string(cStr(nullptr).Get()), "");
    EXPECT_EQ(std::string(cStr("%s[%i]", "Cinematic", 1).Get()), "Cinematic[1]");

    // Appending to a text that already holds 255 characters changes nothing.
    std::string const long300(300, 'q');
    cStr s("%s", long300.c_str());
    EXPECT_EQ(std::string(s.Get()), long300.substr(0, 255));
    EXPECT_EQ(s.m_sText[255], 0);
    s.Append("%s", "more");
    EXPECT_EQ(std::string(s.Get()), long300.substr(0, 255));

    cStr t("ab");
    t.Append("%d", 12).Append(nullptr);
    EXPECT_EQ(std::string(t.Get()), "ab12");
    // 250 characters leave room for five more before the terminator, so "56789" is dropped.
    std::string const long250(250, 'w');
    t.Set("%s", long250.c_str()).Append("%s", "0123456789");
    EXPECT_EQ(std::string(t.Get()), long250 + "01234");
    t.Set(nullptr);
    EXPECT_EQ(std::string(t.Get()), "");
}

// The file form is the whole 256-byte buffer inside a block: the text, its
// terminator and whatever followed it, with no count. A stored text that
// fills all 256 bytes is cut at the last one on reading.
TEST(cStrFileForm, IsTheWholeBufferAndReadsBackTerminated)
{
    TestDisc disc;
    cStr text("Crate");
    text.m_sText[100] = 'x'; // bytes after the terminator travel as they are
    {
        cFile file;
        ASSERT_TRUE(file.Create("s.bin"));
        cWriteBlock block(file, 1);
        text.Write(block);
        block.End();
        file.Close(false);
    }
    std::vector<uint8_t> bytes = disc.GetFile("s.bin");
    // The text begins after 8 + 12 = 20 bytes, the offset used in the comparison and in the
    // overwrite below.
    ASSERT_EQ(bytes.size(), 8u + 12u + 256u + 4u + 4u);
    // Apart from index 100 the tail must be zero, so construction has to clear the unused part of
    // the buffer.
    std::vector<uint8_t> expected(256, 0);
    std::memcpy(expected.data(), "Crate", 5);
    expected[100] = 'x';
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 20));

    std::vector<uint8_t> full = bytes;
    // No terminator is left in the stored text, yet reading it must not count as a file failure.
    std::fill(full.begin() + 20, full.begin() + 20 + 256, 'a');
    disc.PutFile("f.bin", full);
    cFile file;
    ASSERT_TRUE(file.Open("f.bin"));
    cStr read;
    {
        // The inner scope destroys the block before the file is checked and closed.
        cReadBlock block(file, 1, true);
        read.Read(block);
    }
    EXPECT_EQ(cStrLength(read.Get()), 255);
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
}
