/*
 * Checks how the game picks its text and voice language and finds language-specific files. The
 * console setting gives a first choice, a /language key on the command line may replace it, and
 * the configuration record decides whether the choice is supported and which voice goes with it.
 * The results land in cLanguage::s_languages, text at 0 and voice at 1, which the file search then
 * follows. The subscriber tests cover a list of the supported languages. Much of this state is
 * global, so the fixture resets it before each test, and subscribers must be detached before the
 * final check.
 */
#include "core/cLanguage.h"

#include "core/cCommandLine.h"
#include "core/cConfigBase.h"
#include "core/cFile.h"
#include "core/cStr.h"
#include "sdk/dvd.h"
#include "sdk/sc.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using L = cLanguage::cLanguages;

constexpr L kEnglish = cLanguage::cLanguages_English;
constexpr L kSpanish = cLanguage::cLanguages_Spanish;
constexpr L kFrench = cLanguage::cLanguages_French;
constexpr L kGerman = cLanguage::cLanguages_German;
constexpr L kDutch = cLanguage::cLanguages_Dutch;
constexpr L kItalian = cLanguage::cLanguages_Italian;
constexpr L kJapanese = cLanguage::cLanguages_Japanese;
constexpr L kChinese = cLanguage::cLanguages_Chinese;
constexpr L kKorean = cLanguage::cLanguages_Korean;

// A language item: the bits of a float in a pointer.
void* ItemOf(float fValue) { return reinterpret_cast<void*>(static_cast<uintptr_t>(std::bit_cast<uint32_t>(fValue))); }

// Takes the raw pattern, for items such as infinity or NaN. Going through uintptr_t widens the 32
// bits with zeros where pointers are larger.
void* ItemOfBits(uint32_t nBits) { return reinterpret_cast<void*>(static_cast<uintptr_t>(nBits)); }

// Each test starts as a fresh program does: English console, no command
// line, no configuration record, English text and voice, no subscribers.
class LanguageTest : public testing::Test {
protected:
    // The command line pointer is saved before it is cleared, since TearDown puts it back. The
    // record pointer and the subscriber head are set to null directly; no object is deleted
    // through them here.
    void SetUp() override
    {
        SCHostReset();
        m_pSavedCommandLine = s_sCommandLine;
        s_sCommandLine = nullptr;
        cFile::s_dataDir.Set("%s", "");
        cConfigBase::s_pInstance = nullptr;
        cLanguage::s_languages[0] = kEnglish;
        cLanguage::s_languages[1] = kEnglish;
        cLanguage::s_pSubscribers[0] = nullptr;
    }

    void TearDown() override
    {
        delete m_pConfig;
        SCHostReset();
        s_sCommandLine = m_pSavedCommandLine;
        // SetUp clears the head for the next test, so a forgotten subscriber has to be reported
        // here.
        EXPECT_EQ(cLanguage::s_pSubscribers[0], nullptr) << "a test left subscribers linked";
    }

    // Makes the current configuration record support exactly the given text
    // languages, with the default voice languages.
    cConfigWii& Support(std::vector<L> const& languages)
    {
        // The previous record goes first, so a reference returned by an earlier call is dead from
        // here on.
        delete m_pConfig;
        m_pConfig = static_cast<cConfigWii*>(cConfigWii::New(TestRecordPool(), nullptr));
        for (bool& bSupported : m_pConfig->m_bTextLanguageSupported)
            bSupported = false;
        for (L language : languages)
            m_pConfig->m_bTextLanguageSupported[language] = true;
        return *m_pConfig;
    }

    // Writes the pair directly, without the support check that SetLanguage makes, so a test can
    // start from any combination.
    void Languages(L text, L voice)
    {
        cLanguage::s_languages[0] = text;
        cLanguage::s_languages[1] = voice;
    }

    // Owned by the fixture: a test that deletes the record itself must also set this to null, or
    // TearDown deletes it twice.
    cConfigWii* m_pConfig = nullptr;
    char const* m_pSavedCommandLine = nullptr;
};

