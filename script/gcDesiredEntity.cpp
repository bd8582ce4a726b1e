/*
 * Resolves a script's entity reference at the moment it is used. The selector turns its primary
 * into an entity from the running event's parameters and stack data, then takes up to two hops.
 * The reference either hands over to its accessor or takes the selector's result and follows its
 * relationship key to a related entity. The relationship and category queries go through that same
 * resolution, so they ask about the final entity. Storing, copying and walking take the parts in
 * one order: base, selector, key.
 */
#include "script/gcDesiredEntity.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "script/gcEvent.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 3;
constexpr unsigned int kSelectorVersion = 2;
// The key's text is built apart before it is bracketed, in a buffer of
// the texts' own capacity: the key's offset value renders a whole
// expression from the data file, which may run past any smaller one.
constexpr int kKeyTextSize = gcExpression::s_nTextCapacity;

using Helper = gcDesiredEntityHelper;

// Indexed by the gcPrimary value, so the order must match the enum: entry 10 is the iterator and
// entry 21 the map. Entry 9, the fixed handle, holds "?" because GetText writes the handle's name
// for it.
char const* const kPrimaryTexts[] = {
    "<none>",          "<Initiator>",   "<Participant1>", "<Participant2>",  "<Participant3>",
    "<Player1>",       "<Player2>",     "<Player3>",      "<Player4>",       "?",
    "<Iterator>",      "<TempObject1>", "<TempObject2>",  "<Player[Temp1]>", "<Player[Temp2]>",
    "<Player[Temp3]>", "<TempObject3>", "<TempObject4>",  "<TempObject5>",   "<Player[Temp4]>",
    "<Player[Temp5]>", "<Map>",
};
constexpr int kNumPrimaries = sizeof(kPrimaryTexts) / sizeof(kPrimaryTexts[0]);

char const* HopText(int8_t nHop)
{
    switch (nHop) {
    case Helper::RelationSelf: return "Self";
    case Helper::RelationParent: return "Parent";
    case Helper::RelationOriginator: return "Originator";
    default: return "?";
    }
}

// An event object of another class counts as no entity.
gcEntity* AsEntity(cBase* pObject) { return dcast<gcEntity*>(pObject); }

// The entity of player nIndex (0 to 7), null for any other index, a player
// without entity or a stale handle.
gcEntity* PlayerEntity(int nIndex)
{
    gcPlayer const* pPlayer = gcPlayer::Get(nIndex);
    return pPlayer ? pPlayer->GetEntity().Get() : nullptr;
}

// pEntity must not be null, since both steps call through it. A hop value outside the enum returns
// the entity itself, although HopText shows it as "?".
gcEntity* Hop(gcEntity* pEntity, int8_t nHop)
{
    switch (nHop) {
    case Helper::RelationParent: return pEntity->GetParent();
    case Helper::RelationOriginator: return pEntity->GetOriginator();
    default: return pEntity;
    }
}

} // namespace

C_TYPE_DEFINE(gcDesiredEntity, gcDesiredObject, .m_nTypeId = 301);

// ---------------------------------------------------------------------------
// gcDesiredEntityHelper

