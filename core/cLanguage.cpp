/*
 * Keeps the current text and voice languages and derives from them names, file paths and the list
 * of languages offered to subscribers. Initialize takes the console's language, lets the command
 * line override it and hands it to SetLanguage, which settles both entries of s_languages against
 * the configuration. FindLanguageFile reads those entries. cLanguageSubscriber presents the
 * supported languages as a list: positions count supported languages alone, while items carry the
 * language's own index. Support is looked up in the configuration at each call, so positions shift
 * if it changes.
 */
#include "core/cLanguage.h"

#include "core/cAssert.h"
#include "core/cCommandLine.h"
#include "core/cConfigBase.h"
#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cReadBlock.h"
#include "core/cSaturate.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "sdk/sc.h"

#include <bit>
#include <cstdint>
#include <iterator>

// Entry 0 is the text language, entry 1 the voice language; both are English until SetLanguage
// runs.
constinit cLanguage::cLanguages cLanguage::s_languages[2] = {cLanguages_English, cLanguages_English};
constinit cListSubscriber* cLanguage::s_pSubscribers[gcSubscription_Count] = {};

namespace {

struct LanguageNames {
    char const* pName;
    char const* pShortName;
    // 8-bit text in ISO 8859-1, as the data shows it: one byte for ñ and ç.
    char const* pLocalized;
};

// Indexed directly by cLanguages, so the rows must stay in the order of the enumeration.
constexpr LanguageNames kNames[cLanguage::cLanguages_Count] = {
    {"English", "eng", "English"},
    {"Spanish", "spa", "Espa\xF1ol"},
    {"French", "fre",
     "Fran\xE7"
     "ais"}, // split: a hex escape would swallow the "a"
    {"German", "ger", "Deutsch"},
    {"Dutch", "dut", "Nederlands"},
    {"Italian", "ita", "Italiano"},
    {"Danish", "dan", "Dansk"},
    {"Swedish", "swe", "Svenska"},
    {"Japanese", "jap", "Japanese"},
    {"Chinese", "chi", "Chinese"},
    {"Korean", "kor", "Korean"},
    {"Russian", "rus", "Russian"},
};

constexpr char kUnknownName[] = "???";

// The console's language codes 0 to 9 (SC_LANG_...) as language indices.
constexpr cLanguage::cLanguages kSystemLanguages[] = {
    cLanguage::cLanguages_Japanese, cLanguage::cLanguages_English, cLanguage::cLanguages_German,
    cLanguage::cLanguages_French,   cLanguage::cLanguages_Spanish, cLanguage::cLanguages_Italian,
    cLanguage::cLanguages_Dutch,    cLanguage::cLanguages_Chinese, cLanguage::cLanguages_Chinese,
    cLanguage::cLanguages_Korean,
};

bool IsLanguage(cLanguage::cLanguages language)
{
    // The unsigned cast turns a negative value into a huge one, so one comparison rejects both
    // ends.
    return static_cast<uint32_t>(language) < cLanguage::cLanguages_Count;
}

LanguageNames const* FindNames(cLanguage::cLanguages language)
{
    return IsLanguage(language) ? &kNames[language] : nullptr;
}

// An item of the language list: the index plus one as a float's bits.
void* LanguageItem(int nLanguage)
{
    // Adding one keeps the item for index 0 from being null, which GetItem returns for no item:
    // index 0 becomes 1.0, bits 0x3F800000.
    uint32_t const nBits = std::bit_cast<uint32_t>(static_cast<float>(nLanguage + 1));
    return reinterpret_cast<void*>(static_cast<uintptr_t>(nBits));
}

} // namespace

// ---------------------------------------------------------------------------
// cLanguage

bool cLanguage::Initialize()
{
    if (!PlatformInitialize())
        return false;
    cLanguages language = GetSystemLanguage();
    cStr value;
    // GetLanguage writes its result only on a match, so an unknown name on the command line leaves
    // the system language in place.
    if (cGetCommandLineValue("language", &value))
        GetLanguage(value.Get(), &language);
    SetLanguage(language);
    return true;
}

void cLanguage::Uninitialize() { PlatformUninitialize(); }