TEST_F(LanguageTest, NamesOfEveryLanguage)
{
    struct Case {
        int nLanguage;
        char const* pName;
        char const* pShort;
        char const* pLocalized;
    } const cases[] = {
        {0, "English", "eng", "English"},
        {1, "Spanish", "spa", "Espa\xF1ol"},
        {2, "French", "fre",
         "Fran\xE7"
         "ais"},
        {3, "German", "ger", "Deutsch"},
        {4, "Dutch", "dut", "Nederlands"},
        {5, "Italian", "ita", "Italiano"},
        {6, "Danish", "dan", "Dansk"},
        {7, "Swedish", "swe", "Svenska"},
        {8, "Japanese", "jap", "Japanese"},
        {9, "Chinese", "chi", "Chinese"},
        {10, "Korean", "kor", "Korean"},
        {11, "Russian", "rus", "Russian"},
        {12, "???", "???", "???"},
        {-1, "???", "???", "???"},
        {0x7FFFFFFF, "???", "???", "???"},
    };
    for (Case const& c : cases) {
        L language = static_cast<L>(c.nLanguage);
        EXPECT_STREQ(cLanguage::GetLanguageName(language), c.pName) << c.nLanguage;
        EXPECT_STREQ(cLanguage::GetLanguageShortName(language), c.pShort) << c.nLanguage;
        EXPECT_STREQ(cLanguage::GetLanguageNameLocalized(language), c.pLocalized) << c.nLanguage;
    }
    // One ISO 8859-1 byte each, not a UTF-8 pair.
    EXPECT_EQ(std::strlen(cLanguage::GetLanguageNameLocalized(kSpanish)), 7u);
    EXPECT_EQ(static_cast<uint8_t>(cLanguage::GetLanguageNameLocalized(kSpanish)[4]), 0xF1);
    EXPECT_EQ(std::strlen(cLanguage::GetLanguageNameLocalized(kFrench)), 8u);
    EXPECT_EQ(static_cast<uint8_t>(cLanguage::GetLanguageNameLocalized(kFrench)[4]), 0xE7);
}

TEST_F(LanguageTest, ConsoleCodesMapToLanguages)
{
    struct Case {
        uint8_t nCode;
        L language;
    } const cases[] = {
        {SC_LANG_JAPANESE, kJapanese}, {SC_LANG_ENGLISH, kEnglish},      {SC_LANG_GERMAN, kGerman},
        {SC_LANG_FRENCH, kFrench},     {SC_LANG_SPANISH, kSpanish},      {SC_LANG_ITALIAN, kItalian},
        {SC_LANG_DUTCH, kDutch},       {SC_LANG_SIMP_CHINESE, kChinese}, {SC_LANG_TRAD_CHINESE, kChinese},
        {SC_LANG_KOREAN, kKorean},
    };
    for (Case const& c : cases) {
        // The setting is changed between calls, so GetSystemLanguage has to follow it each time.
        // Both Chinese codes give the one Chinese language.
        ASSERT_TRUE(SCHostSetLanguage(c.nCode));
        EXPECT_EQ(cLanguage::GetSystemLanguage(), c.language) << "console code " << int(c.nCode);
    }
}

// A match needs the whole English name: a prefix, a trailing space, a short name or a localized
// name misses.
TEST_F(LanguageTest, EnglishNamesMatchIgnoringCase)
{
    struct Case {
        char const* pName;
        bool bFound;
        L language;
    } const cases[] = {
        {"FRENCH", true, kFrench},
        {"german", true, kGerman},
        {"ItAlIaN", true, kItalian},
        {"Russian", true, cLanguage::cLanguages_Russian},
        {"fr", false, kEnglish},
        {"French ", false, kEnglish},
        {"Fran\xE7"
         "ais",
         false, kEnglish},
        {"eng", false, kEnglish},
        {"", false, kEnglish},
        {nullptr, false, kEnglish},
    };
    for (Case const& c : cases) {
        L language = static_cast<L>(-7);
        EXPECT_EQ(cLanguage::GetLanguage(c.pName, &language), c.bFound) << (c.pName ? c.pName : "null");
        EXPECT_EQ(language, c.bFound ? c.language : static_cast<L>(-7)) << "nothing stored for a miss";
    }
}

