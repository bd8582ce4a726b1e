/*
 * Four script actions work on entities: one activates, deactivates, destroys, resets, wakes or
 * puts them to sleep, and the others switch partial controllers, choose the primary controller and
 * hand an entity to another network client. Each looks up its target with gcLocalEntity and gives
 * 0.0 without touching anything when that finds none. Only the first can also act on many entities
 * at once, walking the map and its regions through ForEachEntity and using Apply for each match.
 */
#include "actions/gcDoEntityActivate.h"

#include "core/cLock.h"
#include "core/cMemPool.h"
#include "core/cTypedGroup.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "net/gcNetGame.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "physics/dynamics/eSimulatedController.h"

C_TYPE_DEFINE(gcDoEntityActivate, gcAction, .m_nTypeId = 195);
C_TYPE_DEFINE(gcDoEntityActivatePartialController, gcAction, .m_nTypeId = 266);
C_TYPE_DEFINE(gcDoEntitySetPrimaryController, gcAction, .m_nTypeId = 285);
C_TYPE_DEFINE(gcDoEntitySetNetOwner, gcAction, .m_nTypeId = 615);

namespace {

using Activate = gcDoEntityActivate;
using ActivatePartial = gcDoEntityActivatePartialController;
using SetPrimary = gcDoEntitySetPrimaryController;
using SetNetOwner = gcDoEntitySetNetOwner;

// As in the other tables here, the order of the entries is the order of the stored block and not
// free to change.
constexpr gcActionField<Activate> s_activateFields[] = {
    gcField<&Activate::m_target>(), gcField<&Activate::m_nGroupMask>(),  gcField<&Activate::m_nOperation>(),
    gcField<&Activate::m_time>(),   gcField<&Activate::m_nTargetKind>(),
};
constexpr gcActionField<ActivatePartial> s_partialFields[] = {
    gcField<&ActivatePartial::m_target>(),
    gcField<&ActivatePartial::m_nOperation>(),
    gcField<&ActivatePartial::m_controllerKey>(),
};
constexpr gcActionField<SetPrimary> s_primaryFields[] = {
    gcField<&SetPrimary::m_target>(),
    gcField<&SetPrimary::m_slot>(),
    gcField<&SetPrimary::m_bPrevious>(),
    gcField<&SetPrimary::m_bForce>(),
};
constexpr gcActionField<SetNetOwner> s_ownerFields[] = {
    gcField<&SetNetOwner::m_target>(),
    gcField<&SetNetOwner::m_owner>(),
};

// Calls fn on each entity of the factory's entity group, in group order.
template <class Fn>
void ForEachEntity(cFactory& factory, Fn fn)
{
    int nGroups = 0;
    cGroup** const ppGroups = factory.GetGroups(&nGroups);
    for (int g = 0; g < nGroups; ++g) {
        // A factory has groups of several kinds, and the cast picks out the entity group. The
        // return after the walk ends the search at the first one found.
        cGroup const* const pGroup = dcast<gcEntityGroup const*>(ppGroups[g]);
        if (!pGroup)
            continue;
        cObject* const pFirst = pGroup->GetMembers();
        // The members form a ring, so the walk ends when the next member is the first again; a
        // lone member that follows itself is visited once. An empty group has no first member and
        // the loop does not start.
        for (cObject* pObject = pFirst; pObject;) {
            // The next member first: an operation may take this one out.
            cObject* const pNext = pObject->GetGroupLinks().m_pNext;
            if (gcEntity* const pEntity = dcast<gcEntity*>(pObject))
                fn(*pEntity);
            pObject = pNext == pFirst ? nullptr : pNext;
        }
        return;
    }
}

} // namespace

