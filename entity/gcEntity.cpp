/*
 * Holds the life of a game entity: loading and saving, rebuilding its parts from a template,
 * entering the world, switching on and off, fading, messaging and removal. Read and AssignCopy
 * both end in Reset, which sizes the per-entity arrays after the template. AddToWorld then links
 * the entity into a circular list and selects its start controller, and activation enters it in a
 * compact static array. Destruction takes two steps: Destroy marks the entity and switches it off,
 * at once or after a fade, and RemoveAllInactive later takes it out of the array and frees it if
 * it is dynamic.
 */
#include "entity/gcEntity.h"

#include "core/cAssert.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "core/cReferenceWalk.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcEntityControllerTemplate.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/controllers/gcSubGeomController.h"
#include "entity/gcEntitySoundConfig.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "game/gcRegionBase.h"
#include "net/messages/gcMsgEntityDestroy.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "net/nwSocket.h"
#include "models/eGeomTemplate.h"
#include "models/eSkin.h"
#include "platform/eSound.h"
#include "render/eNestedBlock.h"
#include "script/gcMessageHandler.h"
#include "script/gcNamedSet.h"
#include "script/gcStateMachine.h"
#include "script/gcEvent.h"
#include "script/gcTrigger.h"

#include <algorithm>

C_TYPE_DEFINE(gcEntity, cObject, .m_nTypeId = 140, .m_pDataDir = "Entities", .m_pFileExt = "ent");

// The first s_nActiveEntities slots are filled and the rest are null. Removal moves the last entry
// into the hole, so the order of the entries means nothing and an index is not a lasting name for
// an entity.
constinit gcEntity* gcEntity::s_pActiveEntities[s_nMaxActiveEntities] = {};
constinit int gcEntity::s_nActiveEntities = 0;
// Head of the circular, doubly linked ring of entities that were added to a world; null when the
// ring is empty. A non-null m_pNextEntity is the mark of being in the ring.
constinit gcEntity* gcEntity::s_pFirstEntity = nullptr;
// These two point into the ring, so the destructor has to move them on when the entity they name
// goes away.
constinit gcEntity* gcEntity::s_pNextNetUpdate = nullptr;
constinit gcEntity* gcEntity::s_pNextNetAck = nullptr;
// While this is set, SetPrimaryController records a switch but does not carry it out.
constinit bool gcEntity::s_bInUpdateAll = false;

namespace {

// The most switches one ApplyPrimaryControllerChange applies: selection
// handlers that ask for switches in a ring stop there, the last request
// staying pending.
constexpr int kMaxSwitches = 64;

} // namespace

gcEntity::gcEntity(cBase* pOwner) : cObject(pOwner), m_model(this)
{
    if (gcNetGame::s_nFlags & gcNetGame::s_nStartState)
        m_nNetClientId = static_cast<int8_t>(gcNetGame::s_nServerClientId);
}

gcEntity::~gcEntity()
{
    // Whoever frees an entity takes it out of the active list and the
    // attach tree first (the removal pass after a destruction does both):
    // a slot or link left behind would point into freed memory.
    cAssert(!(m_nFlags & FLAG_LISTED));
    cAssert(!m_pParent && !m_pFirstChild);
    // An entity alone in the ring is its own neighbour. Taking null as the successor in that case
    // empties the head and both net pointers instead of leaving them on the dying object.
    if (m_pNextEntity) {
        gcEntity* const pNext = m_pNextEntity == this ? nullptr : m_pNextEntity;
        if (s_pNextNetUpdate == this)
            s_pNextNetUpdate = pNext;
        if (s_pNextNetAck == this)
            s_pNextNetAck = pNext;
        if (s_pFirstEntity == this)
            s_pFirstEntity = pNext;
        // For a lone entity these two writes touch just its own links, so that case needs no
        // branch.
        m_pPrevEntity->m_pNextEntity = m_pNextEntity;
        m_pNextEntity->m_pPrevEntity = m_pPrevEntity;
        m_pNextEntity = m_pPrevEntity = nullptr;
    }
    ReleaseControllers();
}

void gcEntity::ReleaseControllers()
{
    // The full controllers go before the common state, so none of them is left standing without
    // it.
    m_controllers.RemoveAll();
    delete m_pCommonState;
    // Nulled because this can run on a living entity too: ResetControllers takes null as the sign
    // to make a new common state, and OnMemPoolReset tests it before following it.
    m_pCommonState = nullptr;
    m_partialControllers.RemoveAll();
}

namespace {

// The frame as stored: position, then the rows right, forward and up.
template <class F>
void VisitFrame(mOCS& frame, F&& visit)
{
    // Write and Read both go through this walk, so the twelve floats have the same order on either
    // side. Changing the order here changes the file format.
    for (mVec3* pRow : {&frame.position, &frame.right, &frame.forward, &frame.up}) {
        visit(pRow->x);
        visit(pRow->y);
        visit(pRow->z);
    }
}

// The bytes left before the block's end marker.
unsigned int BytesLeft(cReadBlock const& block)
{
    unsigned int const nPos = block.GetFile().GetCurrentPos();
    // The comparison comes first because the values are unsigned: with the end at 100 and the
    // position at 104, a plain subtraction would give a huge number instead of 0.
    return block.GetEndOffset() > nPos ? block.GetEndOffset() - nPos : 0;
}

// The smallest stored form of a count or of a handle (an empty reference
// record) is four bytes.
constexpr unsigned int kMinRecordSize = 4;

} // namespace

void gcEntity::Write(cFile& file) const
{
    // The order of the writes is the file format and must match Read step for step. Adding or
    // dropping a field needs a new s_nVersion and a branch in Read for the older blocks.
    eWriteNestedBlock(file, s_nVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_template.Write(block);
        block.Write(static_cast<char>(m_nInitialController));
        m_skin.Write(block);
        // The three indices take one byte each in the file, so just values from 0 to 255 come back
        // unchanged.
        block.Write(static_cast<unsigned char>(m_nSkinIndex));
        block.Write(static_cast<unsigned char>(m_nMaterialSet));
        block.Write(static_cast<unsigned char>(m_nSurfaceSet));
        block.Write(static_cast<unsigned int>(m_nStoredWord));
        // GetLocalToWorld brings a stale frame up to date first.
        mOCS frame = m_model.GetLocalToWorld();
        VisitFrame(frame, [&](float f) { block.Write(f); });
        m_messageHandlers.Write(block);
        // No count is stored for these; Read fills as many slots as the member has, so changing
        // their number changes the format.
        for (auto const& stateOverride : m_stateMachineOverrides)
            stateOverride.Write(block);
        // The nested arrays are stored as the number of sets, then for each set its own count
        // followed by that many handles. Sets may differ in length, and an empty one is stored as
        // a bare zero count.
        block.Write(static_cast<int>(m_relationshipOverrides.GetSize()));
        for (int nSet = 0; nSet < m_relationshipOverrides.GetSize(); ++nSet) {
            cArray<cHandle> const& overrides = m_relationshipOverrides[nSet];
            block.Write(static_cast<int>(overrides.GetSize()));
            for (int i = 0; i < overrides.GetSize(); ++i)
                overrides[i].Write(block, this);
        }
        m_model.Write(file);
    });
}