TEST_F(LanguageTest, SupportComesFromTheConfigurationRecord)
{
    for (int i = -1; i <= 12; ++i) {
        EXPECT_FALSE(cLanguage::IsTextLanguageSupported(static_cast<L>(i))) << "no record, language " << i;
        EXPECT_EQ(cLanguage::GetSupportedVoiceLanguage(static_cast<L>(i)), kEnglish);
    }
    cConfigWii& config = Support({kEnglish, kGerman});
    // Text support and voice choice are separate lookups: a voice entry is used even where it
    // names another language, or where the text language is unsupported, as with Italian below.
    config.m_nVoiceLanguage[kGerman] = kEnglish;
    config.m_nVoiceLanguage[kEnglish] = kSpanish;
    EXPECT_TRUE(cLanguage::IsTextLanguageSupported(kEnglish));
    EXPECT_TRUE(cLanguage::IsTextLanguageSupported(kGerman));
    EXPECT_FALSE(cLanguage::IsTextLanguageSupported(kFrench));
    EXPECT_FALSE(cLanguage::IsTextLanguageSupported(static_cast<L>(12)));
    EXPECT_FALSE(cLanguage::IsTextLanguageSupported(static_cast<L>(-1)));
    EXPECT_EQ(cLanguage::GetSupportedVoiceLanguage(kGerman), kEnglish);
    EXPECT_EQ(cLanguage::GetSupportedVoiceLanguage(kEnglish), kSpanish);
    EXPECT_EQ(cLanguage::GetSupportedVoiceLanguage(kItalian), kItalian);
    EXPECT_EQ(cLanguage::GetSupportedVoiceLanguage(static_cast<L>(12)), kEnglish);

    // Once the record is destroyed, nothing is supported any more.
    delete m_pConfig;
    m_pConfig = nullptr;
    EXPECT_FALSE(cLanguage::IsTextLanguageSupported(kEnglish));
    EXPECT_EQ(cLanguage::GetSupportedVoiceLanguage(kEnglish), kEnglish);
}

// A request that is not supported is replaced by the supported language with the lowest number,
// and the voice is then looked up for the replacement. Dutch with only German (3) and Italian (5)
// supported gives German text and, through the entry set below, Italian voice. If the record
// supports nothing, the request stands; without a record it also stands, and the voice is English.
TEST_F(LanguageTest, UnsupportedLanguagesFallBackToTheLowestSupported)
{
    struct Case {
        char const* pWhat;
        bool bConfig;
        std::vector<L> supported;
        L request;
        L text;
        L voice;
    } const cases[] = {
        {"a supported language", true, {kEnglish, kSpanish}, kSpanish, kSpanish, kSpanish},
        {"only English and German", true, {kEnglish, kGerman}, kSpanish, kEnglish, kGerman},
        {"lowest is not English", true, {kItalian, kGerman}, kDutch, kGerman, kItalian},
        {"none supported", true, {}, kFrench, kFrench, kDutch},
        {"no configuration record", false, {}, kFrench, kFrench, kEnglish},
    };
    for (Case const& c : cases) {
        if (c.bConfig) {
            cConfigWii& config = Support(c.supported);
            // Voice languages that differ from the text language, to tell
            // which entry was taken.
            config.m_nVoiceLanguage[kEnglish] = kGerman;
            config.m_nVoiceLanguage[kGerman] = kItalian;
            config.m_nVoiceLanguage[kFrench] = kDutch;
        } else {
            delete m_pConfig;
            m_pConfig = nullptr;
        }
        // Japanese is expected in no row, so a call that changed nothing would fail.
        Languages(kJapanese, kJapanese);
        cLanguage::SetLanguage(c.request);
        EXPECT_EQ(cLanguage::s_languages[0], c.text) << c.pWhat;
        EXPECT_EQ(cLanguage::s_languages[1], c.voice) << c.pWhat;
    }
}

TEST_F(LanguageTest, ValuesThatNameNoLanguageChangeNothing)
{
    Support({kEnglish, kFrench});
    Languages(kFrench, kDutch);
    for (int nValue : {12, -1, 0x7FFFFFFF, int(0x80000000)}) {
        cLanguage::SetLanguage(static_cast<L>(nValue));
        EXPECT_EQ(cLanguage::s_languages[0], kFrench) << nValue;
        EXPECT_EQ(cLanguage::s_languages[1], kDutch) << nValue;
    }
}

