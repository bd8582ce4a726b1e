#pragma once
// String tables and their strings: the localised wide texts, each a string
// with a sub-handle of its own in its table's list (index in bits 0-15, an
// odd random magic in bits 16-30), named elsewhere by a text key
// (gcStringKey).
//
// File blocks:
// - gcString, version 5: the text length n (i32, terminator included, 0 for
//   no text); the text (version 3: n bytes, each widened; from version 4: n
//   big-endian 16-bit characters); the sub-handle (u32); since version 5 the
//   link (reference record, u32), the second link (reference record, u32)
//   and the second text (length m, m 16-bit characters). Versions 3 to 5
//   are read. A length larger than the bytes left in the block fails the
//   read before anything is allocated; a stored text whose last character
//   is not 0 gets a 0 there, so a text always ends inside its array.
// - gcStringTable, version 2: the object record; the strings (an object
//   array of gcString members); since version 2 the table flag (u8). Versions
//   1 and 2 are read; version 1 leaves the flag as it was.
// Another version skips the block and fails the read.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "script/gcLValue.h"

#include <cstdint>

class gcString : public cBase {
    // Type id 135, parent cBase.
    C_TYPE(gcString)

public:
    // No links, no texts, sub-handle 0.
    explicit gcString(cBase* pOwner = nullptr) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The text narrowed (at most 79 characters and a terminator); an empty
    // name without a text.
    void GetName(char* pBuffer) const override;
    // The links, both texts (as new arrays) and the sub-handle.
    void AssignCopy(cBase const* pSource) override;
    // The base's walk, then the objects of both links.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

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
    C_TYPE(gcStringTable)

public:
    // No strings, the table flag set; the file lies below the language
    // folder.
    explicit gcStringTable(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, deep copies of the strings, the table flag.
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then each string.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The string nOffset places after the one subHandle names, or null
    // (possibly an empty slot there): when subHandle is 0, when the string
    // at its index is absent or carries another word, or when the target
    // lies outside the table.
    gcString* GetSubObject(cSubHandleT<gcString> subHandle, int nOffset) const;
    // Whether that string is present.
    bool IsValid(cSubHandleT<gcString> subHandle, int nOffset) const;
    // {this table's handle, that string's sub-handle}, the word 0 when
    // there is none. A subHandle of 0 is compared like any other word (a
    // placed string never carries 0).
    gcStringKey GetSubObjectHandle(cSubHandleT<gcString> subHandle, int nOffset) const;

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