// Returns false for a version outside the accepted range, a failed base read or damaged counts. In
// these cases Reset does not run, so a caller must not take the entity as rebuilt. The fields are
// read in the order in which Write stores them.
bool gcEntity::Read(cFile& file, cMemPool* pPool)
{
    {
        cReadBlock block(file, s_nVersion, true);
        unsigned int const nVersion = block.GetVersion();
        // The version is tested before anything else is read, since the layout of the rest depends
        // on it. Skip leaves the file behind this block, so that whatever follows can still be
        // read.
        if (nVersion < s_nOldestVersion || nVersion > s_nVersion || !cObject::Read(file, pPool)) {
            block.Skip();
            return false;
        }
        // The handles are read with the pool this entity itself lives in, which need not be the
        // pPool handed in by the caller.
        cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
        m_template = cHandleT<gcEntityTemplate>();
        m_template.Read(block, pOwnPool);
        char nInitial = 0;
        block.Read(nInitial);
        // The cast through int8_t matters where plain char is unsigned: a stored -1 has to come
        // back negative, because a negative index makes GetStartPrimaryController use the
        // template's default.
        m_nInitialController = static_cast<int8_t>(nInitial);
        m_skin = cHandleT<eSkin>();
        m_skin.Read(block, pOwnPool);
        unsigned char nByte = 0;
        block.Read(nByte);
        m_nSkinIndex = nByte;
        block.Read(nByte);
        m_nMaterialSet = nByte;
        block.Read(nByte);
        m_nSurfaceSet = nByte;
        unsigned int nWord = 0;
        block.Read(nWord);
        m_nStoredWord = nWord;
        // Version 13 holds two retired words and one more, version 14 the
        // one.
        for (unsigned int i = 0; i < (nVersion == 13 ? 3u : nVersion == 14 ? 1u : 0u); ++i)
            block.Read(nWord);
        mOCS frame;
        VisitFrame(frame, [&](float& f) { block.Read(f); });
        // A current, equal frame leaves the model alone.
        m_model.PlaceAt(frame);
        m_messageHandlers.Read(block);
        for (auto& stateOverride : m_stateMachineOverrides)
            stateOverride.Read(block, pOwnPool);
        // A count that is negative or more than the block holds is damage:
        // nothing is sized from it.
        auto readCount = [&](int& nCount) {
            // The count itself has been consumed when the remaining bytes are measured. With 40
            // bytes left, the largest accepted count is 40 / 4 = 10. The sign is tested first, as
            // the cast would turn a negative count into a large positive one.
            block.Read(nCount);
            return nCount >= 0 && static_cast<unsigned int>(nCount) <= BytesLeft(block) / kMinRecordSize;
        };
        m_relationshipOverrides.RemoveAll();
        int nSets = 0;
        // The && keeps SetSize from running on a rejected count. A failed allocation clears bSound
        // as well, so it ends the read in the same way as damaged data.
        bool bSound = readCount(nSets) && m_relationshipOverrides.SetSize(nSets, {});
        for (int nSet = 0; bSound && nSet < nSets; ++nSet) {
            cArray<cHandle>& overrides = m_relationshipOverrides[nSet];
            int nCount = 0;
            bSound = readCount(nCount) && overrides.SetSize(nCount, cHandle());
            for (int i = 0; bSound && i < nCount; ++i)
                overrides[i].Read(block, pOwnPool);
        }
        if (!bSound) {
            // Partly read sets are dropped as a whole, so no mixture of read and empty handles
            // stays behind.
            m_relationshipOverrides.RemoveAll();
            block.Skip();
            return false;
        }
        gcEntityTemplate const* const pTemplate = m_template.Get();
        // The model gets its template before its own stored data is read, so that data lands on a
        // model that already has its template.
        m_model.SetTemplate(pTemplate ? pTemplate->m_model : cHandleT<eGeomTemplate>(), false);
        m_model.Read(file, pPool);
    }
    // Runs after the scope above has closed the block. By now the template, skin and overrides
    // that Reset works from are in place.
    Reset(pPool, false);
    return true;
}

// Gives the entity its own copy of the template's start values and sets the timers to zero. Index
// nSet in m_variables and m_timers matches the same index in the template's arrays.
void gcEntity::ResetVariablesAndTimers(gcEntityTemplate const& entityTemplate)
{
    // A set or an array that cannot be sized is left empty.
    int const nSets = entityTemplate.m_variableSets.GetSize();
    if (!m_variables.SetSize(nSets, {}))
        m_variables.RemoveAll();
    for (int nSet = 0; nSet < m_variables.GetSize(); ++nSet) {
        gcFloatSet const* const pSet = entityTemplate.m_variableSets[nSet];
        cArray<float>& values = m_variables[nSet];
        // A missing set becomes an empty array rather than being left out, so the sets behind it
        // keep their indices.
        int const nValues = pSet ? pSet->GetSize() : 0;
        if (!values.SetSize(nValues, 0.0f)) {
            values.RemoveAll();
            continue;
        }
        for (int i = 0; i < nValues; ++i)
            values[i] = pSet->m_values[i];
    }
    int const nEnumerations = entityTemplate.m_timeSinceEnumerations.GetSize();
    if (!m_timers.SetSize(nEnumerations, {}))
        m_timers.RemoveAll();
    for (int nSet = 0; nSet < m_timers.GetSize(); ++nSet) {
        gcEnumeration const* const pEnumeration = entityTemplate.m_timeSinceEnumerations[nSet].Get();
        cArray<cTimeValue>& times = m_timers[nSet];
        if (!times.SetSize(pEnumeration ? pEnumeration->GetSize() : 0, cTimeValue(0)))
            times.RemoveAll();
        // Zeroed explicitly, so that a second reset also clears times left in an array that
        // already had the right size.
        for (int i = 0; i < times.GetSize(); ++i)
            times[i] = 0;
    }
}

// Entry i of m_subGeoms, entry i of m_subGeomControllers and geometry config i of the template
// belong together. The three must stay in step.
void gcEntity::ResetSubGeoms(gcEntityTemplate const& entityTemplate, cMemPool* pPool)
{
    int const nConfigs = entityTemplate.m_geomConfigs.GetSize();
    // If either array cannot be sized, both are emptied: the loop below runs over the size of the
    // first and uses the same index in the second.
    if (!m_subGeoms.SetSize(nConfigs) || !m_subGeomControllers.SetSize(nConfigs)) {
        m_subGeoms.RemoveAll();
        m_subGeomControllers.RemoveAll();
    }
    for (int i = 0; i < m_subGeoms.GetSize(); ++i) {
        gcEntityGeomConfig const* const pConfig = entityTemplate.m_geomConfigs[i];
        if (!pConfig) {
            m_subGeomControllers.Set(i, nullptr);
            continue;
        }
        // The slot gives up its geometry while it is remade or reset.
        eGeom* pGeom = static_cast<eGeom*>(m_subGeoms.Release(i));
        // The call gets the address of pGeom, so it can reuse the old instance or put another in
        // its place. Whatever pGeom holds afterwards is what this slot has to take over or delete.
        eGeomTemplate::CreateAndResetInstance(pPool, this, pConfig->m_geomTemplate.Get(), &pGeom);
        // Just dynamic geometries can be kept here. Another kind is deleted on the spot, since it
        // was released from its slot and nothing else in this method would own it.
        auto* const pDynamic = dcast<eDynamicGeom*>(pGeom);
        if (pGeom && !pDynamic)
            delete pGeom;
        m_subGeoms.Set(i, pDynamic);
        // Without an instance there is nothing to drive.
        auto* pController = static_cast<gcSubGeomController*>(m_subGeomControllers.Release(i));
        gcSubGeomController::CreateAndResetInstance(pPool, this, pDynamic ? pConfig : nullptr, pDynamic, &pController);
        m_subGeomControllers.Set(i, pController);
    }
}

