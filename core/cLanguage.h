#pragma once
// The game's twelve languages and the two in use: the text language, in
// which dialogs, string tables and localized files are shown, and the voice
// language, in which spoken sound is played, which follows from the text
// language through the core configuration record (cConfigBase). At start-up
// the console's setting is taken, the command-line key "language" may
// override it, and a language the configuration does not support falls back
// to the lowest one it does.
//
// Without a configuration record no language is supported and every text
// language has voice language 0. Main thread only; nothing is locked.
#include "core/cListSubscriber.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class cStr;

class cLanguage {
public:
    // Language indices; a value outside 0 to 11 names no language.
    enum cLanguages : int32_t {
        cLanguages_English = 0,
        cLanguages_Spanish = 1,
        cLanguages_French = 2,
        cLanguages_German = 3,
        cLanguages_Dutch = 4,
        cLanguages_Italian = 5,
        cLanguages_Danish = 6,
        cLanguages_Swedish = 7,
        cLanguages_Japanese = 8,
        cLanguages_Chinese = 9,
        cLanguages_Korean = 10,
        cLanguages_Russian = 11,
        cLanguages_Count = 12,
    };

    // The lists that cLanguage offers to subscribers.
    enum gcSubscription : int32_t {
        gcSubscription_SupportedLanguages = 0,
        gcSubscription_Count = 1,
    };

    // The current text language, then the current voice language; both
    // English until SetLanguage runs.
    static cLanguages s_languages[2];
    // The head of each list's ring of subscribers; null when empty.
    static cListSubscriber* s_pSubscribers[gcSubscription_Count];

    // Chooses the start-up language: the console's, replaced by the one the
    // command-line key "language" names (an English name, any case), through
    // SetLanguage. False only when PlatformInitialize fails.
    static bool Initialize();
    static void Uninitialize();
    // True; nothing else on this console.
    static bool PlatformInitialize();
    // Nothing on this console.
    static void PlatformUninitialize();
    // Called after every language change; nothing on this console.
    static void OnLanguageChanged();

    // The console's language setting as a language index (English for a
    // console language the game has no index for).
    static cLanguages GetSystemLanguage();
    // The language whose English name is pName, ignoring the case of ASCII
    // letters, into *pLanguage; false, storing nothing, when none matches.
    static bool GetLanguage(char const* pName, cLanguages* pLanguage);
    // Sets the text language (the lowest supported one when it is not
    // supported, unless none is) and its voice language; a value outside 0 to
    // 11 changes nothing.
    static void SetLanguage(cLanguages language);
    // Whether the configuration record supports the text language.
    static bool IsTextLanguageSupported(cLanguages language);
    // The configuration's voice language for a text language; 0 without a
    // record or for a value that names no language.
    static cLanguages GetSupportedVoiceLanguage(cLanguages language);

    // "English", "eng", and the language's own name in ISO 8859-1 text;
    // "???" for a value that names no language.
    static char const* GetLanguageName(cLanguages language);
    static char const* GetLanguageShortName(cLanguages language);
    static char const* GetLanguageNameLocalized(cLanguages language);

    // Links a subscriber into a list's ring and reports the list's current
    // items to it (for the supported languages, one OnAdded per language in
    // index order).
    static void Subscribe(gcSubscription list, cListSubscriber* pSubscriber);

    // The language-specific variant of a file below the data directory: the
    // first of "<dir>/<folder>/<language>/<file>" for the voice language's
    // name and short name, then the text language's, then
    // "<dir>/<folder>/<file>", that exists on the disc. pPath holds the last
    // path tried; false when even the last does not exist.
    static bool FindLanguageFile(char const* pFolder, char const* pFileName, cStr* pPath);
};

// The list subscriber over the supported text languages, in index order. An
// item carries the language index plus one as the bits of a 32-bit float
// (English is 1.0, bits 0x3F800000); null is the bits of 0.0.
class cLanguageSubscriber : public cListSubscriber {
public:
    // Type id 239 under cListSubscriber; New gives a detached subscriber,
    // null when the pool has no memory.
    C_TYPE(cLanguageSubscriber)

    explicit cLanguageSubscriber(cBase* pOwner) : cListSubscriber(pOwner) {}

    // A block of version 1 holding the cListSubscriber block.
    void Write(cFile& file) const override;
    // Reads that block; false (the file then after it) for another version
    // at either level or a damaged block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the list state (ring links included) from a language
    // subscriber; any other object changes nothing.
    void AssignCopy(cBase const* pSource) override;
    // Attaches and subscribes to the supported languages.
    void Attach() override;
    // Unlinks from the supported languages' ring, then detaches.
    void Detach() override;
    // The position of a language item among the supported languages; -1 for
    // an unsupported language or an item that is none.
    int GetIndex(void* pItem) const override;
    // The item of the n-th supported language; null when there are fewer.
    void* GetItem(int nIndex) const override;
};
