// The program's texts: the running event's text, the date and time of an
// installed clock, the build stamps, language, user and player names with
// their numbers truncated, untouched buffers for unknown selectors and
// numbers, the editor labels and the blocks.
#include "script/values/gcGameStrings.h"

#include "core/cBuildInfo.h"
#include "core/cLanguage.h"
#include "core/cStr.h"
#include "game/gcPlayer.h"
#include "platform/eUser.h"
#include "sdk/os.h"
#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks string values whose text comes from the state of the program, so the tests first put that
// state in place: a running event, a clock source, the mask of signed-in users or the player
// table. Make builds a value and fills its number argument if its class has one; Got reads the
// text, which stays "unchanged" where the value writes nothing. The clock source and the user and
// player names are global, so the tests that change them also put them back. Widened brings narrow
// texts into the 16-bit form that Got returns.
std::u16string Widened(char const* pText)
{
    char16_t buffer[512];
    cStrCopy(buffer, pText, 512);
    return buffer;
}

// Ticks since 2000-01-01 00:00 of a day and time.
OSTime TicksAt(int nDays, int nHour, int nMinute)
{
    // The 64-bit first factor widens the whole sum. 3652 days are 315,532,800 seconds, and a
    // thousand times that no longer fits in 32 bits.
    return OSMillisecondsToTicks((int64_t{nDays} * 86400 + nHour * 3600 + nMinute * 60) * 1000);
}

// TestClock takes no arguments, so the time it returns has to live outside the test that sets it.
OSTime s_nClock = 0;
OSTime TestClock() { return s_nClock; }

class GameStringsTest : public StringTest {
protected:
    // Chooses at compile time which argument to fill, by whether T has m_language, m_user or
    // m_player; the branches for the other names are discarded, so T need not have them. With
    // bNumber false the argument stays unset, and a class without any of the three ignores both
    // parameters.
    template <class T>
    Owned<T> Make(float fNumber, bool bNumber = true)
    {
        Owned<T> p(static_cast<T*>(T::New(&m_pool, nullptr)));
        if constexpr (requires { p->m_language; }) {
            if (bNumber)
                p->m_language.Set(Number(fNumber, p.get()));
        } else if constexpr (requires { p->m_user; }) {
            if (bNumber)
                p->m_user.Set(Number(fNumber, p.get()));
        } else if constexpr (requires { p->m_player; }) {
            if (bNumber)
                p->m_player.Set(Number(fNumber, p.get()));
        }
        return p;
    }
};

// Keeps the players' names and the signed-in users as they were.
class PlayersAndUsersKept {
public:
    PlayersAndUsersKept() : m_nSignedIn(eUser::s_nSignedInMask)
    {
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            std::memcpy(m_names[i], gcPlayer::s_players[i].m_sName, gcPlayer::s_nNameSize);
        // The size comes from m_users for saving and restoring alike, so its shape has to stay
        // that of eUser::s_sNames.
        std::memcpy(m_users, eUser::s_sNames, sizeof m_users);
    }
    // Runs when the test's scope ends, also when a failed ASSERT leaves the test early.
    ~PlayersAndUsersKept()
    {
        eUser::s_nSignedInMask = m_nSignedIn;
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            std::memcpy(gcPlayer::s_players[i].m_sName, m_names[i], gcPlayer::s_nNameSize);
        std::memcpy(eUser::s_sNames, m_users, sizeof m_users);
    }

private:
    uint16_t m_nSignedIn;
    char m_names[gcPlayer::s_nNumPlayers][gcPlayer::s_nNameSize];
    char m_users[eUser::s_nNumNames][eUser::s_nNameSize];
};

} // namespace

TEST_F(GameStringsTest, EventStringGivesTheRunningEventsText)
{
    Owned<gcEventString> p(static_cast<gcEventString*>(gcEventString::New(&m_pool, nullptr)));
    EXPECT_EQ(Got(*p), u"") << "no event runs: the empty text";
    // From here on an event is running, but its parameters have no text yet.
    TestFrame frame;
    EXPECT_EQ(Got(*p), u"") << "an event without a text";
    char16_t text[] = u"Hello";
    frame.m_params.m_pText = text;
    EXPECT_EQ(Got(*p), u"Hello");
    EXPECT_EQ(Got(*p, 3), u"He");
}

TEST_F(GameStringsTest, DateTimeReadsTheInstalledClock)
{
    // The old source is set back by the last line of the test. Use EXPECT in between: a failing
    // ASSERT would return first and leave TestClock installed for later tests.
    OSTimeSource const pOld = OSHostSetTimeSource(TestClock);
    Owned<gcDateTimeString> p(static_cast<gcDateTimeString*>(gcDateTimeString::New(&m_pool, nullptr)));
    // 2000 to 2009 have 3653 days, three of them leap days, so day 3652 is the last of 2009 and
    // day 3653 starts 2010. Day 59 follows the 31 days of January and 28 of February, which makes
    // it the leap day. No field is padded: 7:05 reads as 7:5.
    struct Case {
        OSTime nTicks;
        char16_t const* pText;
    } const cases[] = {
        {TicksAt(3652, 23, 59), u"12/31/2009 23:59"},
        {TicksAt(3653, 0, 0), u"1/1/2010 0:0"},
        {TicksAt(59, 7, 5), u"2/29/2000 7:5"},
    };
    for (Case const& c : cases) {
        s_nClock = c.nTicks;
        EXPECT_EQ(Got(*p), c.pText);
    }
    // The clock still stands at the last row, and four characters fit before the terminator.
    EXPECT_EQ(Got(*p, 5), u"2/29");
    OSHostSetTimeSource(pOld);
}