void gcEntity::ResetSounds(gcEntityTemplate const& entityTemplate, cMemPool* pPool)
{
    if (!m_sounds.SetSize(entityTemplate.m_soundConfigs.GetSize()))
        m_sounds.RemoveAll();
    for (int i = 0; i < m_sounds.GetSize(); ++i) {
        gcEntitySoundConfig const* const pConfig = entityTemplate.m_soundConfigs[i];
        if (!pConfig)
            continue;
        // A sound made by an earlier reset is used again and merely set up anew. One is created
        // just for an empty slot, and a failed allocation leaves that slot empty until the next
        // reset.
        eSound* pSound = m_sounds[i];
        if (!pSound) {
            pSound = new (pPool) eSound(this);
            if (!pSound)
                continue;
            m_sounds.Set(i, pSound);
        }
        // The sound is switched off before its voice is prepared, so a sound still on from before
        // the reset does not stay on with its new data.
        pSound->SetSoundFlagsOnOff(0, eSound::FLAG_ON);
        PrepareVoice(*pSound, pConfig->m_soundData, 1.0f, 1.0f, 0, -1);
        // The node is turned into an index of the model's sub-objects here, so the model needs its
        // template first. Reset sees to that order.
        pSound->m_nAttachment = static_cast<int16_t>(m_model.GetSubObjectIndex(pConfig->m_node, 0));
    }
}

void gcEntity::ResetControllers(gcEntityTemplate const& entityTemplate, cMemPool* pPool)
{
    int const nControllers = entityTemplate.m_controllers.GetSize();
    // The common state exists while the template has controllers and goes when it has none. It is
    // made before the loop below, so it is there when the controllers are created or reset.
    if (!m_pCommonState && nControllers > 0) {
        m_pCommonState = new (pPool) gcEntityControllerCommonState;
    } else if (m_pCommonState && nControllers == 0) {
        delete m_pCommonState;
        m_pCommonState = nullptr;
    }
    if (!m_controllers.SetSize(nControllers))
        m_controllers.RemoveAll();
    for (int i = 0; i < m_controllers.GetSize(); ++i) {
        gcEntityControllerTemplate const* const pControllerTemplate = entityTemplate.m_controllers[i];
        // The slot gives up its controller while it is remade or reset.
        auto* pController = static_cast<gcEntityController*>(m_controllers.Release(i));
        gcEntityControllerTemplate::CreateAndResetInstance(pPool, this, pControllerTemplate, &pController);
        m_controllers.Set(i, pController);
        // One controller that queries triggers is enough to set the flag for the whole entity.
        // Reset clears the flag beforehand, so it speaks for the present template and not for an
        // earlier one.
        if (pControllerTemplate &&
            (pControllerTemplate->m_nControllerFlags & gcEntityControllerTemplate::CONTROLLER_QUERY_TRIGGERS))
            m_nFlags |= FLAG_TRIGGERS;
    }
    if (!m_partialControllers.SetSize(entityTemplate.m_partialControllers.GetSize()))
        m_partialControllers.RemoveAll();
    for (int i = 0; i < m_partialControllers.GetSize(); ++i) {
        auto* pPartial = static_cast<gcPartialEntityController*>(m_partialControllers.Release(i));
        gcPartialEntityControllerTemplate::CreateAndResetInstance(pPool, this, entityTemplate.m_partialControllers[i],
                                                                  &pPartial);
        m_partialControllers.Set(i, pPartial);
    }
}

// Lets go of what points into memory that is about to be given up, then passes the notice on to
// the controllers of both kinds. It has to run while the path and the event can still be examined.
void gcEntity::OnMemPoolReset(cMemPool const* pPool, unsigned int nMask)
{
    cObject::OnMemPoolReset(pPool, nMask);
    if (m_pCommonState) {
        // The end event belongs to the script that set the path: it goes
        // with the path, or with its own pool.
        ePathController& follower = m_pCommonState->m_pathFollower;
        ePath const* const pPath = follower.m_path.Get();
        gcEvent const* const pEndEvent = m_pCommonState->m_pPathEndEvent;
        if (pPath && cObject::WillBeDeleted(pPath, pPool, nMask)) {
            follower.m_path = cHandleT<ePath>();
            m_pCommonState->m_pPathEndEvent = nullptr;
        }
        if (pEndEvent && cObject::WillBeDeleted(pEndEvent, pPool, nMask))
            m_pCommonState->m_pPathEndEvent = nullptr;
    }
    for (int i = 0; i < m_controllers.GetSize(); ++i)
        if (gcEntityController* const pController = m_controllers[i])
            pController->OnMemPoolReset(pPool, nMask);
    for (int i = 0; i < m_partialControllers.GetSize(); ++i)
        if (gcPartialEntityController* const pController = m_partialControllers[i])
            pController->OnMemPoolReset(pPool, nMask);
}

void gcEntity::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_template.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_skin.Get(), pVisitor, pData, nFlags);
    // m_relationshipTargets is the flat list that Reset builds from the non-empty overrides, so
    // the nested sets need no walk here. Template defaults are not in it.
    for (int i = 0; i < m_relationshipTargets.GetSize(); ++i)
        cVisitReference(nMask, this, m_relationshipTargets[i].Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_messageHandlers.GetSize(); ++i)
        cVisitReference(nMask, this, m_messageHandlers[i], pVisitor, pData, nFlags);
}

// Copies what is set up on the entity, not its running state: variables, timers, sounds and
// controllers are made afresh by Reset. A source of another type, or the entity itself, changes
// nothing.
void gcEntity::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcEntity const*>(pSource);
    if (!pOther || pOther == this)
        return;
    cObject::operator=(*pOther);
    m_template = pOther->m_template;
    m_nInitialController = pOther->m_nInitialController;
    m_nSkinIndex = pOther->m_nSkinIndex;
    m_nMaterialSet = pOther->m_nMaterialSet;
    m_nSurfaceSet = pOther->m_nSurfaceSet;
    m_skin = pOther->m_skin;
    m_nStoredWord = pOther->m_nStoredWord;
    m_nFlags = 0;
    m_nCurrentController = -1;
    m_messageHandlers = pOther->m_messageHandlers;
    m_relationshipOverrides = pOther->m_relationshipOverrides;
    m_stateMachineOverrides[0] = pOther->m_stateMachineOverrides[0];
    m_stateMachineOverrides[1] = pOther->m_stateMachineOverrides[1];
    // Reset reads the template, skin and overrides, so those have to be copied before this call.
    Reset(cMemPool::GetPoolFromPtr(this), false);
    // Placed last, after Reset has given the model its template.
    m_model.PlaceAt(pOther->m_model.GetLocalToWorld());
}