gcEntity* gcDesiredEntityHelper::Get(bool bValidate) const
{
    gcEventParams const* pParams = gcEvent::GetCurParams();
    gcEventStackData const* pData = gcEvent::GetCurStackData();
    // Both halves of the frame are required before the primary is looked at, so even the cases
    // that use neither, such as the handle and the map, give null outside an event.
    if (!pParams || !pData)
        return nullptr;
    gcEntity* pEntity = nullptr;
    // Each numbered group turns the primary into an array index by subtracting its first member,
    // so the enumerators of a group must stay consecutive. EntityParticipant3 gives 4 - 2 = 2, the
    // third participant.
    switch (m_nPrimary) {
    case EntityInitiator: pEntity = AsEntity(pParams->m_pInitiator); break;
    case EntityParticipant1:
    case EntityParticipant2:
    case EntityParticipant3: pEntity = AsEntity(pParams->m_pParticipants[m_nPrimary - EntityParticipant1]); break;
    case EntityPlayer1:
    case EntityPlayer2:
    case EntityPlayer3:
    case EntityPlayer4: pEntity = PlayerEntity(m_nPrimary - EntityPlayer1); break;
    case EntityHandle: pEntity = m_handle.Get(); break;
    case EntityIterator: pEntity = AsEntity(pData->m_pIterator); break;
    case EntityTempObject1:
    case EntityTempObject2: pEntity = AsEntity(pData->m_pTempObjects[m_nPrimary - EntityTempObject1]); break;
    case EntityPlayerTemp1:
    case EntityPlayerTemp2:
    // The temporary value is itself the player index, counted from 0: with 2.0 in the first
    // temporary, EntityPlayerTemp1 gives the entity of player 2.
    case EntityPlayerTemp3: pEntity = PlayerEntity(cFloatToInt(pData->m_fTemps[m_nPrimary - EntityPlayerTemp1])); break;
    case EntityTempObject3:
    case EntityTempObject4:
    // The temporary objects share one array but their primaries come in two runs, so this run
    // starts at index 2: EntityTempObject5 gives 18 - 16 + 2 = 4.
    case EntityTempObject5: pEntity = AsEntity(pData->m_pTempObjects[m_nPrimary - EntityTempObject3 + 2]); break;
    case EntityPlayerTemp4:
    case EntityPlayerTemp5:
        // This run continues the temporary values after the first three: EntityPlayerTemp5 gives
        // 20 - 19 + 3 = 4.
        pEntity = PlayerEntity(cFloatToInt(pData->m_fTemps[m_nPrimary - EntityPlayerTemp4 + 3]));
        break;
    case EntityMap:
        if (gcMap const* pMap = gcMap::Get())
            pEntity = pMap->GetManagerEntity().Get();
        break;
    default: break;
    }
    // Validate sees the primary's entity before the hops; an entity reached by a hop is not passed
    // through it.
    if (bValidate)
        pEntity = Validate(pEntity);
    if (!pEntity || m_nFirstHop == RelationSelf)
        return pEntity;
    pEntity = Hop(pEntity, m_nFirstHop);
    // The first hop can end at null, for example when there is no parent, and Hop must not be
    // given null.
    if (pEntity && m_nSecondHop != RelationSelf)
        pEntity = Hop(pEntity, m_nSecondHop);
    return pEntity;
}

void gcDesiredEntityHelper::GetText(char* pBuffer) const
{
    // Text is appended to what the buffer already holds. Primary 1 with hops 1 and 2 gives
    // "<Initiator>.Parent.Originator".
    gcExpression::AppendText(
        pBuffer, m_nPrimary == EntityHandle ? m_handle.GetName() : GetPrimaryText(static_cast<gcPrimary>(m_nPrimary)));
    if (m_nFirstHop == RelationSelf)
        return;
    gcExpression::AppendTextF(pBuffer, ".%s", HopText(m_nFirstHop));
    if (m_nSecondHop != RelationSelf)
        gcExpression::AppendTextF(pBuffer, ".%s", HopText(m_nSecondHop));
}

char const* gcDesiredEntityHelper::GetPrimaryText(gcPrimary ePrimary)
{
    // The lower bound matters because the primary is a signed byte read from data: a stored 0xFF
    // arrives as -1.
    return ePrimary >= 0 && ePrimary < kNumPrimaries ? kPrimaryTexts[ePrimary] : "?";
}

void gcDesiredEntityHelper::Write(cWriteBlock& outer) const
{
    cWriteBlock block(outer.GetFile(), kSelectorVersion);
    // The order of these fields is the stored layout, and Read must take them in the same order.
    block.Write(static_cast<char>(m_nPrimary));
    block.Write(static_cast<char>(m_nFirstHop));
    block.Write(static_cast<char>(m_nSecondHop));
    m_handle.Write(block);
}

void gcDesiredEntityHelper::Read(cReadBlock& outer, cMemPool* pPool)
{
    cReadBlock block(outer.GetFile(), kSelectorVersion, true);
    // The zeros stand for EntityNone and RelationSelf, which is what remains if a read stores
    // nothing.
    char nPrimary = 0;
    char nFirst = 0;
    char nSecond = 0;
    block.Read(nPrimary);
    block.Read(nFirst);
    block.Read(nSecond);
    m_nPrimary = static_cast<int8_t>(nPrimary);
    m_nFirstHop = static_cast<int8_t>(nFirst);
    m_nSecondHop = static_cast<int8_t>(nSecond);
    // Cleared first, so that a record which sets nothing cannot leave the previous entity in
    // place.
    m_handle = cHandleT<gcEntity>();
    m_handle.Read(block, pPool);
}