// The three sources apply in order. With a German console, "/language FRENCH" replaces German with
// French, which is supported and stays; "/language fr" names nothing, so German stays. A Japanese
// console with English and Spanish supported falls back to English, the lower number.
TEST_F(LanguageTest, StartUpTakesConsoleThenCommandLineThenSupport)
{
    struct Case {
        char const* pWhat;
        uint8_t nConsole;
        char const* pCommandLine;
        std::vector<L> supported;
        L text;
    } const cases[] = {
        {"the console's language", SC_LANG_FRENCH, nullptr, {kEnglish, kFrench}, kFrench},
        {"traditional Chinese console", SC_LANG_TRAD_CHINESE, "", {kEnglish, kChinese}, kChinese},
        {"the key overrides the console", SC_LANG_GERMAN, "/language FRENCH", {kFrench, kGerman}, kFrench},
        {"a key with an equals sign", SC_LANG_GERMAN, "game /x /LANGUAGE=spanish", {kSpanish, kGerman}, kSpanish},
        {"a quoted value", SC_LANG_GERMAN, "/language \"Italian\"", {kItalian, kGerman}, kItalian},
        {"an unknown name leaves the console's", SC_LANG_GERMAN, "/language fr", {kFrench, kGerman}, kGerman},
        {"the key without a value", SC_LANG_GERMAN, "/language", {kFrench, kGerman}, kGerman},
        {"an unsupported console language", SC_LANG_JAPANESE, nullptr, {kEnglish, kSpanish}, kEnglish},
        {"an unsupported key language", SC_LANG_SPANISH, "/language russian", {kSpanish, kGerman}, kSpanish},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(SCHostSetLanguage(c.nConsole));
        s_sCommandLine = c.pCommandLine;
        Support(c.supported);
        // Korean is expected in no row, so both entries must have been set by Initialize.
        Languages(kKorean, kKorean);
        EXPECT_TRUE(cLanguage::Initialize()) << c.pWhat;
        EXPECT_EQ(cLanguage::s_languages[0], c.text) << c.pWhat;
        EXPECT_EQ(cLanguage::s_languages[1], c.text) << c.pWhat << ": default voice languages";
        cLanguage::Uninitialize();
    }
}

TEST_F(LanguageTest, StartUpFollowsAConfigurationReadFromDisc)
{
    TestDisc disc;
    {
        // The stored record is written out and destroyed inside this block, before Support creates
        // the live one, so the two never exist together.
        auto pStored = Own(static_cast<cConfigWii*>(cConfigWii::New(TestRecordPool(), nullptr)));
        for (int i = 0; i < cConfigBase::s_nNumLanguages; ++i)
            pStored->m_bTextLanguageSupported[i] = i == kGerman || i == kFrench;
        pStored->m_nVoiceLanguage[kFrench] = kGerman;
        cFile file;
        ASSERT_TRUE(file.Create("config.bin"));
        pStored->Write(file);
        file.Close(false);
        pStored.reset();
    }
    // The record the game creates holds the defaults until the file is read.
    Support({kEnglish});
    cFile file;
    ASSERT_TRUE(file.Open("config.bin"));
    // Read replaces the English-only support inside the existing object, which stays the current
    // record, so Initialize sees the new values.
    ASSERT_TRUE(m_pConfig->Read(file, TestRecordPool()));
    file.Close(false);
    ASSERT_EQ(cConfigBase::s_pInstance, m_pConfig);

    struct Case {
        uint8_t nConsole;
        L text;
        L voice;
    } const cases[] = {
        {SC_LANG_FRENCH, kFrench, kGerman}, // supported, with the stored voice language
        {SC_LANG_GERMAN, kGerman, kGerman},
        {SC_LANG_ENGLISH, kFrench, kGerman}, // English is no longer supported: French is the lowest
    };
    // The languages are not reset between rows; the expected text goes from English to French,
    // German and French again, so a skipped update would show.
    for (Case const& c : cases) {
        ASSERT_TRUE(SCHostSetLanguage(c.nConsole));
        EXPECT_TRUE(cLanguage::Initialize());
        EXPECT_EQ(cLanguage::s_languages[0], c.text) << "console code " << int(c.nConsole);
        EXPECT_EQ(cLanguage::s_languages[1], c.voice) << "console code " << int(c.nConsole);
    }
}

// ---------------------------------------------------------------------------
// The subscriber over the supported languages