// Rebuilds the running state from the template, or drops most of it when there is none, and ends
// by renewing the flat list of relationship targets. It can be run again on a living entity; the
// arrays are resized and existing parts are reused where the helpers can do so.
void gcEntity::Reset(cMemPool* pPool, bool)
{
    if (gcEntityTemplate const* const pTemplate = m_template.Get()) {
        m_model.SetTemplate(pTemplate->m_model, true);
        // -1 stands for no controller. The start controller is not chosen here but in AddToWorld.
        m_nPreviousController = m_nCurrentController = m_nPendingController = -1;
        // FLAG_LISTED survives because the static array still holds this entity. Without the flag,
        // List would enter it a second time, and the destructor's assert could no longer notice
        // the leftover slot.
        m_nFlags &= FLAG_LISTED;
        m_age = m_fadeLevel = m_fadeDuration = 0;
        if (pTemplate->m_model.Get()) {
            // A skin named by handle wins over the skin index; the index counts just when the
            // handle yields nothing.
            if (m_skin.Get())
                m_model.SetSkin(m_skin, m_nMaterialSet, m_nSurfaceSet, 0);
            else
                m_model.SetSkin(m_nSkinIndex, m_nMaterialSet, m_nSurfaceSet, 0);
        }
        if (pTemplate->m_nTemplateFlags & gcEntityTemplate::TEMPLATE_LIGHTING_FOLLOWS)
            m_model.SetDynamicGeomFlagsOnOff(eDynamicModel::DYN_SAMPLE_LIGHT | eDynamicModel::DYN_LIGHT_AT_ONCE, 0);
        else
            m_model.SetDynamicGeomFlagsOnOff(0, eDynamicModel::DYN_SAMPLE_LIGHT);
        if (pTemplate->m_nTemplateFlags & gcEntityTemplate::TEMPLATE_BIN_GEOMETRY)
            m_model.SetGeomFlagsOnOff(eGeom::FLAG_BIN, 0);
        else
            m_model.SetGeomFlagsOnOff(0, eGeom::FLAG_BIN);
        ResetSubGeoms(*pTemplate, pPool);
        ResetSounds(*pTemplate, pPool);
        ResetVariablesAndTimers(*pTemplate);
        // One override set per relationship enumeration, each of its size;
        // an override equal to the template's default is cleared.
        if (!(pTemplate->GetFlags() & cObject::FLAG_NOT_LOADED)) {
            // Done for a loaded template only: matching the sets to one that is not loaded could
            // throw away overrides that were just read from the file.
            int const nSets = pTemplate->m_relationshipEnumerations.GetSize();
            if (m_relationshipOverrides.GetSize() != nSets && !m_relationshipOverrides.SetSize(nSets, {}))
                m_relationshipOverrides.RemoveAll();
            for (int nSet = 0; nSet < m_relationshipOverrides.GetSize(); ++nSet) {
                gcEnumeration const* const pEnumeration = pTemplate->m_relationshipEnumerations[nSet].Get();
                cArray<cHandle>& overrides = m_relationshipOverrides[nSet];
                // The same care applies to each enumeration: one that is missing or not loaded
                // leaves the length of its set alone.
                if (pEnumeration && !(pEnumeration->GetFlags() & cObject::FLAG_NOT_LOADED) &&
                    overrides.GetSize() != pEnumeration->GetSize() &&
                    !overrides.SetSize(pEnumeration->GetSize(), cHandle()))
                    overrides.RemoveAll();
                // Clearing such an override does not change the answer of GetRelationship, which
                // falls back to the default, and it keeps the entry out of the target list built
                // below.
                for (int i = 0; i < overrides.GetSize(); ++i)
                    if (overrides[i].Get() == TemplateDefault(nSet, i))
                        overrides[i] = cHandle();
            }
        }
        // Must come after the flags were cleared above, since it may set FLAG_TRIGGERS.
        ResetControllers(*pTemplate, pPool);
        m_nFlags |= FLAG_FIRST_UPDATE_DUE;
        m_nFlags &= ~(FLAG_NET_OWNED | FLAG_NET_SIMULATED | FLAG_NET_MODE_3 | FLAG_NET_LOCAL);
        // The reliable local mode is the simulated flag plus FLAG_NET_MODE_3, so a test for
        // FLAG_NET_SIMULATED alone matches both simulated modes. A mode not named here sets none
        // of the four flags.
        switch (pTemplate->m_nReplicationMode) {
        case gcEntityTemplate::REPLICATION_REPLICATED: m_nFlags |= FLAG_NET_OWNED; break;
        case gcEntityTemplate::REPLICATION_LOCAL_UNRELIABLE: m_nFlags |= FLAG_NET_SIMULATED; break;
        case gcEntityTemplate::REPLICATION_LOCAL_ONLY: m_nFlags |= FLAG_NET_LOCAL; break;
        case gcEntityTemplate::REPLICATION_LOCAL_RELIABLE: m_nFlags |= FLAG_NET_SIMULATED | FLAG_NET_MODE_3; break;
        default: break;
        }
    } else {
        // Without a template the parts made from one are dropped. The relationship overrides stay
        // and still feed the target list below.
        m_model.SetTemplate(cHandleT<eGeomTemplate>(), false);
        m_subGeoms.RemoveAll();
        m_sounds.RemoveAll();
        m_controllers.RemoveAll();
        m_partialControllers.RemoveAll();
        m_subGeomControllers.RemoveAll();
        m_variables.RemoveAll();
    }
    // Counts first and fills afterwards, so the list gets its exact size at once. With handle
    // values {0, 7} and {9} in two sets, the count is 2 and the list becomes {7, 9}.
    int nTargets = 0;
    for (int nSet = 0; nSet < m_relationshipOverrides.GetSize(); ++nSet)
        for (int i = 0; i < m_relationshipOverrides[nSet].GetSize(); ++i)
            nTargets += m_relationshipOverrides[nSet][i].m_nHandle != 0 ? 1 : 0;
    m_relationshipTargets.RemoveAll();
    if (nTargets > 0 && m_relationshipTargets.SetSize(nTargets, cHandle())) {
        int n = 0;
        // The test must stay the same as in the counting pass; otherwise n could run past the size
        // set from nTargets.
        for (int nSet = 0; nSet < m_relationshipOverrides.GetSize(); ++nSet)
            for (int i = 0; i < m_relationshipOverrides[nSet].GetSize(); ++i)
                if (m_relationshipOverrides[nSet][i].m_nHandle != 0)
                    m_relationshipTargets[n++] = m_relationshipOverrides[nSet][i];
    }
}

mVec3 gcEntity::UpdatePosition() { return m_model.GetLocalToWorld().position; }

float gcEntity::Send(bool bHandlersFirst, gcDesiredStateMachine nMachine, gcStateMessages::gcSystemMessage nMessage,
                     gcEventParams const& params, gcEventStackData const& stackData)
{
    return Send(bHandlersFirst, nMachine, gcStateInfo::GetSystemMessage(nMessage), params, stackData);
}

