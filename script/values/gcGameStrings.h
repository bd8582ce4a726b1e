#pragma once
// The script texts that come from the running program rather than from a
// string table: the running event's text, the console's date and time, the
// build stamps, a language's name, a signed-in user's name and a player's
// name (the only one that can also be set). Numbers they need (which
// language, user or player) are values evaluated on each use, truncated
// toward zero; an empty one counts as 0.
//
// Blocks (read: exactly the version given, the nested base blocks exactly
// 1):
// - gcEventString, gcDateTimeString, version 1: the string value block.
// - gcGameStrings, version 1: the string value block; the selector (s32).
// - gcLanguageStrings, version 1: the string value block; the language
//   (gcDesiredValue).
// - gcUserStrings, version 2: the string value block; the user
//   (gcDesiredValue); the selector (s32).
// - gcPlayerStrings, version 2: the string l-value block; the player
//   (gcDesiredValue); the selector (s32).
#include "core/cTypeRegistration.h"
#include "script/gcLValue.h"

#include <cstdint>

class gcEventString : public gcStringValue {
    // Type id 587, parent gcStringValue, created by New.
    C_TYPE(gcEventString)

public:
    using gcStringValue::Get;

    explicit gcEventString(cBase* pOwner) : gcStringValue(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // No fields to copy.
    void AssignCopy(cBase const*) override {}
    // "EventString".
    void GetName(char* pBuffer) const override;
    // The running event's text; the empty text when no event runs or it
    // carries none.
    void Get(char16_t* pBuffer, int nCapacity) const override;
};

class gcDateTimeString : public gcStringValue {
    // Type id 620, parent gcStringValue, created by New.
    C_TYPE(gcDateTimeString)

public:
    using gcStringValue::Get;

    explicit gcDateTimeString(cBase* pOwner) : gcStringValue(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // No fields to copy.
    void AssignCopy(cBase const*) override {}
    // "CurrentDateTime".
    void GetName(char* pBuffer) const override;
    // The console's local date and time now: month (from 1), day, year,
    // hour and minute as "%i/%i/%i %i:%i", without leading zeros.
    void Get(char16_t* pBuffer, int nCapacity) const override;
};

class gcGameStrings : public gcStringValue {
    // Type id 460, parent gcStringValue, created by New.
    C_TYPE(gcGameStrings)

public:
    using gcStringValue::Get;

    enum : int32_t {
        SELECT_BUILD_DATE_TIME = 0,
        SELECT_BUILD_INFO = 1,
    };

    explicit gcGameStrings(cBase* pOwner) : gcStringValue(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // "Game.???".
    void GetName(char* pBuffer) const override;
    // The build's date and time (selector 0) or its information text
    // (selector 1); another selector leaves pBuffer untouched.
    void Get(char16_t* pBuffer, int nCapacity) const override;

    int32_t m_nSelector = SELECT_BUILD_DATE_TIME;
};

class gcLanguageStrings : public gcStringValue {
    // Type id 425, parent gcStringValue, created by New.
    C_TYPE(gcLanguageStrings)

public:
    using gcStringValue::Get;

    explicit gcLanguageStrings(cBase* pOwner) : gcStringValue(pOwner), m_language(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The value, then the language value.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Replaces the buffer's text with "LanguageName( language )".
    void GetName(char* pBuffer) const override;
    // The localised name of the language numbered by the value; "???"
    // outside 0 to 11.
    void Get(char16_t* pBuffer, int nCapacity) const override;

    gcDesiredValue m_language;
};

class gcUserStrings : public gcStringValue {
    // Type id 163, parent gcStringValue, created by New.
    C_TYPE(gcUserStrings)

public:
    using gcStringValue::Get;

    enum : int32_t {
        SELECT_NAME = 0,
    };

    explicit gcUserStrings(cBase* pOwner) : gcStringValue(pOwner), m_user(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The value, then the user value.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // "User[user].???".
    void GetName(char* pBuffer) const override;
    // Selector 0: the name of the console user numbered by the value (as a
    // 16-bit number), in at most 20 characters with the terminator; the
    // empty text for a user who is not signed in. Another selector leaves
    // pBuffer untouched.
    void Get(char16_t* pBuffer, int nCapacity) const override;

    gcDesiredValue m_user;
    int32_t m_nSelector = SELECT_NAME;
};

class gcPlayerStrings : public gcStringLValue {
    // Type id 481, parent gcStringLValue, created by New.
    C_TYPE(gcPlayerStrings)

public:
    using gcStringLValue::Get;
    using gcStringLValue::Set;

    enum : int32_t {
        SELECT_NAME = 0,
    };

    explicit gcPlayerStrings(cBase* pOwner) : gcStringLValue(pOwner), m_player(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The value, then the player value.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // "Player[player].???".
    void GetName(char* pBuffer) const override;
    // Selector 0 and a player number p of 1 to 8: the name of player p - 1.
    // Otherwise pBuffer is left untouched.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    // Selector 0 and p of 1 to 8: the text, narrowed to at most 19
    // characters, becomes the name of player p - 1. Otherwise nothing.
    void Set(char16_t const* pText) const override;

    gcDesiredValue m_player;
    int32_t m_nSelector = SELECT_NAME;
};
