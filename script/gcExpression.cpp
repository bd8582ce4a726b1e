/*
 * Renders expression trees as text, runs lists of statements and stores both in versioned blocks.
 * A list owns a singly linked chain and keeps only its head, so copying and reading track the last
 * member while they build it. Evaluate needs a frame pushed by gcEvent::gcScope: it works on that
 * frame's stack data, whose flags signal return and break. Text is appended to one buffer handed
 * down the tree, so the order of calls is the order of the output.
 */
#include "script/gcExpression.h"

#include "core/cArray.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "script/gcEvent.h"
#include "script/gcQuickStatements.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

C_TYPE_DEFINE(gcExpression, cBase, .m_nTypeId = 106);
C_TYPE_DEFINE(gcAction, gcExpression, .m_nTypeId = 107);

namespace {

constexpr unsigned int kExpressionVersion = 1;
constexpr unsigned int kActionVersion = 3;
constexpr unsigned int kListVersion = 1;

} // namespace

// ---------------------------------------------------------------------------
// gcExpression

void gcExpression::Write(cFile& file) const { cWriteBlock block(file, kExpressionVersion); }

bool gcExpression::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kExpressionVersion, true);
    if (block.GetVersion() != kExpressionVersion) {
        block.Skip();
        return false;
    }
    return true;
}

char const* gcExpression::GetTextSeparator(int nIndex) const
{
    return (GetExprFlags() & s_nCallForm) && nIndex > 0 ? ", " : "";
}

void gcExpression::GetText(char*) const {}

void gcExpression::GetTextRecursive(char* pBuffer) const { RenderRecursive(pBuffer); }

// With both parentheses, a call form with the text Max over a and b gives "Max( a, b )", and an
// infix node + gives "( a + b )". A leaf, or a node without child positions, adds its own text
// alone.
void gcExpression::RenderRecursive(char* pBuffer) const
{
    unsigned int const nFlags = GetExprFlags();
    int const nChildren = GetMaxChildren();
    if ((nFlags & s_nLeaf) || nChildren == 0) {
        GetText(pBuffer);
        return;
    }
    if (nFlags & s_nCallForm)
        GetText(pBuffer);
    if (nFlags & s_nOpenParen)
        AppendText(pBuffer, "( ");
    else if (nFlags & s_nOpenBlank)
        AppendText(pBuffer, " ");
    int nPrinted = 0;
    for (int i = 0; i < nChildren; ++i) {
        if (gcExpression const* pChild = GetChild(i)) {
            AppendText(pBuffer, GetTextSeparator(i));
            pChild->GetTextRecursive(pBuffer);
            ++nPrinted;
        }
        // Infix: the node's own text follows position 0, printed or not.
        if (!(nFlags & s_nCallForm) && i == 0) {
            AppendText(pBuffer, " ");
            GetText(pBuffer);
            AppendText(pBuffer, " ");
        }
    }
    // The opening text already ends in a blank, so with no child printed the pair reads "( )".
    if (nFlags & s_nCloseParen)
        AppendText(pBuffer, nPrinted > 0 ? " )" : ")");
}

void gcExpression::ReplaceChild(cBasePtr& slot, gcExpression* pChild)
{
    slot.Release();
    if (pChild)
        slot.Set(pChild);
}

void gcExpression::AppendText(char* pBuffer, char const* pText)
{
    // pBuffer must be the start of a buffer of s_nTextCapacity bytes, since the room is counted
    // from there. In a full buffer nRoom is 0: nothing is added and the last byte stays the
    // terminator.
    size_t const nUsed = strnlen(pBuffer, s_nTextCapacity - 1);
    size_t const nRoom = s_nTextCapacity - 1 - nUsed;
    size_t const nAdd = strnlen(pText, nRoom);
    memcpy(pBuffer + nUsed, pText, nAdd);
    pBuffer[nUsed + nAdd] = '\0';
}

void gcExpression::AppendTextF(char* pBuffer, char const* pFormat, ...)
{
    // nUsed is at most the capacity less one, which leaves vsnprintf a byte for the terminator.
    // The arguments must not point into pBuffer, which is being written.
    size_t const nUsed = strnlen(pBuffer, s_nTextCapacity - 1);
    va_list args;
    va_start(args, pFormat);
    // vsnprintf cuts the text at the room left and terminates it.
    vsnprintf(pBuffer + nUsed, s_nTextCapacity - nUsed, pFormat, args);
    va_end(args);
}

// ---------------------------------------------------------------------------
// gcAction

void gcAction::Write(cFile& file) const
{
    cWriteBlock block(file, kActionVersion);
    // The base writes its own block to the same file, nested in this one; Read takes it up at the
    // same place, before the flag.
    gcExpression::Write(file);
    block.Write(IsDisabled());
}

bool gcAction::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kActionVersion, true);
    // The version is tested first, so the base block is not read from an unknown layout. On
    // failure the disabled state stays as it was.
    if (block.GetVersion() != kActionVersion || !gcExpression::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    bool bDisabled = false;
    block.Read(bDisabled);
    SetDisabled(bDisabled);
    return true;
}