// Offers the message to the entity's own handlers, if asked to, and then to the state machines of
// the current controller. The result is that of the handler that took it or of the single machine
// addressed. When both machines are addressed their results are dropped, and the value returned is
// whatever a declining handler left, or 0. An entity without a template or controlled elsewhere
// ignores the message.
float gcEntity::Send(bool bHandlersFirst, gcDesiredStateMachine nMachine, gcEnumerationKey const& key,
                     gcEventParams const& params, gcEventStackData const& stackData)
{
    if (!HasTemplate() || !IsLocallyControlled())
        return 0.0f;
    // Works on a copy, so the caller's parameters keep their own initiator and handled flag.
    gcEventParams delivered = params;
    delivered.m_pInitiator = this;
    float fResult = 0.0f;
    if (bHandlersFirst) {
        // Only the first handler with the key is asked; the handled flag is
        // the caller's again afterwards either way.
        bool const bHandled = delivered.m_bHandled;
        delivered.m_bHandled = true;
        for (int i = 0; i < m_messageHandlers.GetSize(); ++i) {
            gcMessageHandler const* const pHandler = m_messageHandlers[i];
            if (!pHandler || !(pHandler->m_key == key))
                continue;
            // A handler that returns false has declined: the message goes on to the state
            // machines, with fResult as the handler left it.
            bool const bTaken = pHandler->Process(delivered, stackData, &fResult);
            delivered.m_bHandled = bHandled;
            if (bTaken)
                return fResult;
            break;
        }
        delivered.m_bHandled = bHandled;
    }
    // Looked up after the handlers have run, because one of them may have switched the controller.
    gcEntityController* const pController = GetCurrentController();
    if (!pController)
        return fResult;
    // Both sends of a two-machine order go to the controller held here, even if the first of them
    // leads to a switch.
    gcStateInfo* const pInfos = pController->m_stateInfos;
    switch (nMachine) {
    case DesiredStateMachineFirst: return pInfos[0].Send(key, delivered, stackData);
    case DesiredStateMachineSecond: return pInfos[1].Send(key, delivered, stackData);
    case DesiredStateMachineFirstThenSecond:
        pInfos[0].Send(key, delivered, stackData);
        pInfos[1].Send(key, delivered, stackData);
        break;
    case DesiredStateMachineSecondThenFirst:
        pInfos[1].Send(key, delivered, stackData);
        pInfos[0].Send(key, delivered, stackData);
        break;
    }
    return fResult;
}

// Shorthand for system messages that carry at most one participant. The handled flag starts out
// true, and the entity is its own initiator.
float gcEntity::SendSystem(gcStateMessages::gcSystemMessage nMessage, bool bHandlersFirst,
                           gcDesiredStateMachine nMachine, cBase* pParticipant1)
{
    gcEventParams params;
    params.m_pInitiator = this;
    params.m_pParticipants[0] = pParticipant1;
    params.m_bHandled = true;
    gcEventStackData const stackData;
    return Send(bHandlersFirst, nMachine, nMessage, params, stackData);
}

gcEntityController* gcEntity::GetCurrentController() const
{
    // The range test covers -1 for no controller, and also an array that was emptied because it
    // could not be sized.
    int const n = m_nCurrentController;
    return n >= 0 && n < m_controllers.GetSize() ? m_controllers[n] : nullptr;
}

// Safe to call repeatedly, as a listed entity is left alone. When the array is full the flag stays
// clear, so a later call can still enter the entity.
void gcEntity::List()
{
    if ((m_nFlags & FLAG_LISTED) || s_nActiveEntities >= s_nMaxActiveEntities)
        return;
    m_nFlags |= FLAG_LISTED;
    s_pActiveEntities[s_nActiveEntities++] = this;
}

void gcEntity::UnlinkFromParent()
{
    if (!m_pParent)
        return;
    // Siblings form a ring as well, and a lone child is its own neighbour, in which case the
    // parent ends up with no first child. This has to happen before the links are cleared below.
    if (m_pParent->m_pFirstChild == this)
        m_pParent->m_pFirstChild = m_pNextSibling == this ? nullptr : m_pNextSibling;
    m_pPrevSibling->m_pNextSibling = m_pNextSibling;
    m_pNextSibling->m_pPrevSibling = m_pPrevSibling;
    m_pPrevSibling = m_pNextSibling = nullptr;
    m_pParent = nullptr;
}

// Takes a snapshot of the children, so callers can run code that attaches or detaches some without
// walking changed links. The buffer must have room for s_nMaxChildren pointers; children beyond
// that number are not returned.
int gcEntity::CollectChildren(gcEntity** ppChildren) const
{
    int n = 0;
    gcEntity* pChild = m_pFirstChild;
    while (pChild && n < s_nMaxChildren) {
        ppChildren[n++] = pChild;
        pChild = pChild->m_pNextSibling;
        // The sibling ring has no null end, so coming back to the first child is what ends the
        // walk.
        if (pChild == m_pFirstChild)
            break;
    }
    return n;
}

void gcEntity::AddToWorld(eWorld* pWorld)
{
    // An entity in the ring has entered a world already (a null world
    // included): linking it again would break the ring.
    if (m_model.m_pWorld || m_pNextEntity)
        return;
    if (!s_pFirstEntity) {
        s_pFirstEntity = m_pNextEntity = m_pPrevEntity = this;
    } else {
        // Inserted in front of the head, which in a ring is the tail, so a walk from
        // s_pFirstEntity meets entities in the order they were added. With A and B in the ring,
        // adding C makes B point to C and C to A.
        m_pNextEntity = s_pFirstEntity;
        m_pPrevEntity = s_pFirstEntity->m_pPrevEntity;
        m_pPrevEntity->m_pNextEntity = this;
        s_pFirstEntity->m_pPrevEntity = this;
    }
    // The sub-geometries enter the world with the model: once attached to
    // it they are placed in its rooms and culled there.
    auto const enter = [pWorld](eGeom& geom) {
        geom.m_pWorld = pWorld;
        geom.SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
        geom.LinkForUpdate();
        geom.OnAddedToWorld();
    };
    enter(m_model);
    for (int i = 0; i < m_subGeoms.GetSize(); ++i)
        if (eDynamicGeom* const pGeom = m_subGeoms[i])
            enter(*pGeom);
    if (HasTemplate() && GetNumPrimaryControllers() > 0) {
        // Recorded with bApply false and then applied directly, so the start controller is in
        // place even if this happens during the frame passes, where the usual call would hold the
        // switch back.
        SetPrimaryController(GetStartPrimaryController(), false);
        ApplyPrimaryControllerChange();
    }
    // Sent after the controller is selected, so that its state machines hear the message too.
    SendSystem(gcStateMessages::gcSystemMessage_AddedToWorld, true, DesiredStateMachineFirstThenSecond);
}

void gcEntity::Activate(bool bOn)
{
    // Switching on needs a template, and a destroyed entity stays off.
    if (bOn && (!HasTemplate() || (m_nFlags & FLAG_DESTROYING)))
        return;
    if (((m_nFlags & FLAG_ACTIVATE_REQUESTED) != 0) == bOn)
        return;
    // Just the wish is recorded here. Whether the entity is really on also depends on its parent,
    // which HandleActivation works out.
    m_nFlags = bOn ? (m_nFlags | FLAG_ACTIVATE_REQUESTED) : (m_nFlags & ~FLAG_ACTIVATE_REQUESTED);
    HandleActivation();
}

