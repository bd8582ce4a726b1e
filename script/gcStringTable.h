#pragma once
// String tables and their strings: the localised wide texts, each a string
// with a sub-handle of its own in its table's list (index in bits 0-15, an
// odd random magic in bits 16-30), named elsewhere by a text key
// (gcStringKey). What is here is what the table column of string-table
// kind uses: the list, the texts, the in-memory Set and the sub-handle;
// neither class is yet created from a data file.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "script/gcLValue.h"

#include <cstdint>

class gcString : public cBase {
    // Type id 135, parent cBase.
    C_ABSTRACT_TYPE(gcString)

public:
    // No links, no texts, sub-handle 0.
    explicit gcString(cBase* pOwner) : cBase(pOwner) {}
    // The links, both texts (as new arrays) and the sub-handle.
    void AssignCopy(cBase const* pSource) override;

    // The string's identity in its table.
    cSubHandleT<gcString> GetHandle() const { return m_subHandle; }
    // The text, terminator included; null when the string has none.
    char16_t const* GetText() const { return m_text.GetSize() > 0 ? m_text.GetData() : nullptr; }

    // A second text tied to this one; {0, 0} when none.
    gcStringKey m_link;
    // Carried only: an object and a word.
    cHandle m_secondLinkObject;
    uint32_t m_nSecondLinkWord = 0;
    // The text with its terminator; empty when the string has none.
    cArray<char16_t> m_text;
    // Carried only.
    cArray<char16_t> m_secondText;
    cSubHandleT<gcString> m_subHandle;
};

class gcStringTable : public cObject {
    // Type id 284, parent cObject, folder "StringTables", extension "stb".
    C_ABSTRACT_TYPE(gcStringTable)

public:
    // No strings, the table flag set; the file lies below the language
    // folder.
    explicit gcStringTable(cBase* pOwner);
    // The object part, deep copies of the strings, the table flag.
    void AssignCopy(cBase const* pSource) override;

    // Puts pText at nIndex, which lies inside the list: an empty text deletes
    // the string there; a string there takes the text, keeping its
    // sub-handle; otherwise a new string with a fresh random magic is made
    // in the table's pool.
    void Set(int nIndex, char16_t const* pText);

    // The strings in order; the position is the string's index. Slots may
    // be empty.
    cBaseArrayT<gcString*> m_strings;
    bool m_bTableFlag = true;
};