bool cLanguage::PlatformInitialize() { return true; }

void cLanguage::PlatformUninitialize() {}

void cLanguage::OnLanguageChanged() {}

cLanguage::cLanguages cLanguage::GetSystemLanguage()
{
    uint8_t const nCode = SCGetLanguage();
    // A code beyond the table falls back to English.
    return nCode < std::size(kSystemLanguages) ? kSystemLanguages[nCode] : cLanguages_English;
}

bool cLanguage::GetLanguage(char const* pName, cLanguages* pLanguage)
{
    for (int i = 0; i < cLanguages_Count; ++i) {
        // Just the full English name is matched; "ger" or "Deutsch" finds nothing.
        if (cStrCompare(pName, kNames[i].pName, true) == 0) {
            *pLanguage = static_cast<cLanguages>(i);
            return true;
        }
    }
    return false;
}

void cLanguage::SetLanguage(cLanguages language)
{
    if (!IsLanguage(language))
        return;
    // An unsupported language gives way to the first supported one in enumeration order. When none
    // is supported, or there is no configuration yet, the requested language stays.
    if (!IsTextLanguageSupported(language)) {
        for (int i = 0; i < cLanguages_Count; ++i) {
            if (IsTextLanguageSupported(static_cast<cLanguages>(i))) {
                language = static_cast<cLanguages>(i);
                break;
            }
        }
    }
    s_languages[0] = language;
    s_languages[1] = GetSupportedVoiceLanguage(language);
    // Called after both entries are set, so that it finds the new text and voice languages
    // together.
    OnLanguageChanged();
}

bool cLanguage::IsTextLanguageSupported(cLanguages language)
{
    cConfigBase const* pConfig = cConfigBase::s_pInstance;
    // The range check has to come before the array access, since callers may pass any value.
    return pConfig && IsLanguage(language) && pConfig->m_bTextLanguageSupported[language];
}

cLanguage::cLanguages cLanguage::GetSupportedVoiceLanguage(cLanguages language)
{
    cConfigBase const* pConfig = cConfigBase::s_pInstance;
    if (!pConfig || !IsLanguage(language))
        return cLanguages_English;
    // The configuration file may name any value; the name operations answer
    // "???" for one that names no language.
    return static_cast<cLanguages>(pConfig->m_nVoiceLanguage[language]);
}

char const* cLanguage::GetLanguageName(cLanguages language)
{
    LanguageNames const* pNames = FindNames(language);
    return pNames ? pNames->pName : kUnknownName;
}

char const* cLanguage::GetLanguageShortName(cLanguages language)
{
    LanguageNames const* pNames = FindNames(language);
    return pNames ? pNames->pShortName : kUnknownName;
}

char const* cLanguage::GetLanguageNameLocalized(cLanguages language)
{
    LanguageNames const* pNames = FindNames(language);
    return pNames ? pNames->pLocalized : kUnknownName;
}

void cLanguage::Subscribe(gcSubscription list, cListSubscriber* pSubscriber)
{
    cAssert(static_cast<uint32_t>(list) < gcSubscription_Count);
    if (static_cast<uint32_t>(list) >= gcSubscription_Count)
        return;
    // Linked before the loop below, so the subscriber is already in the list when its OnAdded
    // calls arrive.
    cListSubscriber::Link(s_pSubscribers[list], pSubscriber);
    if (list != gcSubscription_SupportedLanguages)
        return;
    // A late subscriber is told of every language supported now, in index order; the other lists
    // have no such initial items.
    for (int i = 0; i < cLanguages_Count; ++i) {
        if (IsTextLanguageSupported(static_cast<cLanguages>(i)))
            pSubscriber->OnAdded(LanguageItem(i));
    }
}

