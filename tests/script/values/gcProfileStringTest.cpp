// Profile and statistics texts: which profile a number names (the current
// one in a network game), each selector's text read and set, names kept as
// typed, the stored profiles read only, no game and no statistics service,
// the editor labels and the blocks.
#include "script/values/gcProfileString.h"

#include "game/gcGameSettings.h"
#include "game/gcProfile.h"
#include "net/gcNetGame.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// Each test starts with a game whose settings hold two profiles, Alpha at 0 and Beta at 1, with
// Alpha current. The texts made by Text() are given no settings; they find them through the game
// that m_game keeps alive.
class ProfileStringTest : public StringTest {
protected:
    void SetUp() override
    {
        StringTest::SetUp();
        m_game.emplace();
        ASSERT_NE(m_game->Get(), nullptr);
        gcGameSettings& settings = Settings();
        settings.m_profiles.SetSize(2);
        for (int i = 0; i < 2; ++i) {
            auto* pProfile = static_cast<gcProfile*>(gcProfile::New(&gcGame::s_gamePool, &settings));
            cName name;
            name.Set(i == 0 ? "Alpha" : "Beta");
            pProfile->SetName(name);
            settings.m_profiles.Set(i, pProfile);
        }
        settings.m_nCurrentProfile = 0;
    }
    void TearDown() override
    {
        // The flags are static and outlive the game, so a test that sets s_nRunning would
        // otherwise turn the following tests into network games.
        gcNetGame::s_nFlags = m_nNetFlags;
        m_game.reset();
        StringTest::TearDown();
    }
    gcGameSettings& Settings() { return m_game->Get()->m_settings; }
    gcProfile& Profile(int i) { return *Settings().m_profiles[i]; }
    // Without a number m_number stays empty, which is a different case from the number 0: it means
    // the current profile, not the first one. A given number is owned by the text it is set on.
    Owned<gcProfileString> Text(int32_t nSelector, std::optional<float> number = std::nullopt)
    {
        Owned<gcProfileString> p(static_cast<gcProfileString*>(gcProfileString::New(&m_pool, nullptr)));
        p->m_nSelector = nSelector;
        if (number)
            p->m_number.Set(Number(*number, p.get()));
        return p;
    }

    std::optional<TestGame> m_game;
    // Taken when the fixture is constructed, before SetUp and the test body can change the flags.
    uint32_t const m_nNetFlags = gcNetGame::s_nFlags;
};

} // namespace

TEST_F(ProfileStringTest, NumberNamesTheProfileAndANetworkGameTheCurrentOne)
{
    EXPECT_EQ(Got(*Text(0)), u"Alpha") << "no number: the current profile";
    // The number is cut to a whole index, not rounded: 1.9 gives 1, Beta. Rounding would give 2,
    // which names no profile.
    EXPECT_EQ(Got(*Text(0, 1.9f)), u"Beta");
    for (float f : {2.0f, -1.0f})
        EXPECT_EQ(Got(*Text(0, f)), u"") << f;
    Settings().m_nCurrentProfile = 1;
    EXPECT_EQ(Got(*Text(0)), u"Beta");

    Settings().m_nCurrentProfile = 0;
    gcNetGame::s_nFlags |= gcNetGame::s_nRunning;
    EXPECT_EQ(Got(*Text(0, 1.0f)), u"Alpha") << "a network game reads the current profile";
    // Outside a network game 7 would be past the two profiles and read as empty; here the number
    // has no effect.
    EXPECT_EQ(Got(*Text(0, 7.0f)), u"Alpha");
}

TEST_F(ProfileStringTest, SelectorsReadAndSetTheirTexts)
{
    Owned<gcProfileString> pName = Text(0, 1.0f);
    pName->Set(u"Twelve chars");
    EXPECT_STREQ(Profile(1).GetName(), "Twelve c") << "8 characters kept";
    pName->Set(u"a%sb");
    EXPECT_STREQ(Profile(1).GetName(), "a%sb") << "stored as typed";
    EXPECT_EQ(Got(*pName), u"a%sb");

    // Selector 3 works on m_szNewName, apart from the name itself, with the same limit: the ninth
    // character of Newcomer1 is dropped.
    Owned<gcProfileString> pPending = Text(3, 1.0f);
    pPending->Set(u"Newcomer1");
    EXPECT_STREQ(Profile(1).m_szNewName, "Newcomer");
    EXPECT_EQ(Got(*pPending), u"Newcomer");

    std::u16string const longText(200, u'w');
    for (int32_t nSelector : {4, 5}) {
        Owned<gcProfileString> p = Text(nSelector);
        p->Set(longText.c_str());
        EXPECT_EQ(Got(*p, 260), std::u16string(127, u'w')) << nSelector;
        EXPECT_EQ(Got(*p, 4), u"www");
    }
    EXPECT_EQ(std::u16string(Profile(0).m_displayName), std::u16string(127, u'w'));

    // A profile string whose key names no set's entry reads as empty.
    EXPECT_EQ(Got(*Text(1)), u"");
    // 6 and -1 lie just outside the selectors used in these tests, 0 to 5. Setting through them
    // has to leave the name alone, which the last check shows.
    for (int32_t nSelector : {6, -1}) {
        Owned<gcProfileString> p = Text(nSelector);
        EXPECT_EQ(Got(*p), u"") << nSelector;
        p->Set(u"x");
    }
    EXPECT_STREQ(Profile(0).GetName(), "Alpha");
}

