// The configuration records (cConfigBase, cConfigGC, cConfigWii) and the
// language service's records, read as the configuration container reads its
// core record: a block of the container holding the record as a polymorphic
// member, read into the cConfigWii that the container creates first (a
// stored record of another class replaces it), then a language subscriber
// as a second member.
//
// Input: the file. What was read is exercised as the language service uses
// it: the current record's supported languages and voice languages decide
// every SetLanguage (inside 0 to 11 and out of it), the language names and
// the language-file search follow from them, and the subscriber attaches,
// lists the supported languages and detaches. A copy of the record
// (AssignCopy) must hold the same fields. Everything is deleted: the pool
// must be as it was and no record may stay current.
#include "fuzz/support/FuzzSupport.h"

#include "core/cConfigBase.h"
#include "core/cFile.h"
#include "core/cLanguage.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"

#include <bit>
#include <cstring>

namespace {

constexpr char const* kInputPath = "Configurations/fuzz.cfg";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz configuration", 256 * 1024, 0);
    return s_pool;
}

void CheckTerminated(char const* pText, size_t nSize, char const* pWhat)
{
    FuzzCheck(std::memchr(pText, 0, nSize) != nullptr, pWhat);
}

void ExerciseRecord(cConfigBase& config)
{
    CheckTerminated(config.m_sCompanyName.Get(), cStr::s_nSize, "the company name is not terminated");
    CheckTerminated(config.m_sTitle.Get(), cStr::s_nSize, "the title is not terminated");
    if (auto* pGC = dcast<cConfigGC*>(&config)) {
        CheckTerminated(pGC->m_sMakerCode, cConfigGC::s_nMakerCodeSize, "the maker code is not terminated");
        for (char const* pCode : pGC->m_sGameCodes)
            CheckTerminated(pCode, cConfigGC::s_nGameCodeSize, "a game code is not terminated");
    }
    cBase* pCopy = config.Copy(&Pool(), nullptr);
    if (auto* pCopied = dcast<cConfigBase*>(pCopy)) {
        FuzzCheck(pCopied->GetType() == config.GetType(), "a copy of another class");
        FuzzCheck(std::memcmp(pCopied->m_sCompanyName.Get(), config.m_sCompanyName.Get(), cStr::s_nSize) == 0 &&
                      std::memcmp(pCopied->m_sTitle.Get(), config.m_sTitle.Get(), cStr::s_nSize) == 0 &&
                      std::memcmp(pCopied->m_bTextLanguageSupported, config.m_bTextLanguageSupported,
                                  sizeof config.m_bTextLanguageSupported) == 0 &&
                      std::memcmp(pCopied->m_nVoiceLanguage, config.m_nVoiceLanguage, sizeof config.m_nVoiceLanguage) ==
                          0,
                  "a copy of the record holds other fields");
    }
    delete pCopy;
    // Creating the copy made it current and deleting it left none.
    cConfigBase::s_pInstance = &config;
}

void ExerciseLanguages()
{
    cConfigBase const* pConfig = cConfigBase::s_pInstance;
    for (int l = -2; l <= cLanguage::cLanguages_Count + 1; ++l) {
        cLanguage::cLanguages const before = cLanguage::s_languages[0];
        cLanguage::SetLanguage(static_cast<cLanguage::cLanguages>(l));
        cLanguage::cLanguages const text = cLanguage::s_languages[0];
        if (l < 0 || l >= cLanguage::cLanguages_Count) {
            FuzzCheck(text == before, "a language out of range changed the language");
            continue;
        }
        bool bAnySupported = false;
        for (int i = 0; i < cLanguage::cLanguages_Count; ++i)
            bAnySupported = bAnySupported || cLanguage::IsTextLanguageSupported(static_cast<cLanguage::cLanguages>(i));
        FuzzCheck(cLanguage::IsTextLanguageSupported(text) || (!bAnySupported && text == l),
                  "the text language is not supported");
        int32_t const nVoice = pConfig ? pConfig->m_nVoiceLanguage[text] : 0;
        FuzzCheck(cLanguage::s_languages[1] == nVoice, "the voice language is not the record's");
        // The voice language comes from the file and may name no language.
        FuzzCheck(cLanguage::GetLanguageName(cLanguage::s_languages[1]) != nullptr &&
                      cLanguage::GetLanguageShortName(cLanguage::s_languages[1]) != nullptr &&
                      cLanguage::GetLanguageNameLocalized(cLanguage::s_languages[1]) != nullptr,
                  "a language without a name");
    }
    // The search tries the voice and text languages' folders.
    cStr path;
    FuzzCheck(!cLanguage::FindLanguageFile("Strings", "missing.txt", &path), "a missing file is found");
}

void ExerciseSubscriber(cLanguageSubscriber& subscriber)
{
    subscriber.Attach();
    int nSupported = 0;
    for (int i = 0; i < cLanguage::cLanguages_Count; ++i)
        nSupported += cLanguage::IsTextLanguageSupported(static_cast<cLanguage::cLanguages>(i)) ? 1 : 0;
    for (int n = 0; n <= cLanguage::cLanguages_Count; ++n) {
        void* pItem = subscriber.GetItem(n);
        FuzzCheck((pItem != nullptr) == (n < nSupported), "a supported language without an item");
        if (pItem)
            FuzzCheck(subscriber.GetIndex(pItem) == n, "an item's index is not its place");
    }
    subscriber.Detach();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    cLanguage::cLanguages const saved[2] = {cLanguage::s_languages[0], cLanguage::s_languages[1]};
    {
        FuzzPoolCheck check(pool);
        FuzzDisc::Put(kInputPath, pData, nSize);
        cBase* pRecord = cConfigWii::New(&pool, nullptr);
        cBase* pSubscriber = cLanguageSubscriber::New(&pool, nullptr);
        {
            cFile file;
            if (file.Open(kInputPath)) {
                cReadBlock container(file, 1, true);
                container.ReadBase(&pool, nullptr, pRecord);
                container.ReadBase(&pool, nullptr, pSubscriber);
            }
            file.Close(true);
        }
        if (auto* pConfig = dcast<cConfigBase*>(pRecord))
            ExerciseRecord(*pConfig);
        ExerciseLanguages();
        if (auto* pLanguages = dcast<cLanguageSubscriber*>(pSubscriber))
            ExerciseSubscriber(*pLanguages);
        delete pSubscriber;
        delete pRecord;
        FuzzCheck(cConfigBase::s_pInstance == nullptr, "a deleted record stays current");
    }
    cLanguage::s_languages[0] = saved[0];
    cLanguage::s_languages[1] = saved[1];
    return 0;
}
