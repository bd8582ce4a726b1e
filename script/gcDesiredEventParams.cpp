/*
 * Holds the arguments for a script body or message and turns them into live values on request. Get
 * fills structures the caller supplies, while the references in the slots look at the frame
 * running at that moment, so it has to be called before the new frame becomes current. The
 * constructor and Read both leave the arrays at their fixed slot counts, and a null slot stands
 * for an argument that was not given.
 */
#include "script/gcDesiredEventParams.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"

#include <cstdio>

namespace {

constexpr unsigned int kVersion = 3;
// Versions before 3 hold one key record; before 2, no text.
constexpr unsigned int kKeyArrayVersion = 3;
constexpr unsigned int kTextVersion = 2;
// The characters of the text's name in the rendering.
constexpr int kTextNameSize = 256;

} // namespace

C_TYPE_DEFINE(gcDesiredEventParams, cBase, .m_nTypeId = 339);

gcDesiredEventParams::gcDesiredEventParams(cBase* pOwner) : cBase(pOwner), m_objects(this), m_keys(this), m_pText(this)
{
    m_objects.SetSize(s_nObjects);
    m_keys.SetSize(s_nKeys);
}

void gcDesiredEventParams::Write(cFile& file) const
{
    cWriteBlock block(file, kVersion);
    m_objects.Write(block);
    m_keys.Write(block);
    m_pText.Write(block);
}

bool gcDesiredEventParams::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < 1 || nVersion > kVersion) {
        block.Skip();
        return false;
    }
    // Compared again at the end, so a failure the file counted while a member was read fails the
    // whole read even if that member returned true.
    uint32_t const nFailures = file.GetFailureCount();
    bool bRead = m_objects.Read(block);
    if (nVersion >= kKeyArrayVersion) {
        // The read stands to the left of && so that it runs even after an earlier failure;
        // skipped, it would leave the text to be read from the wrong position.
        bRead = m_keys.Read(block) && bRead;
    } else {
        // Slot 0 has to exist before Set puts the single old key there.
        m_keys.SetSize(s_nKeys);
        auto* pKey = static_cast<gcDesiredEnumerationEntry*>(gcDesiredEnumerationEntry::New(pPool, this));
        m_keys.Set(0, pKey);
        bRead = pKey && pKey->Read(block) && bRead;
    }
    if (nVersion >= kTextVersion)
        bRead = m_pText.Read(block, gcOwningPool(this)) && bRead;
    // The file's counts may have resized the arrays: an object count of 1 or 6 becomes 4 again
    // here.
    m_objects.SetSize(s_nObjects);
    m_keys.SetSize(s_nKeys);
    return bRead && file.GetFailureCount() == nFailures;
}

void gcDesiredEventParams::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcDesiredEventParams const*>(pSource);
    if (!pOther || pOther == this)
        return;
    m_objects = pOther->m_objects;
    m_keys = pOther->m_keys;
    m_pText = pOther->m_pText;
}

void gcDesiredEventParams::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                           void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_objects.GetSize(); ++i)
        cVisitReference(nMask, this, m_objects[i], pVisitor, pData, nFlags);
    for (int i = 0; i < m_keys.GetSize(); ++i)
        cVisitReference(nMask, this, m_keys[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pText.Get(), pVisitor, pData, nFlags);
}

void gcDesiredEventParams::Get(gcEventParams* pParams, gcEventStackData* pStackData, char16_t* pText,
                               int nCapacity) const
{
    for (int i = 0; i < m_objects.GetSize() && i < s_nObjects; ++i) {
        gcDesiredObject const* pObject = m_objects[i];
        if (!pObject)
            continue;
        // Object slot 3 lands in m_pParticipants[2]. A filled slot that resolves to nothing still
        // overwrites the caller's pointer with null.
        cBase*& rSlot = i == 0 ? pParams->m_pInitiator : pParams->m_pParticipants[i - 1];
        rSlot = pObject->GetObject(false);
    }
    for (int i = 0; i < m_keys.GetSize() && i < s_nKeys; ++i)
        if (gcDesiredEnumerationEntry const* pKey = m_keys[i])
            pKey->Get(&pStackData->m_enumParams[i]);
    // The parameters only point at pText, so the caller's buffer must outlive their use.
    if (gcStringValue const* pValue = m_pText.Get(); pValue && pText) {
        pValue->Get(pText, nCapacity);
        pParams->m_pText = pText;
    }
}

bool gcDesiredEventParams::GetText(char* pBuffer, bool bSeparator) const
{
    // Starting at 1 gives the first argument a leading comma and makes the result true even when
    // no argument follows.
    int nCount = bSeparator ? 1 : 0;
    for (int i = 0; i < m_objects.GetSize(); ++i) {
        gcDesiredObject const* pObject = m_objects[i];
        if (!pObject)
            continue;
        if (nCount > 0)
            gcExpression::AppendText(pBuffer, ", ");
        gcExpression::AppendTextF(pBuffer, "%s=", "???");
        pObject->GetText(pBuffer);
        ++nCount;
    }
    // GetTextEx writes its own separator and returns false when it appends nothing, so an unset
    // key adds neither a comma nor to the count.
    for (int i = 0; i < m_keys.GetSize(); ++i)
        if (gcDesiredEnumerationEntry const* pKey = m_keys[i])
            nCount += pKey->GetTextEx(pBuffer, nCount > 0, true) ? 1 : 0;
    if (gcStringValue const* pValue = m_pText.Get()) {
        char name[kTextNameSize] = "";
        pValue->GetName(name);
        if (nCount > 0)
            gcExpression::AppendText(pBuffer, ", ");
        gcExpression::AppendTextF(pBuffer, "String=%s", name);
        ++nCount;
    }
    return nCount > 0;
}
