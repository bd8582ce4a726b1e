/*
 * Checks cFormatW, a printf-style formatter that writes char16_t text into a bounded buffer, and
 * then cStrFormat with wide formats. Format hands its arguments on as a va_list and returns the
 * text together with the result code. That code is the length of the text when all of it fits and
 * -1 when it was cut. Cut text still ends with a terminator inside the bound, provided there is
 * room for one.
 */
#include "core/cFormatW.h"

#include "core/cStr.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace {

struct Result {
    std::u16string text;
    int returned;
};

Result Format(int size, char16_t const* format, ...)
{
    // Eight guard units follow the bound: with size 5, units 5 to 12 must still be '#' afterwards.
    std::vector<char16_t> buf(static_cast<size_t>(size) + 8, u'#');
    va_list args;
    va_start(args, format);
    int const n = cFormatW(buf.data(), size, format, args);
    va_end(args);
    // Nothing past the bound is touched.
    for (size_t i = static_cast<size_t>(size); i < buf.size(); ++i)
        EXPECT_EQ(buf[i], u'#') << "written past the bound at " << i;
    // With size 0 not even a terminator is written, so reading the buffer as a string would run
    // off its end.
    return {size > 0 ? std::u16string(buf.data()) : std::u16string(), n};
}

} // namespace

TEST(cFormatW, Conversions)
{
    char16_t const smile[] = {0x263A, 0};
    struct Case {
        Result got;
        std::u16string expected;
    };
    // Length modifiers narrow the value: 300 under %hhd is 300 - 256 = 44, and 70000 under %hd is
    // 70000 - 65536 = 4464. A negative width given through * means left alignment. The unknown %q
    // takes no argument, so 5 is left for %d, while %n takes its pointer and prints nothing.
    Case const cases[] = {
        {Format(64, u"plain"), u"plain"},
        {Format(64, u"%d|%5d|%-5d|%05d", 42, 42, 42, -42), u"42|   42|42   |-0042"},
        {Format(64, u"%+.3f %.0f %g %e", 3.14159, 2.5, 0.0001, 1234.5), u"+3.142 2 0.0001 1.234500e+03"},
        {Format(64, u"%x %X %#o %#x %u", 255u, 255u, 8u, 255u, 4294967295u), u"ff FF 010 0xff 4294967295"},
        {Format(64, u"%lld %ld %hhd %hd %zu", -5000000000LL, -7L, 300, 70000, size_t{9}), u"-5000000000 -7 44 4464 9"},
        {Format(64, u"[%s][%.2s][%5s][%-4s]", "abc", "abc", "ab", "ab"), u"[abc][ab][   ab][ab  ]"},
        {Format(64, u"[%ls][%3ls][%.1ls]", u"wide", u"w", u"wide"), u"[wide][  w][w]"},
        {Format(64, u"%c%-3c|%lc", 'a', 'b', 0x263A), std::u16string(u"ab  |") + smile},
        {Format(64, u"%*d|%-*d|%.*f", 4, 7, 3, 7, 2, 1.0), u"   7|7  |1.00"},
        {Format(64, u"%*d|", -4, 7), u"7   |"},
        {Format(64, u"100%% %s", static_cast<char const*>(nullptr)), u"100% (null)"},
        {Format(64, u"%q%d", 5), u"%q5"}, // unknown conversions print as written
        {Format(64, u"%d%n %d", 1, static_cast<int*>(nullptr), 2), u"1 2"},
        {Format(64, u"end%"), u"end%"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.got.text, c.expected);
        EXPECT_EQ(c.got.returned, static_cast<int>(c.expected.size()));
    }
}

TEST(cFormatW, NarrowTextIsWidenedAsTheCopiesWiden)
{
    Result const r = Format(8, u"%s%c", "\xE9", '\xE8');
    ASSERT_EQ(r.text.size(), 2u);
    EXPECT_EQ(r.text[0], cWiden('\xE9'));
    // The byte widens with its sign: 0xE8 as a signed char is -24, which is 0xFFE8 in sixteen
    // bits.
    EXPECT_EQ(r.text[1], 0xFFE8);
}

TEST(cFormatW, CutsAtTheBoundAndReportsIt)
{
    // The size counts the terminator: five units hold "abcd" whole but cut "abcdefgh".
    Result const cut = Format(5, u"abcdefgh");
    EXPECT_EQ(cut.text, u"abcd");
    EXPECT_EQ(cut.returned, -1);
    EXPECT_EQ(Format(5, u"abcd").returned, 4);
    EXPECT_EQ(Format(4, u"%d", 123456).text, u"123");
    EXPECT_EQ(Format(4, u"%8s", "x").text, u"   ");
    EXPECT_EQ(Format(1, u"abc").text, u"");
    EXPECT_EQ(Format(0, u"abc").returned, -1);
    EXPECT_EQ(Format(16, nullptr).returned, 0);
    // A width far beyond any buffer is cut, not overflowed.
    Result const wide = Format(10, u"%100000d", 1);
    EXPECT_EQ(wide.text, std::u16string(9, u' '));
    EXPECT_EQ(wide.returned, -1);
}

TEST(cFormatW, WideFormatOfTheTextFunctionsHasItsLimit)
{
    std::vector<char16_t> big(5000, u'#');
    std::u16string const longText(5000, u'z');
    // No size is passed, so a built-in limit applies: 4,095 characters and a terminator at index
    // 4095, which leaves index 4096 untouched.
    EXPECT_EQ(cStrFormat(big.data(), u"%ls", longText.c_str()), -1);
    EXPECT_EQ(std::u16string(big.data()).size(), 4095u);
    EXPECT_EQ(big[4096], u'#');

    // One conversion yields at most 4,095 characters; the rest is reported cut.
    std::vector<char16_t> huge(10000, u'#');
    // The full text would be 5,002 characters and the buffer has room for it, so the cut comes
    // from the conversion and not from the size.
    EXPECT_EQ(cStrFormat(huge.data(), 10000, u"%.5000f", 1.0), -1);
    EXPECT_EQ(std::u16string(huge.data()).size(), 4095u);

    char16_t small[6];
    EXPECT_EQ(cStrFormat(small, 6, u"%d", -1234), 5);
    EXPECT_EQ(std::u16string(small), u"-1234");
}
