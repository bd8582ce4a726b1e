#pragma once
// Settable script texts that live in other parts of the game: the texts of
// a player profile (and the names of the profiles found in save storage),
// and texts in the records of the statistics-tracking service.
//
// Blocks (read: exactly version 1):
// - gcProfileString: the string l-value block; the number
//   (gcDesiredValue); the selector (s32); the string key (the enumeration
//   entry reference's own block).
// - gcStatsTrackingStrings: the string l-value block; the selector (s32);
//   the record (gcDesiredValue); the path (one polymorphic member, a string
//   value only).
#include "core/cBasePtr.h"
#include "core/cTypeRegistration.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcLValue.h"

#include <cstdint>

class gcProfile;
struct gcProfileHeader;

class gcProfileString : public gcStringLValue {
    // Type id 494, parent gcStringLValue, created by New.
    C_TYPE(gcProfileString)

public:
    using gcStringLValue::Get;
    using gcStringLValue::Set;

    // Which text of the profile.
    enum : int32_t {
        SELECT_NAME = 0,
        SELECT_STRING = 1,       // the profile string of the string key
        SELECT_STORED_NAME = 2,  // the name of a profile found in save storage
        SELECT_PENDING_NAME = 3, // the name a new profile takes when first saved
        SELECT_DISPLAY_NAME = 4, // the first wide text
        SELECT_DISPLAY_TEXT = 5, // the second wide text
    };

    explicit gcProfileString(cBase* pOwner) : gcStringLValue(pOwner), m_number(this), m_key(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The value, the number and the string key.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Replaces the buffer's text with "Profile[number].???", then for the
    // profile string ".String[key]".
    void GetName(char* pBuffer) const override;

    // The selected text of the profile the number names (the current one
    // when the number is empty or a network game is active), or of the
    // stored profile at that position for selector 2; the empty text when
    // there is none.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    // Stores the text as the selected text (names narrowed to 8 characters
    // and kept as typed, the wide texts to 127); nothing without a profile
    // and for the stored names.
    void Set(char16_t const* pText) const override;

    // The position, in the loaded profiles (or, for selector 2, in the
    // profiles found in save storage).
    gcDesiredValue m_number;
    int32_t m_nSelector = SELECT_NAME;
    // The profile string's entry, for selector 1.
    gcDesiredEnumerationEntry m_key;

private:
    // The profile of selectors 0, 1 and 3 to 5, or null.
    gcProfile* FindProfile() const;
    // The stored-profile record of selector 2, or null.
    gcProfileHeader const* FindStoredProfile() const;
};

class gcStatsTrackingStrings : public gcStringLValue {
    // Type id 233, parent gcStringLValue, created by New.
    C_TYPE(gcStatsTrackingStrings)

public:
    using gcStringLValue::Get;
    using gcStringLValue::Set;

    // Which kind of record; only the first can be written.
    enum : int32_t {
        SELECT_RECORD = 0,
        SELECT_OTHER_RECORD = 1,
    };

    explicit gcStatsTrackingStrings(cBase* pOwner) : gcStringLValue(pOwner), m_record(this), m_pPath(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The value, the record and the path.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // "StatsTracking.???", then "[path]" when there is a path.
    void GetName(char* pBuffer) const override;

    // The element text at the path in the record's document, widened.
    // pBuffer is left untouched without a service, a record value, a path,
    // a document or an element, and for another selector.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    // Selector 0: stores the text, narrowed to 1,023 characters, at the
    // path of the writable record, creating the element. Otherwise, and
    // without a service, nothing.
    void Set(char16_t const* pText) const override;

    int32_t m_nSelector = SELECT_RECORD;
    gcDesiredValue m_record;
    cBasePtrT<gcStringValue> m_pPath;
};