// Brings the real state in line with the wish: an entity is on if it was asked to be and its
// parent, if it has one, is on. A child asked for under an inactive parent stays off and is
// switched on when the parent's own call reaches it. If nothing changes for this entity, its
// children are not visited.
void gcEntity::HandleActivation()
{
    bool bWanted = (m_nFlags & FLAG_ACTIVATE_REQUESTED) != 0;
    if (m_pParent)
        bWanted = bWanted && m_pParent->IsActive();
    if (bWanted == IsActive())
        return;
    if (!bWanted) {
        // The entity stays in the active array for now. RemoveAllInactive takes it out later and
        // then also silences its sounds and runs the disappear query.
        m_nFlags &= ~(FLAG_ACTIVE | FLAG_IN_PLAY);
        if (gcEntityController* const pController = GetCurrentController())
            pController->OnDeactivated();
    } else {
        // Set before the callbacks and before the children are visited, since each child reads its
        // parent's IsActive.
        m_nFlags |= FLAG_ACTIVE;
        List();
        if (m_pParent) {
            // An identity local frame puts the entity exactly on the parent's node; a frame it had
            // before is given up.
            m_model.m_localFrame = mOCS::Identity();
            m_pParent->m_model.AddChild(&m_model, m_nParentNode);
            m_model.SetGeomFlagsOnOff(0, 3);
        }
        if (gcEntityController* const pController = GetCurrentController())
            pController->OnActivated();
        mVec3 const position = UpdatePosition();
        // Start and end are the same point: the entity appears here and has not moved.
        QueryTriggers(position, position, TriggerQueryAppear, nullptr);
    }
    gcEntity* pChildren[s_nMaxChildren];
    int const nChildren = CollectChildren(pChildren);
    // An earlier child's callbacks may have moved a later one to another parent, so the link is
    // tested again before the call.
    for (int i = 0; i < nChildren; ++i)
        if (pChildren[i]->m_pParent == this)
            pChildren[i]->HandleActivation();
}

void gcEntity::Destroy(cTimeValue delay)
{
    // A repeated destroy restarts a running fade-out; once no fade runs it
    // does nothing for an entity already switched off. One still on (its
    // fade cancelled by a FadeOut(0)) is destroyed again, so that it is
    // switched off and the removal pass can free it.
    if ((m_nFlags & FLAG_DESTROYING) && !(m_nFlags & (FLAG_FADING_IN | FLAG_FADING_OUT)) &&
        !(m_nFlags & (FLAG_ACTIVE | FLAG_ACTIVATE_REQUESTED)))
        return;
    m_nFlags |= FLAG_DESTROYING;
    // Not recursive, because the children get their own Destroy below, which starts their fades.
    FadeOut(delay, false);
    // Sent before the entity is switched off, while its controller is still the current one.
    SendSystem(gcStateMessages::gcSystemMessage_Destroyed, true, DesiredStateMachineFirstThenSecond);
    // The removal pass looks at nothing but the active array, so an entity that was never switched
    // on has to be listed here to be freed at all.
    List();
    gcEntity* pChildren[s_nMaxChildren];
    int const nChildren = CollectChildren(pChildren);
    for (int i = 0; i < nChildren; ++i)
        pChildren[i]->Destroy(delay);
    // With no delay there is no fade to wait for. Otherwise UpdateFading switches the entity off
    // when the fade ends.
    if (m_fadeDuration.m_nTicks == 0)
        Activate(false);
}

namespace {

// The level rescaled to a new duration while a fade runs (integer
// arithmetic); nFallback otherwise.
int RescaledLevel(uint32_t nFlags, cTimeValue level, cTimeValue oldDuration, cTimeValue newDuration, int nFallback)
{
    if (!(nFlags & (gcEntity::FLAG_FADING_IN | gcEntity::FLAG_FADING_OUT)) || oldDuration.m_nTicks == 0)
        return nFallback;
    // Keeps the proportion reached so far: level 300 of 1000 becomes 300 * 500 / 1000 = 150 for a
    // new duration of 500. The product is taken in 64 bits, as two large tick counts would
    // overflow 32.
    return static_cast<int>(int64_t{level.m_nTicks} * newDuration.m_nTicks / oldDuration.m_nTicks);
}

} // namespace

void gcEntity::FadeIn(cTimeValue duration, bool bRecurse)
{
    // An entity being destroyed must not fade back in, as that would cancel the fade-out whose end
    // switches it off.
    if (m_nFlags & FLAG_DESTROYING)
        return;
    // Computed before the duration and the flags are overwritten, as it needs the old ones. A
    // fade-out of 1000 standing at 400 turns into a fade-in of 500 that starts at 200; with no
    // fade running it starts at 0.
    m_fadeLevel = RescaledLevel(m_nFlags, m_fadeLevel, m_fadeDuration, duration, 0);
    m_fadeDuration = duration;
    m_nFlags &= ~(FLAG_FADING_IN | FLAG_FADING_OUT);
    if (duration.m_nTicks > 0)
        m_nFlags |= FLAG_FADING_IN;
    if (!bRecurse)
        return;
    gcEntity* pChildren[s_nMaxChildren];
    int const nChildren = CollectChildren(pChildren);
    for (int i = 0; i < nChildren; ++i)
        pChildren[i]->FadeIn(duration, true);
}

void gcEntity::FadeOut(cTimeValue duration, bool bRecurse)
{
    // Mirrors FadeIn, except that a fresh fade starts from the full level, which is the duration
    // itself. A duration of 0 sets no flag, so UpdateFading has nothing to do and does not switch
    // the entity off.
    m_fadeLevel = RescaledLevel(m_nFlags, m_fadeLevel, m_fadeDuration, duration, duration.m_nTicks);
    m_fadeDuration = duration;
    m_nFlags &= ~(FLAG_FADING_IN | FLAG_FADING_OUT);
    if (duration.m_nTicks > 0)
        m_nFlags |= FLAG_FADING_OUT;
    if (!bRecurse)
        return;
    gcEntity* pChildren[s_nMaxChildren];
    int const nChildren = CollectChildren(pChildren);
    for (int i = 0; i < nChildren; ++i)
        pChildren[i]->FadeOut(duration, true);
}

// The level runs between 0 and m_fadeDuration in ticks, down for a fade-out and up for a fade-in.
// An overshoot is clamped: level 30 less a step of 50 ends at 0, not at -20.
void gcEntity::UpdateFading(cTimeValue dt)
{
    if (m_nFlags & FLAG_FADING_OUT) {
        m_fadeLevel = m_fadeLevel.m_nTicks - dt.m_nTicks;
        if (m_fadeLevel.m_nTicks <= 0) {
            // The flag is cleared before Activate, so code called from there finds the fade
            // finished.
            m_nFlags &= ~FLAG_FADING_OUT;
            m_fadeLevel = 0;
            Activate(false);
        }
    } else if (m_nFlags & FLAG_FADING_IN) {
        m_fadeLevel = m_fadeLevel.m_nTicks + dt.m_nTicks;
        if (m_fadeLevel.m_nTicks >= m_fadeDuration.m_nTicks) {
            m_fadeLevel = m_fadeDuration;
            m_nFlags &= ~FLAG_FADING_IN;
        }
    }
}

int gcEntity::GetNumPrimaryControllers() const { return m_controllers.GetSize(); }

int gcEntity::GetStartPrimaryController() const
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    // The entity's own index wins if it is not negative. Without a template the negative index is
    // returned as it is, meaning no controller.
    return m_nInitialController >= 0 || !pTemplate ? m_nInitialController : pTemplate->m_nDefaultController;
}

