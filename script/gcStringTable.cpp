#include "script/gcStringTable.h"

#include "core/cStr.h"
#include "script/gcStatementBlocks.h"

C_TYPE_DEFINE(gcString, cBase, .m_nTypeId = 135);
C_TYPE_DEFINE(gcStringTable, cObject, .m_nTypeId = 284, .m_pDataDir = "StringTables", .m_pFileExt = "stb",
              .m_nFlags = 5);

void gcString::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcString const*>(pSource);
    if (!p || p == this)
        return;
    m_link = p->m_link;
    m_secondLinkObject = p->m_secondLinkObject;
    m_nSecondLinkWord = p->m_nSecondLinkWord;
    m_text = p->m_text;
    m_secondText = p->m_secondText;
    m_subHandle = p->m_subHandle;
}

gcStringTable::gcStringTable(cBase* pOwner) : cObject(pOwner), m_strings(this) { SetFlags(GetFlags() | FLAG_LANGUAGE); }

void gcStringTable::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcStringTable const*>(pSource);
    if (!p || p == this)
        return;
    cObject::operator=(*p);
    m_strings = p->m_strings;
    m_bTableFlag = p->m_bTableFlag;
}

void gcStringTable::Set(int nIndex, char16_t const* pText)
{
    int const nLength = pText ? cStrLength(pText) : 0;
    gcString* pString = m_strings[nIndex];
    if (nLength == 0) {
        m_strings.Set(nIndex, nullptr);
        return;
    }
    if (!pString) {
        pString = new (gcOwningPool(this)) gcString(this);
        if (!pString)
            return;
        pString->m_subHandle.Create(nIndex, false);
        m_strings.Set(nIndex, pString);
    }
    if (pString->m_text.SetSize(nLength + 1, u'\0'))
        cStrCopy(pString->m_text.GetData(), pText);
}
