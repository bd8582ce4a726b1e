/*
 * Appends go into a caller's wide buffer at a moving position, m_pPos, and are cut to the given
 * size. Construction writes nothing, so a buffer that already holds text needs SkipToEnd before
 * the first append.
 */
#include "core/cStringBufferW.h"

#include <gtest/gtest.h>

#include <string>

TEST(cStringBufferW, KeepsSizeMinusOneCharactersAndTerminates)
{
    char16_t buf[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    cStringBufferW b(buf, 4);
    b << static_cast<char16_t const*>(nullptr);
    EXPECT_EQ(buf[0], u'#'); // nothing is written before the first append
    b << u"abcdef";
    EXPECT_EQ(std::u16string(buf), u"abc");
    b << u'x' << u"y";
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(buf[4], u'#');

    char16_t one[2] = {u'#', u'#'};
    // Size 1 holds the terminator alone, so 'a' is dropped.
    cStringBufferW c(one, 1);
    c << u'a';
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], u'#');
}

TEST(cStringBufferW, AppendsCharactersAndTexts)
{
    char16_t buf[16];
    cStringBufferW b(buf, 16);
    b << u"ab" << u'-' << u"" << u"cd";
    EXPECT_EQ(std::u16string(buf), u"ab-cd");
    // The position rests on the terminator, where the next append starts.
    EXPECT_EQ(b.m_pPos, buf + 5);
}

TEST(cStringBufferW, SkipToEndPassesForeignTextUpToTheLastSlot)
{
    char16_t buf[8] = {u'a', u'b', 0, u'#', u'#', u'#', u'#', u'#'};
    cStringBufferW b(buf, 8);
    b.SkipToEnd();
    EXPECT_EQ(b.m_pPos, buf + 2);
    b << u"cd";
    EXPECT_EQ(std::u16string(buf), u"abcd");

    // Without a terminator the position stops at the last slot.
    char16_t full[5] = {u'p', u'q', u'r', u's', u'#'};
    cStringBufferW f(full, 4);
    // The position stops at index 3, where the terminator replaces 's'.
    f.SkipToEnd();
    EXPECT_EQ(f.m_pPos, full + 3);
    EXPECT_EQ(std::u16string(full), u"pqr");
    EXPECT_EQ(full[4], u'#');
}