void gcDesiredEntityHelper::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags) const
{
    // The handle is followed whatever the primary is, so an entity left in it is still reported
    // when the selector uses another source.
    cVisitReference(nMask, pFrom, m_handle.cHandle::Get(), pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// gcDesiredEntity

gcDesiredEntity& gcDesiredEntity::operator=(gcDesiredEntity const& source)
{
    if (&source != this) {
        gcDesiredObject::operator=(source);
        m_entity = source.m_entity;
        m_relation = source.m_relation;
    }
    return *this;
}

void gcDesiredEntity::Write(cFile& file) const
{
    gcWriteNested<gcDesiredObject>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_entity.Write(block);
        m_relation.Write(file);
    });
}

bool gcDesiredEntity::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcDesiredObject>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        // Handles resolve in the pool that owns this reference, not in the pPool passed in.
        m_entity.Read(block, gcOwningPool(this));
        // A key that does not read leaves the reference as it is.
        m_relation.Read(block);
    });
}

bool gcDesiredEntity::Read(cReadBlock& owner) { return Read(owner.GetFile(), gcOwningPool(this)); }

void gcDesiredEntity::AssignCopy(cBase const* pSource)
{
    if (auto const* pReference = dcast<gcDesiredEntity const*>(pSource))
        *this = *pReference;
}

void gcDesiredEntity::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    // The base part is walked from pFrom, while the fixed entity and the key are reported as
    // reached from this reference, which holds them.
    gcDesiredObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_entity.VisitReferences(nMask, this, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_relation, pVisitor, pData, nFlags);
}

cBase* gcDesiredEntity::GetObject(bool bValidate) const { return Get(bValidate); }

void gcDesiredEntity::GetText(char* pBuffer) const
{
    if (m_pRelationship.Get())
        return;
    m_entity.GetText(pBuffer);
    // Starts as an empty string because the text functions append. With the initiator, a parent
    // hop and a key whose text is K, the result is "<Initiator>.Parent[K]".
    char key[kKeyTextSize] = "";
    if (m_relation.GetTextEx(key, false, false))
        gcExpression::AppendTextF(pBuffer, "[%s]", key);
}

cType const* gcDesiredEntity::GetDesiredType() const { return gcEntity::Type(); }

gcEntity* gcDesiredEntity::Get(bool bValidate) const
{
    // With an accessor set, the selector and the key play no part. The cast is unchecked and
    // relies on the accessor honouring the type it is given.
    if (gcObjectRelationship const* pRelationship = m_pRelationship.Get())
        return static_cast<gcEntity*>(pRelationship->Get(bValidate, gcEntity::Type()));
    gcEntity* pEntity = m_entity.Get(bValidate);
    if (!pEntity)
        return nullptr;
    gcEnumerationKey key;
    m_relation.Get(&key);
    // A key whose enumeration does not resolve means no relationship is asked for, so the
    // selector's entity is the answer rather than null.
    if (!key.m_handle.Get())
        return pEntity;
    // Starting at -1 keeps a search that finds no slot from passing uninitialised indices to
    // GetRelationship.
    int nSet = -1;
    int nIndex = -1;
    pEntity->FindRelationshipSet(key, true, &nSet, &nIndex);
    return AsEntity(pEntity->GetRelationship(nSet, nIndex));
}

bool gcDesiredEntity::HasRelationship(gcEnumerationKey const& key, bool bExact) const
{
    // Get has already followed this reference's own key, so the key passed in is tested on the
    // related entity, not on the one the selector picked.
    gcEntity const* pEntity = Get(true);
    if (!pEntity || !pEntity->HasRelationshipSet(key.m_handle))
        return false;
    if (!bExact)
        return true;
    int nSet = -1;
    int nIndex = -1;
    pEntity->FindRelationshipSet(key, true, &nSet, &nIndex);
    return pEntity->GetRelationship(nSet, nIndex) != nullptr;
}

bool gcDesiredEntity::HasCategory(gcEnumerationKey const& key) const
{
    gcEntity const* pEntity = Get(true);
    return pEntity && pEntity->HasCategory(key);
}

int gcDesiredEntity::GetRelationships(cHandleT<gcEnumeration> enumeration, int nMax, cObject** ppOut) const
{
    gcEntity const* pEntity = Get(true);
    // Without an entity the result is 0 and ppOut is left untouched.
    return pEntity ? pEntity->GetRelationships(enumeration, nMax, ppOut) : 0;
}