TEST_F(GameStringsTest, GameStringsGiveTheBuildStampsBySelector)
{
    Owned<gcGameStrings> p(static_cast<gcGameStrings*>(gcGameStrings::New(&m_pool, nullptr)));
    // The selector has not been touched yet: a new object gives the date and time stamp.
    EXPECT_EQ(Got(*p, 256), Widened(cGetBuildDateTime()));
    p->m_nSelector = 1;
    EXPECT_EQ(Got(*p, 256), Widened(cGetBuildInfo()));
    // A selector without a stamp leaves the buffer alone instead of clearing it.
    for (int32_t nSelector : {2, 5, -1}) {
        p->m_nSelector = nSelector;
        EXPECT_EQ(Got(*p), u"unchanged") << nSelector;
    }
}

TEST_F(GameStringsTest, LanguageNamesTruncateTheirNumber)
{
    // 2.7 is cut to 2, not rounded to 3.
    EXPECT_EQ(Got(*Make<gcLanguageStrings>(2.7f)),
              Widened(cLanguage::GetLanguageNameLocalized(cLanguage::cLanguages(2))));
    // With no number set, the English name is given.
    EXPECT_EQ(Got(*Make<gcLanguageStrings>(0.0f, false)),
              Widened(cLanguage::GetLanguageNameLocalized(cLanguage::cLanguages_English)));
    EXPECT_NE(Got(*Make<gcLanguageStrings>(11.0f)), u"???");
    for (float f : {12.0f, -1.0f})
        EXPECT_EQ(Got(*Make<gcLanguageStrings>(f)), u"???") << f;
}

TEST_F(GameStringsTest, UserNamesOfSignedInUsersOnly)
{
    PlayersAndUsersKept kept;
    // Only bit 1 is set, so user 1 is the only one signed in.
    eUser::s_nSignedInMask = 0x2;
    std::memset(eUser::s_sNames[1], 'u', eUser::s_nNameSize - 1);
    eUser::s_sNames[1][eUser::s_nNameSize - 1] = '\0';
    Owned<gcUserStrings> p = Make<gcUserStrings>(1.0f);
    EXPECT_EQ(Got(*p, 100), std::u16string(19, u'u')) << "at most 20 characters with the terminator";
    EXPECT_EQ(Got(*p, 4), u"uuu");
    // 65537 is 0x10001; its low 16 bits are 1, which names user 1 again.
    EXPECT_EQ(Got(*Make<gcUserStrings>(65537.0f), 100), std::u16string(19, u'u')) << "a 16-bit user number";
    EXPECT_EQ(Got(*Make<gcUserStrings>(0.0f)), u"") << "not signed in: the empty text";
    EXPECT_EQ(Got(*Make<gcUserStrings>(7.0f)), u"");
    // An unknown selector leaves the buffer as it was, while a user who is not signed in clears
    // it.
    p->m_nSelector = 1;
    EXPECT_EQ(Got(*p), u"unchanged");
}

TEST_F(GameStringsTest, PlayerNamesForPlayersOneToEight)
{
    PlayersAndUsersKept kept;
    // Players count from 1 and the array from 0: number 1.9 is cut to 1 and reads entry 0, number
    // 8 reads entry 7.
    std::strcpy(gcPlayer::s_players[0].m_sName, "First");
    std::strcpy(gcPlayer::s_players[7].m_sName, "Eighth");
    EXPECT_EQ(Got(*Make<gcPlayerStrings>(1.9f)), u"First");
    EXPECT_EQ(Got(*Make<gcPlayerStrings>(8.0f)), u"Eighth");
    // 0.5 is cut to 0 and so falls outside 1 to 8 like the others. For such numbers reading leaves
    // the buffer alone and Set has no player to rename.
    for (float f : {0.0f, 9.0f, -1.0f, 0.5f}) {
        Owned<gcPlayerStrings> p = Make<gcPlayerStrings>(f);
        EXPECT_EQ(Got(*p), u"unchanged") << f;
        p->Set(u"Nobody");
    }
    // A Set that went to a wrong entry would show up here as "Nobody".
    for (int i = 1; i < 7; ++i)
        EXPECT_STRNE(gcPlayer::s_players[i].m_sName, "Nobody");

    Owned<gcPlayerStrings> p = Make<gcPlayerStrings>(2.0f);
    // 25 letters go in; the name ends after the 19th, "s", to leave room for the terminator.
    p->Set(u"abcdefghijklmnopqrstuvwxy");
    EXPECT_STREQ(gcPlayer::s_players[1].m_sName, "abcdefghijklmnopqrs") << "19 characters kept";
    p->m_nSelector = 1;
    p->Set(u"Other");
    EXPECT_STREQ(gcPlayer::s_players[1].m_sName, "abcdefghijklmnopqrs") << "selector 1 sets nothing";
    EXPECT_EQ(Got(*p), u"unchanged");

    // Selector 0 makes the name settable again, this time from another string value instead of a
    // plain text.
    p->m_nSelector = 0;
    Owned<gcTestStringLValue> pSource(TextValue(u"From a value"));
    p->Set(pSource.get());
    EXPECT_STREQ(gcPlayer::s_players[1].m_sName, "From a value");
}