void gcEntity::SetPrimaryController(int nIndex, bool bApply)
{
    // Asking for the controller that is already current withdraws a switch still waiting.
    if (nIndex == m_nCurrentController) {
        m_nPendingController = -1;
        m_nFlags &= ~FLAG_CONTROLLER_SWITCH_PENDING;
    } else {
        m_nPendingController = static_cast<int8_t>(nIndex);
        m_nFlags |= FLAG_CONTROLLER_SWITCH_PENDING;
        // The previous index is noted when the switch is asked for, not when it is carried out.
        m_nPreviousController = m_nCurrentController;
    }
    if (!bApply)
        return;
    // A machine handling a message, or the frame passes, hold the switch
    // back: the next update applies it.
    if (gcEntityController const* const pCurrent = GetCurrentController())
        if (pCurrent->m_stateInfos[0].m_nDepth != 0 || pCurrent->m_stateInfos[1].m_nDepth != 0)
            return;
    if (s_bInUpdateAll)
        return;
    ApplyPrimaryControllerChange();
}

void gcEntity::ApplyPrimaryControllerChange()
{
    for (int nSwitches = 0; nSwitches < kMaxSwitches && (m_nFlags & FLAG_CONTROLLER_SWITCH_PENDING); ++nSwitches) {
        // A pending index naming no controller stays pending.
        auto const slotFilled = [&] {
            // Kept as a test of the slot and not just of the range, since a slot in range may hold
            // no controller.
            return m_nPendingController >= 0 && m_nPendingController < m_controllers.GetSize() &&
                m_controllers[m_nPendingController];
        };
        if (!slotFilled())
            return;
        if (gcEntityController* const pCurrent = GetCurrentController())
            pCurrent->OnDeselected();
        // OnDeselected may have asked for another switch or withdrawn this one, so the pending
        // index is read again. If it was withdrawn, the flag is clear and the loop ends.
        if (m_nPendingController < 0 || m_nPendingController >= m_controllers.GetSize())
            continue;
        // The request is settled before OnSelected runs. A switch asked for in there is then a new
        // request, which the next pass of the loop picks up if it is still pending.
        m_nCurrentController = m_nPendingController;
        m_nFlags &= ~FLAG_CONTROLLER_SWITCH_PENDING;
        m_nPendingController = -1;
        if (gcEntityController* const pCurrent = GetCurrentController())
            pCurrent->OnSelected();
    }
}

bool gcEntity::HasCategory(gcEnumerationKey const& key) const
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    return pTemplate && pTemplate->HasCategory(key);
}

bool gcEntity::HasAnyCategory(int nKeys, gcEnumerationKey const* pKeys) const
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    // An empty key list counts as no match here and in HasAllCategories as well.
    if (nKeys <= 0 || !pTemplate)
        return false;
    for (int i = 0; i < pTemplate->m_categories.GetSize(); ++i)
        for (int k = 0; k < nKeys; ++k)
            if (pTemplate->m_categories[i] == pKeys[k])
                return true;
    return false;
}

bool gcEntity::HasAllCategories(int nKeys, gcEnumerationKey const* pKeys) const
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    if (nKeys <= 0 || !pTemplate)
        return false;
    // Each category that equals some key counts once; repeated categories
    // count separately.
    int nFound = 0;
    for (int i = 0; i < pTemplate->m_categories.GetSize(); ++i) {
        for (int k = 0; k < nKeys; ++k) {
            if (pTemplate->m_categories[i] == pKeys[k]) {
                // With keys {A, B} and categories {A, C, B}, A brings the count to 1, C adds
                // nothing and B brings it to 2, which is the number of keys. The break keeps one
                // category from counting for several keys.
                if (++nFound >= nKeys)
                    return true;
                break;
            }
        }
    }
    return false;
}

void gcEntity::FindRelationshipSet(gcEnumerationKey const& key, bool bFlag, int* pnSet, int* pnEntry) const
{
    if (gcEntityTemplate const* const pTemplate = m_template.Get()) {
        pTemplate->FindRelationshipSet(key, bFlag, pnSet, pnEntry);
        return;
    }
    *pnSet = -1;
    *pnEntry = -1;
}

bool gcEntity::HasRelationshipSet(cHandleT<gcEnumeration> enumeration) const
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    return pTemplate && pTemplate->FindRelationshipSetIndex(enumeration) >= 0;
}

// Tests the upper bounds only, so callers must pass indices that are not negative. The result is
// null where the template has no default.
cObject* gcEntity::TemplateDefault(int nSet, int nEntry) const
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    if (!pTemplate || nSet >= pTemplate->m_relationshipDefaults.GetSize() ||
        nEntry >= pTemplate->m_relationshipDefaults[nSet].GetSize())
        return nullptr;
    return pTemplate->m_relationshipDefaults[nSet][nEntry].Get();
}

cObject* gcEntity::GetRelationship(int nSet, int nEntry) const
{
    if (nSet < 0 || nEntry < 0)
        return nullptr;
    // An override counts only if its handle yields an object; an empty one, or one whose target
    // cannot be found, gives way to the template's default.
    if (nSet < m_relationshipOverrides.GetSize() && nEntry < m_relationshipOverrides[nSet].GetSize())
        if (cObject* const pTarget = m_relationshipOverrides[nSet][nEntry].Get())
            return pTarget;
    return TemplateDefault(nSet, nEntry);
}

int gcEntity::GetRelationships(cHandleT<gcEnumeration> enumeration, int nMax, cObject** ppOut) const
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    int const nSet = pTemplate ? pTemplate->FindRelationshipSetIndex(enumeration) : -1;
    if (nSet < 0)
        return 0;
    // The number of results follows the entity's override set, which Reset sizes after the
    // enumeration, not the template's defaults. With nMax 8 and 3 entries, 3 are written, and some
    // of them may be null.
    int const nOverrides = nSet < m_relationshipOverrides.GetSize() ? m_relationshipOverrides[nSet].GetSize() : 0;
    int const nCount = nMax < nOverrides ? nMax : nOverrides;
    for (int i = 0; i < nCount; ++i) {
        cObject* const pTarget = m_relationshipOverrides[nSet][i].Get();
        ppOut[i] = pTarget ? pTarget : TemplateDefault(nSet, i);
    }
    // A negative nMax makes nCount negative: the loop writes nothing and the caller gets 0.
    return nCount < 0 ? 0 : nCount;
}

// Climbs from the entity through its parents and stops at the first one with a player index. If
// that index is beyond the number of players the answer is null; the search does not go on to a
// higher parent.
gcPlayer* gcEntity::GetPlayer() const
{
    for (gcEntity const* pEntity = this; pEntity; pEntity = pEntity->m_pParent) {
        if (pEntity->m_nPlayerIndex < 0)
            continue;
        return pEntity->m_nPlayerIndex < gcPlayer::s_nNumPlayers ? &gcPlayer::s_players[pEntity->m_nPlayerIndex]
                                                                 : nullptr;
    }
    return nullptr;
}

