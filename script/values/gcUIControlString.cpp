/*
 * Reads and writes the text of a dialog's text control on behalf of a script, and stores and names
 * the reference to it. Both getters and both setters find the control afresh through FindControl,
 * so no pointer to it is kept between calls and each handles a missing control. m_nTextSource and
 * m_nEntry pick the text: the buffer getter tests them itself, the setters pass them on through
 * SetIndex, and the key getter does not look at them.
 */
#include "script/values/gcUIControlString.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "script/gcExpression.h"
#include "script/gcStatementBlocks.h"
#include "script/gcStringTable.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUITextControl.h"

namespace {

constexpr unsigned int kVersion = 2;

} // namespace

C_TYPE_DEFINE(gcUIControlString, gcStringLValue, .m_nTypeId = 378);

void gcUIControlString::Write(cFile& file) const
{
    gcWriteNested<gcStringLValue>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_widget.Write(block);
        block.Write(static_cast<int>(m_nTextSource));
        block.Write(static_cast<int>(m_nEntry));
    });
}

bool gcUIControlString::Read(cFile& file, cMemPool* pPool)
{
    // A failure counted on the file during the read makes the result false, even when gcReadNested
    // itself reports success.
    uint32_t const nFailures = file.GetFailureCount();
    bool const bRead = gcReadNested<gcStringLValue>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        m_widget.Read(block, gcOwningPool(this));
        int nSource = 0;
        block.Read(nSource);
        m_nTextSource = nSource;
        int nEntry = 0;
        block.Read(nEntry);
        m_nEntry = nEntry;
    });
    return bRead && file.GetFailureCount() == nFailures;
}

void gcUIControlString::AssignCopy(cBase const* pSource)
{
    // A source of another class, or this object itself, leaves the members as they are.
    auto const* p = dcast<gcUIControlString const*>(pSource);
    if (!p || p == this)
        return;
    m_widget = p->m_widget;
    m_nTextSource = p->m_nTextSource;
    m_nEntry = p->m_nEntry;
}

void gcUIControlString::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    gcStringLValue::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_widget.m_dialog.Get(), pVisitor, pData, nFlags);
}

void gcUIControlString::GetName(char* pBuffer) const
{
    char label[gcExpression::s_nTextCapacity] = "";
    m_widget.GetText(label);
    // The label is fetched into its own buffer first, then the result is built from empty: entry 2
    // of a widget labelled Title gives Title.Text[2].
    pBuffer[0] = '\0';
    gcExpression::AppendTextF(pBuffer, "%s.Text", label);
    if (m_nTextSource == s_nSourceEntry)
        gcExpression::AppendTextF(pBuffer, "[%i]", static_cast<int>(m_nEntry));
}

gcUITextControl* gcUIControlString::FindControl() const
{
    return static_cast<gcUITextControl*>(m_widget.GetWidget(gcUITextControl::Type(), false));
}

void gcUIControlString::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0)
        return;
    char16_t const* pText = nullptr;
    if (gcUITextControl const* pControl = FindControl()) {
        // With three entries, an index of 3 or a negative one leaves pText null; so does an entry
        // of size 0, whose data is not asked for. The copy below then gives the empty text.
        if (m_nTextSource != s_nSourceEntry)
            pText = pControl->GetText();
        else if (m_nEntry >= 0 && m_nEntry < pControl->m_entries.GetSize() &&
                 pControl->m_entries[m_nEntry].GetSize() > 0)
            pText = pControl->m_entries[m_nEntry].GetData();
    }
    cStrCopy(pBuffer, pText ? pText : u"", nCapacity);
}

void gcUIControlString::Get(gcStringKey* pEntry) const
{
    gcUITextControl const* pControl = FindControl();
    *pEntry = pControl && pControl->m_textSource.GetSubObject(0) ? pControl->m_textSource : gcStringKey{};
}

void gcUIControlString::Set(char16_t const* pText) const
{
    if (gcUITextControl* pControl = FindControl())
        pControl->SetText(pText, SetIndex());
}

void gcUIControlString::Set(gcStringValue const* pSource) const
{
    if (gcUITextControl* pControl = FindControl())
        pControl->SetText(pSource, SetIndex());
}