class LanguageSubscriberTest : public LanguageTest {
protected:
    // Detaching comes before deleting, so the shared list is not left pointing at freed memory,
    // and before the base TearDown, which checks that the list is empty. Detaching one that is
    // already detached changes nothing.
    void TearDown() override
    {
        for (cLanguageSubscriber* p : m_subscribers) {
            p->Detach();
            delete p;
        }
        LanguageTest::TearDown();
    }

    // The result is not attached yet. The fixture owns it, so tests must not delete it.
    cLanguageSubscriber* Make()
    {
        auto* p = static_cast<cLanguageSubscriber*>(cLanguageSubscriber::New(TestRecordPool(), nullptr));
        m_subscribers.push_back(p);
        return p;
    }

    std::vector<cLanguageSubscriber*> m_subscribers;
};

TEST_F(LanguageSubscriberTest, IsRegisteredUnderListSubscriber)
{
    cType const* pType = cLanguageSubscriber::Type();
    EXPECT_EQ(&cType::s_types[239], pType);
    EXPECT_EQ(pType->GetParentType(), cListSubscriber::Type());
    EXPECT_EQ(pType->GetFlags(), 0u);
    EXPECT_EQ(pType->GetDataDir(), nullptr);
    cLanguageSubscriber* p = Make();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsExactlyA(pType));
    EXPECT_FALSE(p->m_bAttached);
    EXPECT_EQ(p->m_nSelected, -1);
}

// An item is the language number plus one, as a float. The offset keeps English (0) from becoming
// 0.0, whose bits are all zero and would equal the null item returned outside the list. Indexes
// count supported languages only: with English, French (2) and Italian (5), index 1 gives 3.0 and
// index 2 gives 6.0.
TEST_F(LanguageSubscriberTest, ItemsAreSupportedLanguagesAsFloatBits)
{
    Support({kEnglish, kFrench, kItalian});
    cLanguageSubscriber* p = Make();
    EXPECT_EQ(p->GetItem(0), ItemOfBits(0x3F800000)) << "English is the float 1.0";
    EXPECT_EQ(p->GetItem(1), ItemOf(3.0f)) << "French";
    EXPECT_EQ(p->GetItem(2), ItemOf(6.0f)) << "Italian";
    EXPECT_EQ(p->GetItem(3), nullptr);
    EXPECT_EQ(p->GetItem(-1), nullptr);

    struct Case {
        uint32_t nBits;
        int nIndex;
    } const cases[] = {
        {std::bit_cast<uint32_t>(1.0f), 0},
        {std::bit_cast<uint32_t>(3.0f), 1},
        {std::bit_cast<uint32_t>(6.0f), 2},
        {std::bit_cast<uint32_t>(6.75f), 2}, // truncated toward zero
        {std::bit_cast<uint32_t>(2.0f), -1}, // Spanish is not supported
        {std::bit_cast<uint32_t>(0.0f), -1}, // the null item
        {std::bit_cast<uint32_t>(0.5f), -1},
        {std::bit_cast<uint32_t>(-1.0f), -1},
        {std::bit_cast<uint32_t>(13.0f), -1},
        {std::bit_cast<uint32_t>(3e9f), -1},
        {std::bit_cast<uint32_t>(-3e9f), -1},
        {0x7F800000, -1}, // infinity
        {0x7FC00000, -1}, // NaN
    };
    // GetIndex goes the other way. 6.75 is cut to 6, meaning language 5, Italian, at index 2. 13.0
    // would be language 12, one past the last. 3e9, infinity and NaN do not fit a 32-bit int,
    // where a plain conversion is undefined, and must also give -1.
    for (Case const& c : cases)
        EXPECT_EQ(p->GetIndex(ItemOfBits(c.nBits)), c.nIndex) << std::bit_cast<float>(c.nBits);

    // Without a configuration record the list is empty.
    delete m_pConfig;
    m_pConfig = nullptr;
    // The subscriber was made while the record existed, yet it now finds nothing: the languages
    // are looked up in the current record, not remembered.
    EXPECT_EQ(p->GetItem(0), nullptr);
    EXPECT_EQ(p->GetIndex(ItemOf(1.0f)), -1);
}

