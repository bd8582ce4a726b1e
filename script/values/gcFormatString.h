#pragma once
// The formatted text of scripts: a pattern taken from a string table (so it
// follows the player's language) whose placeholders insert the numbers of
// number arguments and the texts of text arguments.
//
// A placeholder is "{", the argument's number N (from 0), ":", the kind
// letter ("i": number argument N as a truncated integer; "s": the text of
// text argument N) and "}". Blanks (space, tab, CR, LF) may stand after
// "{", after ":" and before the kind letter; a blank between the number and
// ":" makes the number read as 0, as does any character other than a
// leading "-" and digits. Characters between the kind letter and "}" are
// passed over; a placeholder of a missing argument, or of another kind
// letter, inserts nothing. There is no escape for "{"; a "}" elsewhere is
// copied.
//
// Block, version 1 (read: exactly 1): the string value block; the pattern
// table's reference record; the pattern's sub-handle (u32); the number
// arguments and the text arguments (each an object array: s32 count, then
// that many polymorphic members, values and string values only).
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "script/gcLValue.h"
#include "script/gcStringTable.h"

class gcFormatString : public gcStringValue {
    // Type id 234, parent gcStringValue, created by New.
    C_TYPE(gcFormatString)

public:
    using gcStringValue::Get;

    // No pattern, no arguments.
    explicit gcFormatString(cBase* pOwner) : gcStringValue(pOwner), m_numbers(this), m_texts(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The pattern table's name, then, when it resolves, "." and the
    // pattern's name ("<none>" for no entry, "???" for one that does not
    // resolve).
    void GetName(char* pBuffer) const override;
    // The pattern, and copies of both argument arrays owned by this value.
    void AssignCopy(cBase const* pSource) override;
    // The value, the pattern table and every argument.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The formatted text, cut to nCapacity - 1 characters. pBuffer starts
    // as the empty text, so a pattern that does not resolve, or inserts
    // nothing, gives the empty text; each text argument writes after an
    // ended text, so one that writes nothing inserts nothing.
    void Get(char16_t* pBuffer, int nCapacity) const override;

    cHandleT<gcStringTable> m_patternTable;
    // The pattern's string in that table; 0 for none.
    cSubHandleT<gcString> m_patternEntry;
    // Element N stands for "{N:i}"; slots may be empty.
    cBaseArrayT<gcValue*> m_numbers;
    // Element N stands for "{N:s}"; slots may be empty.
    cBaseArrayT<gcStringValue*> m_texts;
};