// Unlike forms that take a range, each of these four accepts a single version: 3, 2, 4 and 4.
gcActionForm<Activate> const gcDoEntityActivate::s_form{3, 3, 3, s_activateFields};
gcActionForm<ActivatePartial> const gcDoEntityActivatePartialController::s_form{2, 2, 2, s_partialFields};
gcActionForm<SetPrimary> const gcDoEntitySetPrimaryController::s_form{4, 4, 4, s_primaryFields};
gcActionForm<SetNetOwner> const gcDoEntitySetNetOwner::s_form{4, 4, 4, s_ownerFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Activate>("gcDoEntityActivate"),
    gcActionClassOf<ActivatePartial>("gcDoEntityActivatePartialController"),
    gcActionClassOf<SetPrimary>("gcDoEntitySetPrimaryController"),
    gcActionClassOf<SetNetOwner>("gcDoEntitySetNetOwner"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Activation

float gcDoEntityActivate::Evaluate() const
{
    // Any target kind but TargetEntity selects by mask, and m_target is then not looked at.
    if (m_nTargetKind != TargetEntity) {
        gcMap* const pMap = gcMap::Get();
        if (!pMap)
            return 0.0f;
        auto const act = [&](gcEntity& entity) {
            // One shared bit is enough: mask 0x5 matches a stored word of 0x4 but not 0x2, and
            // mask 0 matches nothing. Entities not controlled on this machine are passed over.
            if ((entity.m_nStoredWord & m_nGroupMask) != 0 && entity.IsLocallyControlled())
                Apply(entity);
        };
        ForEachEntity(*pMap, act);
        // The regions keep entity groups of their own, so the map's group alone would miss their
        // entities. A slot may hold no region.
        for (int nSlot = 0; nSlot < gcMap::s_nNumRegionSlots; ++nSlot)
            if (gcRegion* const pRegion = pMap->GetRegion(nSlot))
                ForEachEntity(*pRegion, act);
        // This reports that there was a map to search, not that an entity matched.
        return 1.0f;
    }
    gcEntity* const pEntity = gcLocalEntity(m_target);
    if (!pEntity)
        return 0.0f;
    Apply(*pEntity);
    return 1.0f;
}

void gcDoEntityActivate::Apply(gcEntity& entity) const
{
    // The time is worked out in Apply, so in mask mode the value is evaluated again for each
    // matching entity.
    cTimeValue const time(gcSecondsToTicks(m_time.Evaluate()));
    switch (m_nOperation) {
    case OperationActivate:
        entity.Activate(true);
        entity.FadeIn(time, true);
        break;
    case OperationDeactivate:
        // With a time above 0 the entity is only told to fade out; Activate(false) is called
        // directly just when there is no time to fade over.
        if (time > cTimeValue(0))
            entity.FadeOut(time, true);
        else
            entity.Activate(false);
        break;
    case OperationDestroy: entity.Destroy(time); break;
    case OperationReset: {
        // Spawned entities are left alone: only placed ones return to their
        // initial state.
        if (entity.IsDynamic())
            break;
        // The order matters: the entity is destroyed with no delay, rebuilt in the pool that its
        // own address belongs to, given its start controller and only then activated.
        entity.Destroy(0);
        entity.Reset(cMemPool::GetPoolFromPtr(&entity), true);
        // Without a template or primary controllers there is no start controller to choose. The
        // change is applied at once, so that it comes before Activate.
        if (entity.GetTemplate().Get() && entity.GetNumPrimaryControllers() > 0) {
            entity.SetPrimaryController(entity.GetStartPrimaryController(), false);
            entity.ApplyPrimaryControllerChange();
        }
        entity.Activate(true);
        break;
    }
    case OperationWake:
    case OperationSleep:
        // Sleep and wake mean something only to a simulated body; with another kind of physics
        // controller the operation does nothing.
        if (auto* const pSimulated = dcast<eSimulatedController*>(entity.GetModel().GetCurrentPhysicsController()))
            pSimulated->ForceSleepState(m_nOperation == OperationSleep);
        break;
    default: break;
    }
}

void gcDoEntityActivate::GetText(char* pBuffer) const
{
    if (m_nTargetKind == TargetEntity) {
        gcAppendReferenceText(pBuffer, m_target);
        AppendText(pBuffer, ".\?\?\?(");
    } else {
        AppendText(pBuffer, "Entity\?\?\?( ");
        gcAppendMaskText(pBuffer, m_nGroupMask);
    }
    // The duration appears only if a time value is set and the operation lies in the range from
    // OperationActivate to OperationDestroy.
    if (m_time.Get() && m_nOperation >= OperationActivate && m_nOperation <= OperationDestroy) {
        if (m_nGroupMask != 0)
            AppendText(pBuffer, ",");
        AppendText(pBuffer, " over ");
        gcAppendValueText(pBuffer, m_time);
        AppendText(pBuffer, " seconds");
    }
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Partial controllers

float gcDoEntityActivatePartialController::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_target);
    if (!pEntity)
        return 0.0f;
    gcEnumerationKey key;
    m_controllerKey.Get(&key);
    // Several controllers can share the key. Each call passes the previous match to get the one
    // after it, and null starts from the beginning. Operation 0 activates them and any other
    // number deactivates them; no match at all still gives 1.0.
    for (gcPartialEntityController* pController = pEntity->GetPartialController(key, nullptr, nullptr, true);
         pController; pController = pEntity->GetPartialController(key, pController, nullptr, true))
        pController->Activate(m_nOperation == 0);
    return 1.0f;
}

void gcDoEntityActivatePartialController::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_target);
    AppendText(pBuffer, ".???PartialController( ");
    m_controllerKey.GetText(pBuffer, true);
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Primary controllers

