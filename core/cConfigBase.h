#pragma once
// The core configuration record: who made the game, what it is called, which
// text languages it ships and which voice language goes with each. Three
// classes form one line: cConfigBase holds what every platform has,
// cConfigGC adds the console identification codes, and cConfigWii is the
// record class of this console, with nothing of its own beyond its type.
//
// The record created last is the current one (s_pInstance); destroying any
// record clears it, whichever record it points to.
//
// Stored form: nested blocks of version 1, the outermost being the record's
// own class: a cConfigWii record is its block holding only the cConfigGC
// block, which begins with the cConfigBase block. Integers are 32-bit
// big-endian, texts their raw bytes.
//   cConfigBase: company name (256 bytes: the whole text buffer), title (256),
//                language count (12), 12 one-byte flags, 12 voice languages.
//   cConfigGC:   maker code length (3), maker code (3 bytes), game code count
//                (3), game code length (5), 3 game codes of 5 bytes.
// The counts and lengths are written as the constants shown; a reader takes
// them from the file, fills at most the fixed fields and steps over the rest.
#include "core/cBase.h"
#include "core/cStr.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class cConfigBase : public cBase {
public:
    // Languages that the tables hold, indexed by language (cLanguage).
    static constexpr int s_nNumLanguages = 12;

    // Type id 650 under cBase; no folder, extension or flags. New makes a
    // record with the defaults the current one; null (the current record
    // unchanged) when the pool has no memory.
    C_TYPE_CUSTOM_NEW(cConfigBase)

    // The current record; null when there is none.
    static cConfigBase* s_pInstance;

    // The defaults: only language 0 supported, voice language i for text
    // language i.
    explicit cConfigBase(cBase* pOwner);
    // Clears s_pInstance.
    ~cConfigBase() override;

    // The cConfigBase block.
    void Write(cFile& file) const override;
    // Reads the cConfigBase block; false for another version (the file then
    // after the block, the fields unchanged) or a damaged block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the fields from a record of this class or a derived one; any
    // other object changes nothing.
    void AssignCopy(cBase const* pSource) override;

    cStr m_sCompanyName;
    cStr m_sTitle;
    bool m_bTextLanguageSupported[s_nNumLanguages];
    // A language index per text language.
    int32_t m_nVoiceLanguage[s_nNumLanguages];
};

class cConfigGC : public cConfigBase {
public:
    static constexpr int s_nMakerCodeSize = 3;
    static constexpr int s_nNumGameCodes = 3;
    static constexpr int s_nGameCodeSize = 5;

    // Type id 655 under cConfigBase; New makes the new record the current one.
    C_TYPE_CUSTOM_NEW(cConfigGC)

    // The defaults of cConfigBase, maker code "Q7", three game codes "KZVE".
    explicit cConfigGC(cBase* pOwner);

    // The cConfigGC block, holding the cConfigBase block.
    void Write(cFile& file) const override;
    // Reads the cConfigGC block; false (the file then after it) for another
    // version at either level or a damaged block.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // Two characters and a terminator.
    char m_sMakerCode[s_nMakerCodeSize];
    // Each four characters and a terminator.
    char m_sGameCodes[s_nNumGameCodes][s_nGameCodeSize];
};

class cConfigWii : public cConfigGC {
public:
    // Type id 658 under cConfigGC; New makes the new record the current one.
    C_TYPE_CUSTOM_NEW(cConfigWii)

    explicit cConfigWii(cBase* pOwner) : cConfigGC(pOwner) {}

    // The cConfigWii block, holding the cConfigGC block.
    void Write(cFile& file) const override;
    // Reads the cConfigWii block; false (the file then after it) for another
    // version at any level or a damaged block.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
};