// The second step of destruction, and the point where entities that were merely switched off leave
// the array. Callers must not hold on to a pointer to a destroyed dynamic entity across this call.
void gcEntity::RemoveAllInactive()
{
    for (int i = 0; i < s_nActiveEntities;) {
        gcEntity* const pEntity = s_pActiveEntities[i];
        if (pEntity->IsActive()) {
            ++i;
            continue;
        }
        if (pEntity->m_nFlags & FLAG_DESTROYING)
            pEntity->Detach(true, false);
        // The last entry fills the hole and i stays put, so the moved entity is looked at next.
        // With A, B, C and A inactive, slot 0 becomes C, the count drops to 2 and slot 0 is tested
        // again.
        s_pActiveEntities[i] = s_pActiveEntities[--s_nActiveEntities];
        s_pActiveEntities[s_nActiveEntities] = nullptr;
        // Cleared before the entity may be freed below, as the destructor asserts that it is no
        // longer listed.
        pEntity->m_nFlags &= ~FLAG_LISTED;
        pEntity->m_model.SetGeomFlagsOnOff(0, 3);
        if (pEntity->m_model.GetParent())
            pEntity->m_model.Detach();
        for (int nSound = 0; nSound < pEntity->m_sounds.GetSize(); ++nSound)
            if (eSound* const pSound = pEntity->m_sounds[nSound])
                pSound->SetSoundFlagsOnOff(0, eSound::FLAG_ON);
        mVec3 const position = pEntity->UpdatePosition();
        pEntity->QueryTriggers(position, position, TriggerQueryDisappear, nullptr);
        // Others stay alive: one merely switched off can be activated and listed again, and one
        // still attached to a parent is not freed here.
        if ((pEntity->m_nFlags & FLAG_DESTROYING) && pEntity->IsDynamic() && !pEntity->m_pParent) {
            // The peers drop their copies of a replicated entity controlled
            // here; one spawned during a full-screen cinematic was never
            // announced.
            if (!(gcNetGame::s_nFlags & gcNetGame::s_nStartState) && (pEntity->m_nFlags & FLAG_NET_OWNED) &&
                pEntity->IsLocallyControlled() && !(pEntity->m_nFlags & FLAG_CINEMATIC_SPAWN))
                SendToPeers(gcMsgEntityDestroy(cObjectKey(pEntity->GetGUID())), 0);
            // Comes last because the message above still needs the GUID; pEntity must not be used
            // after this.
            gcEntityTemplate::FreeDynamicInstance(pEntity);
        }
    }
}

void gcEntity::DestroyAll(cMemPool const* pPool)
{
    // The members of the pool's factory, those never added to a world
    // included, then the entities of the ring made in the pool or of a
    // template made there.
    if (cFactory* const pFactory = pPool ? pPool->GetFactory() : nullptr)
        ForEachMember<gcEntity>(*pFactory, [](gcEntity& entity) { entity.Destroy(0); });
    for (gcEntity* pEntity = s_pFirstEntity; pEntity;) {
        // The successor is fetched before Destroy runs, as its messages may change the ring.
        gcEntity* const pNext = pEntity->GetNextInRing();
        gcEntityTemplate const* const pTemplate = pEntity->m_template.Get();
        if (cMemPool::GetPoolFromPtr(pEntity) == pPool || (pTemplate && cMemPool::GetPoolFromPtr(pTemplate) == pPool))
            pEntity->Destroy(0);
        pEntity = pNext;
    }
    // A Destroy with no delay has switched the entities off already, so this pass can free the
    // dynamic ones at once.
    RemoveAllInactive();
}

void gcEntity::DestroyAllDynamic()
{
    for (gcEntity* pEntity = s_pFirstEntity; pEntity;) {
        gcEntity* const pNext = pEntity->GetNextInRing();
        if (pEntity->IsDynamic())
            pEntity->Destroy(0);
        pEntity = pNext;
    }
    RemoveAllInactive();
}

void gcEntity::CleanDynamic(unsigned int nMarks)
{
    for (gcEntity* pEntity = s_pFirstEntity; pEntity;) {
        gcEntity* const pNext = pEntity->GetNextInRing();
        gcEntityTemplate const* const pTemplate = pEntity->m_template.Get();
        // An entity that has lost its template is cleaned as well, as is one whose template is
        // about to be deleted under these marks.
        if (pEntity->IsDynamic() && (!pTemplate || cObject::WillBeDeleted(pTemplate, nullptr, nMarks))) {
            pEntity->SetOwner(nullptr);
            pEntity->Destroy(0);
        }
        pEntity = pNext;
    }
    RemoveAllInactive();
}

void gcEntity::OnMemPoolResetAll(cMemPool const* pPool, unsigned int nFlags)
{
    for (gcEntity* pEntity = s_pFirstEntity; pEntity;) {
        gcEntity* const pNext = pEntity->GetNextInRing();
        pEntity->OnMemPoolReset(pPool, nFlags);
        pEntity = pNext;
    }
}

// An object found under the key that is not an entity counts as not found. A new instance takes
// its GUID from the same key, so a later call with that key can find it. Null comes back when the
// handle does not lead to an entity template.
gcEntity* gcEntity::FindOrCreateDynamic(cHandle const& templateHandle, cObjectKey const& key, int nNetClientId)
{
    if (gcEntity* const pFound = dcast<gcEntity*>(cManager::Find(key)))
        return pFound;
    auto* const pTemplate = dcast<gcEntityTemplate*>(templateHandle.Get());
    return pTemplate ? pTemplate->CreateDynamicInstance(cGUID(key.m_nKey, 0), -1, nNetClientId) : nullptr;
}

int gcEntity::CountMadeFor(nwConnectionHandle hConnection)
{
    int nCount = 0;
    // A zero handle marks entities made for nobody, so asking for it gives 0 instead of counting
    // those.
    for (gcEntity const* pEntity = s_pFirstEntity; pEntity && hConnection; pEntity = pEntity->GetNextInRing())
        nCount += pEntity->m_hMadeFor == hConnection;
    return nCount;
}

void gcEntity::DestroyMadeForLostPeers()
{
    for (gcEntity* pEntity = s_pFirstEntity; pEntity;) {
        gcEntity* const pNext = pEntity->GetNextInRing();
        if (pEntity->m_hMadeFor && !nwSocket::GetConnection(pEntity->m_hMadeFor)) {
            // Cleared first, so CountMadeFor no longer counts the entity and a later call does not
            // pick it up again.
            pEntity->m_hMadeFor = 0;
            // An entity already on its way out keeps its running fade, which a Destroy(0) would
            // cut short. Freeing is left to the next removal pass.
            if (!(pEntity->m_nFlags & FLAG_DESTROYING))
                pEntity->Destroy(0);
        }
        pEntity = pNext;
    }
}

gcEntity* gcEntity::GetActiveEntity(int i) { return i >= 0 && i < s_nActiveEntities ? s_pActiveEntities[i] : nullptr; }

void gcEntity::HandleTriggerActivation(gcTrigger const* pTrigger, bool bOn)
{
    unsigned int const nMode = bOn ? TriggerQueryAppear : TriggerQueryDisappear;
    for (int i = 0; i < s_nActiveEntities; ++i) {
        // Tested again in each round because a query can run code that flips the trigger. The
        // remaining entities must then not be told of a state that no longer holds.
        if (pTrigger->IsEnabled() != bOn)
            return;
        gcEntity* const pEntity = s_pActiveEntities[i];
        // Entities switched off since the last removal pass are still in the array and are passed
        // over.
        if (!pEntity->IsActive())
            continue;
        mVec3 const position = pEntity->UpdatePosition();
        pEntity->QueryTriggers(position, position, nMode, pTrigger);
    }
}

bool gcEntity::HasTemplate() const { return m_template.Get() != nullptr; }
