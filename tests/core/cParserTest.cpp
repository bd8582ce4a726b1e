/*
 * Checks where the narrow and UTF-16 parsers leave their position as well as what they return,
 * since the next call starts from there. ValueAny copies characters up to a terminator, Next
 * matches a whole string, and NextAny looks for one character out of a set. Characters of the skip
 * set are passed over first, and a failed match does not take them back.
 */
#include "core/cParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {
char const* const kBlanks = " \t\r\n";
}

TEST(cParser, ValueAnyCopiesUpToATerminator)
{
    char const* const text = "  name.rest";
    cParser p(text);
    char buf[16];
    EXPECT_EQ(p.ValueAny(buf, 16, ".", kBlanks), '.');
    EXPECT_EQ(std::string(buf), "name");
    // Two blanks and four letters put the position at 6, on the dot itself: the terminator is
    // returned but not passed.
    EXPECT_EQ(p.m_pPos, text + 6);

    // A small buffer keeps size - 1 characters; the rest are passed over.
    cParser q(text);
    char small[3];
    EXPECT_EQ(q.ValueAny(small, 3, ".", kBlanks), '.');
    EXPECT_EQ(std::string(small), "na");
    EXPECT_EQ(q.m_pPos, text + 6);

    // At the end of the text the result is 0; null sets are empty.
    cParser r("\tlast");
    EXPECT_EQ(r.ValueAny(buf, 16, nullptr, kBlanks), 0);
    EXPECT_EQ(std::string(buf), "last");
    EXPECT_EQ(*r.m_pPos, 0);

    // A null text acts as an empty one, and the buffer, which still holds "last", must be
    // overwritten with an empty string.
    cParser empty(nullptr);
    EXPECT_EQ(empty.ValueAny(buf, 16, ".", nullptr), 0);
    EXPECT_EQ(std::string(buf), "");
}

TEST(cParser, NextAnchoredMatchesOnlyAtThePosition)
{
    struct Case {
        char const* input;
        char const* text;
        char const* skip;
        bool ignore;
        bool found;
        // Expected offset from input after the call; two blanks and a four-character match give 6.
        int pos;
    };
    Case const cases[] = {
        {"amp;x", "amp;", nullptr, false, true, 4},  {"ampx", "amp;", nullptr, false, false, 0},
        {"am", "amp;", nullptr, false, false, 0},                                               // the input ends first
        {"  AMP;x", "amp;", " ", true, true, 6},     {"  AMP;x", "amp;", " ", false, false, 2}, // stays after the skip
        {"xamp;", "amp;", nullptr, false, false, 0}, {"abc", "", nullptr, false, true, 0},
    };
    for (Case const& c : cases) {
        cParser p(c.input, c.ignore);
        EXPECT_EQ(p.Next(c.text, c.skip, true), c.found) << c.input;
        EXPECT_EQ(p.m_pPos - c.input, c.pos) << c.input;
    }
}

TEST(cParser, NextUnanchoredSearchesEveryStart)
{
    char const* const text = "aab;";
    cParser p(text);
    EXPECT_TRUE(p.Next("ab", nullptr, false)); // overlaps the failed "aa"
    EXPECT_EQ(p.m_pPos, text + 3);

    cParser q(" xyz");
    EXPECT_FALSE(q.Next("yx", " ", false));
    // The failed search went through the whole text, yet the position returns to just after the
    // skipped blank.
    EXPECT_EQ(*q.m_pPos, 'x');
}

TEST(cParserW, NextAnyPassesTheFirstStopCharacter)
{
    char16_t const* const text = u"  a,b;c";
    cParserW p(text);
    EXPECT_EQ(p.NextAny(u";,", u" "), u',');
    // The comma is at index 3, so 4 is one past it, where ValueAny would have stayed on it.
    EXPECT_EQ(p.m_pPos, text + 4);
    EXPECT_EQ(p.NextAny(u";", nullptr), u';');
    EXPECT_EQ(*p.m_pPos, u'c');
    EXPECT_EQ(p.NextAny(u";", nullptr), 0);
    EXPECT_EQ(*p.m_pPos, u'c'); // stays after the skipped characters

    cParserW q(u"  abc");
    EXPECT_EQ(q.NextAny(nullptr, u" "), 0);
    EXPECT_EQ(*q.m_pPos, u'a');
}

TEST(cParserW, ValueAnyCopiesUpToATerminator)
{
    char16_t const* const text = u"\r\n{color:red}";
    cParserW p(text);
    char16_t buf[4];
    EXPECT_EQ(p.ValueAny(buf, 4, u":}", u"\r\n{"), u':');
    EXPECT_EQ(std::u16string(buf), u"col");
    // Three skipped characters and the five of "color" give 8, though the buffer had room for only
    // three and the terminating zero.
    EXPECT_EQ(p.m_pPos, text + 8);
}