TEST_F(LanguageSubscriberTest, AttachReportsTheSupportedLanguages)
{
    Support({kEnglish, kFrench, kItalian});
    cLanguageSubscriber* pFirst = Make();
    pFirst->SetNumVisible(2);
    pFirst->Attach();
    EXPECT_TRUE(pFirst->m_bAttached);
    EXPECT_EQ(pFirst->m_nCount, 3);
    EXPECT_EQ(pFirst->m_nSelected, 0);
    EXPECT_EQ(pFirst->m_nFirstVisible, 0);
    EXPECT_EQ(cLanguage::s_pSubscribers[0], pFirst);

    cLanguageSubscriber* pSecond = Make();
    pSecond->Attach();
    EXPECT_EQ(cLanguage::s_pSubscribers[0], pFirst);
    // The list is a ring: the last subscriber points back to the first, and the head stays on the
    // one attached first.
    EXPECT_EQ(pFirst->m_pNext, pSecond);
    EXPECT_EQ(pSecond->m_pNext, pFirst);
    EXPECT_EQ(pSecond->m_nCount, 3);

    // The source's notifications reach both.
    cListSubscriber::NotifyRemove(cLanguage::s_pSubscribers[0], ItemOf(1.0f));
    // The record still supports English; the counts drop from 3 to 2 because the notification
    // reached both subscribers through the ring.
    EXPECT_EQ(pFirst->m_nCount, 2);
    EXPECT_EQ(pSecond->m_nCount, 2);

    pFirst->Detach();
    // Removing the head moves it to the next subscriber, which then links to itself; removing the
    // last one leaves null.
    EXPECT_EQ(cLanguage::s_pSubscribers[0], pSecond);
    EXPECT_FALSE(pFirst->m_bAttached);
    EXPECT_EQ(pFirst->m_nCount, 0);
    EXPECT_EQ(pFirst->m_pNext, nullptr);
    EXPECT_EQ(pSecond->m_pNext, pSecond);
    pFirst->Detach();
    EXPECT_EQ(cLanguage::s_pSubscribers[0], pSecond) << "detaching again changes nothing";
    pSecond->Detach();
    EXPECT_EQ(cLanguage::s_pSubscribers[0], nullptr);
}

// A copy holds the source's link pointers although no ring member points to it. Here its next and
// previous are both pOther. An ordinary unlink through them would link pOther to itself and drop
// pSource from the ring, so Detach must clear only the copy's own state.
TEST_F(LanguageSubscriberTest, CopyOfAnAttachedSubscriberDetachesAlone)
{
    Support({kEnglish, kGerman});
    cLanguageSubscriber* pSource = Make();
    pSource->Attach();
    cLanguageSubscriber* pOther = Make();
    pOther->Attach();

    cBase* pCopyBase = pSource->Copy(TestRecordPool(), nullptr);
    ASSERT_NE(pCopyBase, nullptr);
    auto* pCopy = static_cast<cLanguageSubscriber*>(pCopyBase);
    m_subscribers.push_back(pCopy);
    EXPECT_TRUE(pCopy->IsExactlyA(cLanguageSubscriber::Type()));
    EXPECT_EQ(pCopy->m_nCount, 2);
    EXPECT_EQ(pCopy->m_pNext, pOther) << "the copy carries its source's links";

    pCopy->Detach();
    EXPECT_EQ(cLanguage::s_pSubscribers[0], pSource);
    EXPECT_EQ(pSource->m_pNext, pOther);
    EXPECT_EQ(pOther->m_pNext, pSource);
    EXPECT_EQ(pSource->m_pPrev, pOther);
    EXPECT_EQ(pOther->m_pPrev, pSource);
    EXPECT_EQ(pCopy->m_pNext, nullptr);
    EXPECT_FALSE(pCopy->m_bAttached);
}