TEST_F(ProfileStringTest, StoredProfilesAreReadOnly)
{
    gcGameSettings& settings = Settings();
    // Three headers but a count of 2: index 2 exists in the list and still must read as empty,
    // since only the first two count as found.
    ASSERT_TRUE(settings.m_profileHeaders.SetSize(3, gcProfileHeader{}));
    settings.m_nProfileCount = 2;
    std::strcpy(settings.m_profileHeaders[0].m_szName, "Stored0");
    // memcpy leaves out the terminator, so the reader has to stop by its own limit of 8.
    std::memcpy(settings.m_profileHeaders[1].m_szName, "ninechars", 9);
    Owned<gcProfileString> p = Text(2, 1.0f);
    EXPECT_EQ(Got(*p), u"ninechar") << "at most 8 characters even unterminated";
    EXPECT_EQ(Got(*Text(2, 0.0f)), u"Stored0");
    EXPECT_EQ(Got(*Text(2, 2.0f)), u"") << "beyond the profiles found";
    // Now index 3 passes the count of 5 but not the list of three headers, so the smaller of the
    // two is the limit.
    settings.m_nProfileCount = 5;
    EXPECT_EQ(Got(*Text(2, 3.0f)), u"") << "a count beyond the list is bounded by it";
    p->Set(u"Changed");
    EXPECT_EQ(std::memcmp(settings.m_profileHeaders[1].m_szName, "ninechars", 9), 0);
}

TEST_F(ProfileStringTest, WithoutAGameNothingIsFound)
{
    m_game.reset();
    Owned<gcProfileString> p = Text(0);
    EXPECT_EQ(Got(*p), u"");
    p->Set(u"ignored");
    EXPECT_EQ(Got(*Text(2)), u"");
}

TEST_F(ProfileStringTest, LabelsAndBlocks)
{
    Owned<gcProfileString> p = Text(0);
    char buffer[gcExpression::s_nTextCapacity] = "replaced";
    p->GetName(buffer);
    EXPECT_STREQ(buffer, "Profile[0].???");
    p = Text(1, 2.0f);
    EXPECT_EQ(Name(*p), "Profile[2.000].???.String[<none>]");

    p->m_key.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_INITIATOR;
    Owned<gcProfileString> pRead = Text(0);
    ASSERT_TRUE(RoundTrip(*p, *pRead));
    EXPECT_EQ(pRead->m_nSelector, 1);
    EXPECT_EQ(pRead->m_number.Evaluate(), 2.0f);
    EXPECT_EQ(pRead->m_key.m_source.m_nKind, gcDesiredEnumerationEntryHelper::KIND_INITIATOR);

    FileBytes const other = Write([&](cFile& file) { cWriteBlock block(file, 2); });
    EXPECT_FALSE(Read(other, *pRead));
    EXPECT_EQ(pRead->m_nSelector, 1) << "left as it was";
}

TEST_F(ProfileStringTest, StatisticsWithoutAServiceChangeNothing)
{
    Owned<gcStatsTrackingStrings> p(
        static_cast<gcStatsTrackingStrings*>(gcStatsTrackingStrings::New(&m_pool, nullptr)));
    p->m_record.Set(Number(3.0f, p.get()));
    p->m_pPath.Set(TextValue(u"stats/score", p.get()));
    // Neither the record nor the path holds this word; it is what the buffer contained before, so
    // Get wrote nothing.
    EXPECT_EQ(Got(*p), u"unchanged");
    p->Set(u"100");
    EXPECT_EQ(Name(*p), "StatsTracking.???[text]");
    p->m_pPath.Set(nullptr);
    EXPECT_EQ(Name(*p), "StatsTracking.???");

    p->m_nSelector = 1;
    p->m_pPath.Set(TextValue(u"path", p.get()));
    Owned<gcStatsTrackingStrings> pRead(
        static_cast<gcStatsTrackingStrings*>(gcStatsTrackingStrings::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*p, *pRead));
    EXPECT_EQ(pRead->m_nSelector, 1);
    EXPECT_EQ(pRead->m_record.Evaluate(), 3.0f);
    ASSERT_NE(pRead->m_pPath.Get(), nullptr);
    EXPECT_EQ(pRead->m_pPath->GetOwner(), pRead.get());

    // A number where the path belongs leaves no path.
    Owned<gcValue> pNumber(Number(1.0f));
    // The fields in the order Read expects them: base class, selector, record, path. The path's
    // place gets a plain number, which is a gcValue but not a text.
    FileBytes const bytes = Write([&](cFile& file) {
        cWriteBlock block(file, 1);
        p->gcStringLValue::Write(file);
        block.Write(0);
        p->m_record.Write(block);
        block.WriteBase(pNumber.get());
    });
    // Read still succeeds. The path from the earlier round trip is gone, and the selector goes
    // from 1 to the 0 written here.
    ASSERT_TRUE(Read(bytes, *pRead));
    EXPECT_EQ(pRead->m_pPath.Get(), nullptr);
    EXPECT_EQ(pRead->m_nSelector, 0);
}