void gcAction::AppendDisabledPrefix(char* pBuffer) const
{
    if (IsDisabled())
        AppendText(pBuffer, "// ");
}

void gcAction::GetTextRecursive(char* pBuffer) const
{
    AppendDisabledPrefix(pBuffer);
    RenderRecursive(pBuffer);
}

// ---------------------------------------------------------------------------
// gcExpressionList

gcExpressionList& gcExpressionList::operator=(gcExpressionList const& source)
{
    // Without this test the deletion below would destroy the statements about to be copied.
    if (&source == this)
        return *this;
    DeleteExpressions();
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    gcExpression* pLast = nullptr;
    for (gcExpression const* pSource = source.m_pFirst; pSource; pSource = pSource->GetNext()) {
        // A copy that the pool cannot hold is left out, as a member that
        // reads as nothing is.
        auto* pCopy = static_cast<gcExpression*>(pSource->Copy(pPool, m_pOwner));
        if (!pCopy)
            continue;
        if (pLast)
            pLast->SetNext(pCopy);
        else
            m_pFirst = pCopy;
        pLast = pCopy;
    }
    if (pLast)
        pLast->SetNext(nullptr);
    return *this;
}

float gcExpressionList::Evaluate() const
{
    gcEvent::gcStack* pItem = gcEvent::gcStack::s_pCurStackItem;
    if (!pItem)
        return 0.0f;
    gcEventStackData* pData = pItem->m_pStackData;
    // A loop body is evaluated in the same frame and overwrites m_pCurrent, so the enclosing
    // statement is put back at the end.
    gcExpression const* pSaved = pItem->m_pCurrent;
    // Every member of a list is a statement: Read and copying keep it so.
    for (auto const* pStatement = static_cast<gcAction const*>(m_pFirst); pStatement;
         pStatement = static_cast<gcAction const*>(pStatement->GetNext())) {
        // Tested before each statement, so a return set inside a nested body ends this list as
        // well.
        if (pData->m_nFlags & (gcEventStackData::s_nReturn | gcEventStackData::s_nBreak))
            break;
        // With 2 left in the budget and the plain statements A, B (disabled), C, D: A and C run, B
        // costs nothing and D is not started.
        if (pStatement->IsDisabled())
            continue;
        if (!gcEvent::SpendStatement())
            break;
        pItem->m_pCurrent = pStatement;
        gcQuickRunStatement(*pStatement, pData);
    }
    pItem->m_pCurrent = pSaved;
    return pData->m_fResult;
}

void gcExpressionList::Write(cWriteBlock& outer) const
{
    cWriteBlock block(outer.GetFile(), kListVersion);
    block.Write(GetCount());
    for (gcExpression const* pStatement = m_pFirst; pStatement; pStatement = pStatement->GetNext())
        block.WriteBase(pStatement);
}

void gcExpressionList::Read(cReadBlock& outer)
{
    cFile& file = outer.GetFile();
    cReadBlock block(file, kListVersion, true);
    // Emptied before the count is read, so a refused count leaves an empty list and not the former
    // one.
    DeleteExpressions();
    int nCount = 0;
    // Each member takes at least its type id.
    if (!cArrayReadCount(block, 4, INT32_MAX, &nCount))
        return;
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    gcExpression* pLast = nullptr;
    // A damaged member ends the list: what follows it in the block cannot be
    // trusted.
    uint32_t const nFailures = file.GetFailureCount();
    // Compared with the failure count at the start, so failures from earlier in the file do not
    // cut this list short.
    for (int i = 0; i < nCount && file.GetFailureCount() == nFailures; ++i) {
        cBase* pMember = nullptr;
        // The gcAction type asked for here is what the cast in Evaluate relies on.
        block.ReadBase(pPool, m_pOwner, pMember, gcAction::Type());
        if (!pMember)
            continue;
        auto* pStatement = static_cast<gcExpression*>(pMember);
        pStatement->SetNext(nullptr);
        if (pLast)
            pLast->SetNext(pStatement);
        else
            m_pFirst = pStatement;
        pLast = pStatement;
    }
}

void gcExpressionList::DeleteExpressions()
{
    gcExpression* pStatement = m_pFirst;
    // The head is cleared first, so the list already reads as empty while its statements are
    // destroyed. Each next pointer is fetched before the statement holding it goes.
    m_pFirst = nullptr;
    while (pStatement) {
        gcExpression* pNext = pStatement->GetNext();
        delete pStatement;
        pStatement = pNext;
    }
}

void gcExpressionList::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags) const
{
    // The next pointer is read after the visit, so a visitor must not delete the statement being
    // visited.
    for (gcExpression* pStatement = m_pFirst; pStatement; pStatement = pStatement->GetNext())
        pStatement->VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
}

// Walks the chain on each call and counts disabled statements too, which matches the members Write
// stores.
int gcExpressionList::GetCount() const
{
    int n = 0;
    for (gcExpression const* pStatement = m_pFirst; pStatement; pStatement = pStatement->GetNext())
        ++n;
    return n;
}