TEST_F(LanguageSubscriberTest, StoredFormNestsTheListSubscriberBlock)
{
    TestDisc disc;
    {
        cFile file;
        ASSERT_TRUE(file.Create("s.bin"));
        Make()->Write(file);
        file.Close(false);
    }
    BigEndianBytes expected;
    expected.FileHeader();
    // The first argument is the offset where the block's end marker stands: the inner one at 32,
    // the outer one at 36. With the outer marker's 4 bytes the record ends at 40, where reading
    // must stop.
    expected.BlockBegin(36, 1);
    expected.BlockBegin(32, 1).BlockEnd();
    expected.BlockEnd().FileTrailer();
    std::vector<uint8_t> const good = expected.Get();
    EXPECT_EQ(disc.GetFile("s.bin"), good);

    struct Case {
        char const* pWhat;
        size_t nOffset;
        uint32_t nValue;
        bool bRead;
        // An unknown version is refused without marking the file as failed, while broken block
        // structure marks it. An inner end offset of 40 lies past the outer end at 36.
        bool bFailed;
    } const cases[] = {
        {"as written", 0, 0, true, false},
        {"outer version 2", 16, 2, false, false},
        {"inner version 2", 28, 2, false, false},
        {"inner end marker wrong", 32, 0, false, true},
        {"inner end offset past the outer block", 24, 40, false, true},
    };
    for (Case const& c : cases) {
        std::vector<uint8_t> bytes = good;
        // Offset 0 means no change; otherwise four bytes are patched, highest first, to match the
        // big-endian file.
        if (c.nOffset)
            for (int i = 0; i < 4; ++i)
                bytes[c.nOffset + i] = static_cast<uint8_t>(c.nValue >> (24 - 8 * i));
        disc.PutFile("s.bin", bytes);
        cFile file;
        ASSERT_TRUE(file.Open("s.bin"));
        EXPECT_EQ(Make()->Read(file, TestRecordPool()), c.bRead) << c.pWhat;
        EXPECT_EQ(file.GetCurrentPos(), 40u) << c.pWhat << ": the file stands after the record";
        EXPECT_EQ(file.HasFailed(), c.bFailed) << c.pWhat;
        file.Close(false);
    }
}

// ---------------------------------------------------------------------------
// Language-specific files

using LanguageFileTest = LanguageTest;

// With German voice and English text, the search tries Sounds/German, Sounds/ger, Sounds/English,
// Sounds/eng and then Sounds itself. A French folder is passed over because neither language is
// French. On a miss the path still holds the plain form, although the result is false.
TEST_F(LanguageFileTest, VoiceLanguageFoldersComeFirstThenTextThenNone)
{
    struct Case {
        std::vector<std::string> present;
        bool bFound;
        char const* pPath;
    } const cases[] = {
        {{"Sounds/German/a.snd", "Sounds/English/a.snd", "Sounds/a.snd"}, true, "/Sounds/German/a.snd"},
        {{"Sounds/ger/a.snd", "Sounds/English/a.snd"}, true, "/Sounds/ger/a.snd"},
        {{"Sounds/English/a.snd", "Sounds/eng/a.snd"}, true, "/Sounds/English/a.snd"},
        {{"Sounds/eng/a.snd", "Sounds/a.snd"}, true, "/Sounds/eng/a.snd"},
        {{"Sounds/a.snd", "Sounds/French/a.snd"}, true, "/Sounds/a.snd"},
        {{"Sounds/French/a.snd", "Other/a.snd"}, false, "/Sounds/a.snd"},
    };
    for (Case const& c : cases) {
        TestDisc disc; // a fresh disc per case
        for (std::string const& path : c.present)
            disc.PutFile(path, {1});
        Languages(kEnglish, kGerman);
        cStr path;
        EXPECT_EQ(cLanguage::FindLanguageFile("Sounds", "a.snd", &path), c.bFound) << c.pPath;
        EXPECT_STREQ(path.Get(), c.pPath);
    }
}

TEST_F(LanguageFileTest, PathsStayInsideTheDisc)
{
    // The disc is a folder inside a host folder that holds a file of its own.
    TempDir host;
    std::filesystem::create_directories(host.Path() / "disc" / "Sounds");
    // The file really exists, so the failed lookups below come from how the path is resolved and
    // not from a missing file.
    std::ofstream(host.Path() / "outside.snd") << "x";
    std::ofstream(host.Path() / "disc" / "Sounds" / "inside.snd") << "x";
    TestDisc disc; // writing off again once the test ends
    ASSERT_TRUE(DVDHostSetRoot((host.Path() / "disc").c_str()));

    cStr path;
    EXPECT_TRUE(cLanguage::FindLanguageFile("Sounds", "inside.snd", &path));
    // The outer folder is tried through the folder argument, then through the file name, then by
    // its own host path.
    EXPECT_FALSE(cLanguage::FindLanguageFile("..", "outside.snd", &path));
    EXPECT_FALSE(cLanguage::FindLanguageFile("Sounds", "../../outside.snd", &path));
    EXPECT_FALSE(cLanguage::FindLanguageFile(host.Path().c_str(), "outside.snd", &path));
}

} // namespace
