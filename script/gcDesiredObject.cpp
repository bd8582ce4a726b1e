/*
 * Implements the parts of object references that do not depend on the target class, for
 * gcDesiredObjectT to forward to. Its Write and Read pass through WriteGeneric and ReadGeneric,
 * which place the accessor's block before the primary block. Without an accessor, resolving ends
 * in GetDesiredObject, which looks at whatever frame s_pCurStackItem points to at that moment, so
 * one reference can name different objects in different frames.
 */
#include "script/gcDesiredObject.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kBaseVersion = 1;
constexpr unsigned int kPrimaryVersion = 3;

} // namespace

C_TYPE_DEFINE(gcDesiredObject, cBase, .m_nTypeId = 300);

gcDesiredObject& gcDesiredObject::operator=(gcDesiredObject const& source)
{
    // Copies the accessor only; gcDesiredObjectT's own assignment calls this and then copies the
    // primary and handle.
    if (&source != this)
        m_pRelationship = source.m_pRelationship;
    return *this;
}

void gcDesiredObject::Write(cFile& file) const
{
    eWriteNestedBlock(file, kBaseVersion, [&](cWriteBlock& block) { m_pRelationship.Write(block); });
}

bool gcDesiredObject::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kBaseVersion,
                            [&](cReadBlock& block) { return m_pRelationship.Read(block, gcOwningPool(this)); });
}

void gcDesiredObject::GetName(char* pBuffer) const
{
    gcExpression::AppendText(pBuffer, "( ");
    GetText(pBuffer);
    gcExpression::AppendText(pBuffer, " )");
}

void gcDesiredObject::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pRelationship.Get(), pVisitor, pData, nFlags);
}

void gcDesiredObject::VisitHandle(unsigned int nMask, cHandle handle, void (*pVisitor)(cBase*, cBase*, void*),
                                  void* pData, unsigned int nFlags)
{
    cVisitReference(nMask, this, handle.Get(), pVisitor, pData, nFlags);
}

void gcDesiredObject::AppendPrimaryText(char* pBuffer, bool bAccessor, int32_t nPrimary, cHandle handle,
                                        char const* pPrimaryText)
{
    // With an accessor set, GetObject ignores the primary, so its text would name the wrong thing.
    if (bAccessor)
        return;
    gcExpression::AppendText(pBuffer,
                             nPrimary == gcDesiredObjectHelper::PrimaryHandle ? handle.GetName() : pPrimaryText);
}

void gcDesiredObjectHelper::WritePrimaryBlock(cWriteBlock& outer, int32_t nPrimary, cHandle handle)
{
    // The primary goes before the handle, the order ReadPrimaryBlock relies on.
    cWriteBlock block(outer.GetFile(), kPrimaryVersion);
    block.Write(static_cast<int>(nPrimary));
    handle.Write(block);
}

void gcDesiredObjectHelper::ReadPrimaryBlock(cReadBlock& outer, cMemPool* pPool, int32_t& rnPrimary, cHandle& rHandle)
{
    cReadBlock block(outer.GetFile(), kPrimaryVersion, true);
    int nPrimary = 0;
    block.Read(nPrimary);
    // Stored without a range check: a value such as 12 is kept and later resolves to null through
    // the default case of GetDesiredObject.
    rnPrimary = nPrimary;
    rHandle = cHandle();
    rHandle.Read(block, pPool);
}

void gcDesiredObject::ReadPrimaryBlock(cReadBlock& outer, int32_t& rnPrimary, cHandle& rHandle)
{
    gcDesiredObjectHelper::ReadPrimaryBlock(outer, gcOwningPool(this), rnPrimary, rHandle);
}

void gcDesiredObject::WriteGeneric(cFile& file, unsigned int nVersion, int32_t nPrimary, cHandle handle) const
{
    gcWriteNested<gcDesiredObject>(*this, file, nVersion, [&](cWriteBlock& block) {
        gcDesiredObjectHelper::WritePrimaryBlock(block, nPrimary, handle);
    });
}

bool gcDesiredObject::ReadGeneric(cFile& file, cMemPool* pPool, unsigned int nVersion, int32_t& rnPrimary,
                                  cHandle& rHandle)
{
    // The lambda fills the caller's fields directly, so they keep their earlier values if it is
    // not run.
    return gcReadNested<gcDesiredObject>(*this, file, pPool, nVersion,
                                         [&](cReadBlock& block) { ReadPrimaryBlock(block, rnPrimary, rHandle); });
}

// ---------------------------------------------------------------------------
// Generic primaries

cBase* gcDesiredObjectHelper::GetDesiredObject(gcPrimary ePrimary, cHandle handle)
{
    gcEvent::gcStack const* pItem = gcEvent::gcStack::s_pCurStackItem;
    // Both pointers are dereferenced below, so both are required even for a primary that uses one
    // of them, such as PrimaryInitiator.
    if (!pItem || !pItem->m_pParams || !pItem->m_pStackData)
        return nullptr;
    gcEventParams const& params = *pItem->m_pParams;
    gcEventStackData const& data = *pItem->m_pStackData;
    switch (ePrimary) {
    case PrimaryInitiator: return params.m_pInitiator;
    case PrimaryParticipant1:
    case PrimaryParticipant2:
    // PrimaryParticipant3 is 4, and 4 - 2 gives index 2.
    case PrimaryParticipant3: return params.m_pParticipants[ePrimary - PrimaryParticipant1];
    case PrimaryIterator: return data.m_pIterator;
    case PrimaryTempObject1: return data.m_pTempObjects[0];
    case PrimaryHandle: return handle.Get();
    case PrimaryTempObject2:
    case PrimaryTempObject3:
    case PrimaryTempObject4:
    // The + 1 skips the first temporary object, whose number lies apart from these:
    // PrimaryTempObject2 gives 8 - 8 + 1 = 1, PrimaryTempObject5 gives 11 - 8 + 1 = 4.
    case PrimaryTempObject5: return data.m_pTempObjects[ePrimary - PrimaryTempObject2 + 1];
    default: return nullptr;
    }
}

cBase* gcDesiredObjectHelper::GetDesiredObject(gcPrimary ePrimary, cHandle handle, cType const* pType, bool)
{
    cBase* pObject = GetDesiredObject(ePrimary, handle);
    // gcDesiredObjectT::Get casts the result to T with static_cast, so an object of another class
    // must become null here.
    return pObject && pType && pObject->IsA(pType) ? pObject : nullptr;
}

char const* gcDesiredObjectHelper::GetPrimaryText(gcPrimary) { return "???"; }