TEST_F(GameStringsTest, LabelsNameTheNumbers)
{
    EXPECT_EQ(Name(*Owned<gcEventString>(static_cast<gcEventString*>(gcEventString::New(&m_pool, nullptr)))),
              "EventString");
    EXPECT_EQ(Name(*Owned<gcDateTimeString>(static_cast<gcDateTimeString*>(gcDateTimeString::New(&m_pool, nullptr)))),
              "CurrentDateTime");
    EXPECT_EQ(Name(*Owned<gcGameStrings>(static_cast<gcGameStrings*>(gcGameStrings::New(&m_pool, nullptr)))),
              "Game.???");
    // An unset number shows as a plain 0, a set one with three decimals.
    EXPECT_EQ(Name(*Make<gcUserStrings>(0.0f, false)), "User[0].???");
    EXPECT_EQ(Name(*Make<gcPlayerStrings>(2.0f)), "Player[2.000].???");

    Owned<gcLanguageStrings> pLanguage = Make<gcLanguageStrings>(3.0f);
    // The buffer starts with a text, so a GetName that appended to it would be noticed.
    char buffer[gcExpression::s_nTextCapacity] = "replaced";
    pLanguage->GetName(buffer);
    EXPECT_STREQ(buffer, "LanguageName( 3.000 )") << "the buffer's text is replaced";
}

TEST_F(GameStringsTest, BlocksReadBackTheirNumbersAndSelectors)
{
    Owned<gcPlayerStrings> pPlayer = Make<gcPlayerStrings>(3.0f);
    // 4 is not the selector a new object starts with, so finding it after the read shows that the
    // block carried it.
    pPlayer->m_nSelector = 4;
    // The reader is made without a number, so the expression found in it afterwards must have come
    // from the block.
    Owned<gcPlayerStrings> pPlayerRead = Make<gcPlayerStrings>(0.0f, false);
    ASSERT_TRUE(RoundTrip(*pPlayer, *pPlayerRead));
    EXPECT_EQ(pPlayerRead->m_nSelector, 4);
    ASSERT_NE(pPlayerRead->m_player.Get(), nullptr);
    EXPECT_EQ(pPlayerRead->m_player.Evaluate(), 3.0f);

    Owned<gcUserStrings> pUser = Make<gcUserStrings>(2.0f);
    pUser->m_nSelector = 9;
    Owned<gcUserStrings> pUserRead = Make<gcUserStrings>(0.0f, false);
    ASSERT_TRUE(RoundTrip(*pUser, *pUserRead));
    EXPECT_EQ(pUserRead->m_nSelector, 9);
    EXPECT_EQ(pUserRead->m_user.Evaluate(), 2.0f);

    Owned<gcGameStrings> pGame(static_cast<gcGameStrings*>(gcGameStrings::New(&m_pool, nullptr)));
    pGame->m_nSelector = 1;
    Owned<gcGameStrings> pGameRead(static_cast<gcGameStrings*>(gcGameStrings::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*pGame, *pGameRead));
    EXPECT_EQ(pGameRead->m_nSelector, 1);

    Owned<gcLanguageStrings> pLanguage = Make<gcLanguageStrings>(5.0f);
    Owned<gcLanguageStrings> pLanguageRead = Make<gcLanguageStrings>(0.0f, false);
    ASSERT_TRUE(RoundTrip(*pLanguage, *pLanguageRead));
    EXPECT_EQ(pLanguageRead->m_language.Evaluate(), 5.0f);

    // Each class reads exactly its own version.
    struct Case {
        cType const* pType;
        unsigned int nVersion;
    } const cases[] = {{gcEventString::Type(), 1},     {gcDateTimeString::Type(), 1}, {gcGameStrings::Type(), 1},
                       {gcLanguageStrings::Type(), 1}, {gcUserStrings::Type(), 2},    {gcPlayerStrings::Type(), 2}};
    for (Case const& c : cases) {
        Owned<cBase> pObject(c.pType->GetNewFunc()(&m_pool, nullptr));
        // An empty block one version too high, for example 3 for the user names, has to be
        // refused.
        FileBytes const bytes = Write([&](cFile& file) { cWriteBlock block(file, c.nVersion + 1); });
        EXPECT_FALSE(Read(bytes, *pObject)) << c.pType->GetClassName();
        Owned<cBase> pFresh(c.pType->GetNewFunc()(&m_pool, nullptr));
        // The object that refused the block must still be able to read a good one.
        EXPECT_TRUE(RoundTrip(*pFresh, *pObject)) << c.pType->GetClassName();
    }
}
