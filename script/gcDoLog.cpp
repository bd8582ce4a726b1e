/*
 * Keeps a comment or print line of a script as a message, a kind and up to three arguments, and
 * turns it back into script text. The kind decides the form in GetText and GetExprFlags, which
 * must agree on who closes the parenthesis. SetMessage and Read both keep the message empty or
 * zero-terminated, which GetMessage relies on.
 */
#include "script/gcDoLog.h"

#include <cstring>

C_TYPE_DEFINE(gcDoLog, gcAction, .m_nTypeId = 113);

namespace {

constexpr unsigned int kLogVersion = 1;

} // namespace

gcDoLog::gcDoLog(cBase* pOwner) : gcAction(pOwner), m_nKind(0), m_arguments(this) { SetDisabled(true); }

void gcDoLog::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kLogVersion, [&](cWriteBlock& block) {
        m_text.Write(block);
        block.Write(m_nKind);
        m_arguments.Write(block);
    });
}

bool gcDoLog::Read(cFile& file, cMemPool* pPool)
{
    bool bText = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kLogVersion, [&](cReadBlock& block) {
        // The counter belongs to the whole file, so only a change across the text's read shows
        // that this text failed.
        uint32_t const nFailures = file.GetFailureCount();
        m_text.Read(block);
        // Three bytes without a zero at the end grow to four; with n at 0 the index n - 1 is never
        // used.
        int const n = m_text.GetSize();
        // The text is used as terminated: one stored without its zero byte
        // gets one.
        if (file.GetFailureCount() != nFailures || (n > 0 && m_text[n - 1] != '\0' && !m_text.SetSize(n + 1, '\0'))) {
            bText = false;
            // Leaves no unterminated text behind for GetMessage. The kind and arguments are not
            // read and keep their former values.
            m_text.RemoveAll();
            return;
        }
        block.Read(m_nKind);
        m_arguments.Read(block, pPool);
    });
    return bRead && bText;
}

void gcDoLog::AssignCopy(cBase const* pSource)
{
    auto const* p = static_cast<gcDoLog const*>(pSource);
    gcAction::operator=(*p);
    m_nKind = p->m_nKind;
    m_text = p->m_text;
    m_arguments = p->m_arguments;
}

void gcDoLog::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                              unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_arguments.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

unsigned int gcDoLog::GetExprFlags() const
{
    // Without argument 0 a print statement's GetText writes the closing parenthesis itself, so the
    // flag must stay off.
    return m_nKind != 0 && m_arguments.Get(0) ? s_nCallForm | s_nCloseParen : s_nCallForm;
}

void gcDoLog::GetText(char* pBuffer) const
{
    if (m_nKind == 0) {
        // A disabled comment has its "// " from the disabled prefix.
        if (!IsDisabled())
            AppendText(pBuffer, "// ");
        AppendText(pBuffer, GetMessage());
        return;
    }
    // The kind's name is not stored.
    AppendText(pBuffer, "???");
    AppendTextF(pBuffer, "( \"%s\"%s", GetMessage(), m_arguments.Get(0) ? ", " : " )");
}

bool gcDoLog::SetMessage(char const* pText)
{
    // Counts the terminator, so an empty message takes one byte. pText must not be null.
    int const n = static_cast<int>(strlen(pText)) + 1;
    if (!m_text.SetSize(n, '\0'))
        return false;
    memcpy(m_text.GetData(), pText, n);
    return true;
}