float gcDoEntitySetPrimaryController::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_target);
    if (!pEntity)
        return 0.0f;
    if (m_bPrevious) {
        // -1 stands for no earlier controller. It is put back after the switch, so running the
        // action again straight away changes nothing, whatever SetPrimaryController itself left in
        // the field.
        if (pEntity->m_nPreviousController != -1) {
            pEntity->SetPrimaryController(pEntity->m_nPreviousController, m_bForce);
            pEntity->m_nPreviousController = -1;
        }
    } else
        pEntity->SetPrimaryController(gcValueToInt(m_slot), m_bForce);
    return 1.0f;
}

void gcDoEntitySetPrimaryController::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_target);
    char const* const pHow = m_bForce ? "Force" : "Set";
    // The slot is left out of this form because Evaluate does not read it when m_bPrevious is set.
    if (m_bPrevious) {
        AppendTextF(pBuffer, ".%sPreviousController( )", pHow);
        return;
    }
    AppendTextF(pBuffer, ".%sPrimaryController( ", pHow);
    gcAppendValueText(pBuffer, m_slot);
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Network owner

float gcDoEntitySetNetOwner::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_target);
    if (!pEntity)
        return 0.0f;
    gcEntity const* const pOwner = m_owner.Get(true);
    if (!pOwner)
        return 0.0f;
    int const nClient = pOwner->GetNetClientId();
    // An entity that already belongs to the owner's client counts as done, and its connection is
    // not set again.
    if (nClient == pEntity->GetNetClientId())
        return 1.0f;
    // A client reaches everyone through the server; the server reaches
    // client n on connection n - 1.
    nwConnectionHandle hConnection = 0;
    if (nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket())) {
        // On a client the index is 0, the connection to the server. On the server, client 3 gives
        // connection 2, while client 0 gives -1 and leaves the handle at 0, as does a missing
        // socket.
        int const nIndex = (gcNetGame::s_nFlags & gcNetGame::s_nClient) ? 0 : nClient - 1;
        if (nIndex >= 0)
            hConnection = pSocket->GetConnection(nIndex);
    }
    // The new owner id and the connection that leads to it are set in one call, so the two stay a
    // pair.
    pEntity->SetNetClientId(nClient, hConnection);
    return 1.0f;
}

void gcDoEntitySetNetOwner::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_target);
    AppendText(pBuffer, ".SetNetOwner( ");
    gcAppendReferenceText(pBuffer, m_owner);
    AppendText(pBuffer, " )");
}