bool cLanguage::FindLanguageFile(char const* pFolder, char const* pFileName, cStr* pPath)
{
    // The names come from data; cFileSystem resolves every path inside the
    // disc root, so none of them can lead out of it.
    char const* const pDataDir = cFile::s_dataDir.Get();
    char const* const pFolders[] = {
        GetLanguageName(s_languages[1]),
        GetLanguageShortName(s_languages[1]),
        GetLanguageName(s_languages[0]),
        GetLanguageShortName(s_languages[0]),
    };
    // Voice folders are tried before text folders, and the full name before the short one. With
    // German voice and English text the order is German, ger, English, eng, then the folder
    // without a language. When nothing exists, pPath is left holding that last path.
    for (char const* pLanguageFolder : pFolders) {
        pPath->Set("%s/%s/%s/%s", pDataDir, pFolder, pLanguageFolder, pFileName);
        if (cFileSystem::Exists(pPath->Get()))
            return true;
    }
    pPath->Set("%s/%s/%s", pDataDir, pFolder, pFileName);
    return cFileSystem::Exists(pPath->Get());
}

// ---------------------------------------------------------------------------
// cLanguageSubscriber

C_TYPE_DEFINE(cLanguageSubscriber, cListSubscriber, .m_nTypeId = 239);

void cLanguageSubscriber::Write(cFile& file) const
{
    // The block stays open until the function returns, so the base class's record lies inside it.
    cWriteBlock block(file, 1);
    cListSubscriber::Write(file);
}

bool cLanguageSubscriber::Read(cFile& file, cMemPool* pPool)
{
    // Compared with the count at the end, so failures from before this object do not count against
    // it.
    uint32_t const nFailures = file.GetFailureCount();
    {
        cReadBlock block(file, 1, true);
        if (block.GetVersion() != 1 || !cListSubscriber::Read(file, pPool)) {
            block.Skip();
            return false;
        }
    }
    // The block's checks end when it closes.
    return file.GetFailureCount() == nFailures;
}

void cLanguageSubscriber::AssignCopy(cBase const* pSource)
{
    // A source of another class, or null, copies nothing.
    if (auto const* pSubscriber = dcast<cLanguageSubscriber const*>(pSource))
        CopyListState(*pSubscriber);
}

void cLanguageSubscriber::Attach()
{
    cListSubscriber::Attach();
    // Subscribe may call OnAdded on this object before it returns, so the base class is attached
    // first.
    cLanguage::Subscribe(cLanguage::gcSubscription_SupportedLanguages, this);
}

void cLanguageSubscriber::Detach()
{
    // A subscriber without both links set is not unlinked, but the base class is still detached.
    if (m_pPrev && m_pNext)
        Unlink(cLanguage::s_pSubscribers[cLanguage::gcSubscription_SupportedLanguages], this);
    cListSubscriber::Detach();
}

int cLanguageSubscriber::GetIndex(void* pItem) const
{
    // The item's low 32 bits are the float; truncation saturates, so any
    // bits (NaN, infinities, huge values) give an index or -1.
    float const fValue = std::bit_cast<float>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pItem)));
    // Truncation drops any fraction: 2.9 gives 2, which is language index 1.
    int const nValue = cFloatToInt(fValue);
    if (nValue < 1 || nValue > cLanguage::cLanguages_Count)
        return -1;
    int const nLanguage = nValue - 1;
    if (!cLanguage::IsTextLanguageSupported(static_cast<cLanguage::cLanguages>(nLanguage)))
        return -1;
    // The position is the number of supported languages before this one. If indices 0, 2 and 3 are
    // supported, the item 4.0 means index 3 and gives position 2.
    int nPosition = 0;
    for (int i = 0; i < nLanguage; ++i) {
        if (cLanguage::IsTextLanguageSupported(static_cast<cLanguage::cLanguages>(i)))
            ++nPosition;
    }
    return nPosition;
}

void* cLanguageSubscriber::GetItem(int nIndex) const
{
    int nPosition = 0;
    for (int i = 0; i < cLanguage::cLanguages_Count; ++i) {
        if (!cLanguage::IsTextLanguageSupported(static_cast<cLanguage::cLanguages>(i)))
            continue;
        // The inverse of GetIndex: with indices 0, 2 and 3 supported, position 2 gives the item
        // 4.0. A negative or too large nIndex matches no position and ends in null.
        if (nPosition == nIndex)
            return LanguageItem(i);
        ++nPosition;
    }
    return nullptr;
}
