// The attach tree: an entity riding on a node of its parent's model,
// detaching, the fade a child takes from its parent, and the
// sub-geometries placed on nodes of the entity's own model.
#include "entity/gcEntity.h"

#include "core/cName.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "math/mBasis.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgAttachEntity.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"

void gcEntity::SetLocalFrame(eDynamicGeom& geom, mOCS const& frame)
{
    auto const same = [](mVec3 const& a, mVec3 const& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    mOCS const& f = geom.m_localFrame;
    if (same(f.position, frame.position) && same(f.right, frame.right) && same(f.forward, frame.forward) &&
        same(f.up, frame.up))
        return;
    geom.m_localFrame = frame;
    geom.SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
}

bool gcEntity::IsSelfOrAncestorOf(gcEntity const* pOther) const
{
    // The tree is loop free, so the walk ends at a root.
    for (gcEntity const* p = pOther; p; p = p->m_pParent)
        if (p == this)
            return true;
    return false;
}

void gcEntity::LinkToParent(gcEntity* pParent)
{
    // Appended at the end of the parent's ring of children: just before
    // the first child.
    if (gcEntity* const pFirst = pParent->m_pFirstChild) {
        m_pNextSibling = pFirst;
        m_pPrevSibling = pFirst->m_pPrevSibling;
        m_pPrevSibling->m_pNextSibling = this;
        pFirst->m_pPrevSibling = this;
    } else {
        pParent->m_pFirstChild = m_pNextSibling = m_pPrevSibling = this;
    }
    m_pParent = pParent;
}

void gcEntity::AttachToParent(gcEntity* pParent, int nNode, bool bActivate)
{
    if (pParent == m_pParent && nNode == m_nParentNode)
        return;
    // A parent that is this entity or one of its descendants would make
    // every walk over the tree endless.
    if (!pParent || IsSelfOrAncestorOf(pParent))
        return;
    gcMap const* const pMap = gcMap::Get();
    uint32_t constexpr nCinematic = gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_LOAD_STARTED;
    bool const bCinematic = pMap && (pMap->GetState() & nCinematic) == nCinematic;
    if (!(gcNetGame::s_nFlags & gcNetGame::s_nStartState) && m_nPlayerIndex < 0 && !bCinematic &&
        pParent->m_nNetClientId != m_nNetClientId && (m_nFlags & FLAG_NET_OWNED)) {
        // The parent belongs to another machine: the entity goes over to
        // the parent's owner, which makes the real attachment when the
        // attach message reaches it; here only the links are set.
        nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
        if (!IsLocallyControlled() || !pSocket)
            return;
        // A client reaches the server; the host the parent's owner.
        int const nConnection = (gcNetGame::s_nFlags & gcNetGame::s_nClient) ? 0 : pParent->m_nNetClientId - 1;
        nwConnectionHandle const hOwner = nConnection >= 0 ? pSocket->GetConnection(nConnection) : 0;
        SetNetClientId(pParent->m_nNetClientId, 0);
        Detach(false, false);
        SetNetClientId(pParent->m_nNetClientId, hOwner);
        pParent->Deliver(gcMsgAttachEntity(cHandleT<gcEntity>(this), cHandleT<gcEntity>(pParent), nNode, bActivate), 0);
        LinkToParent(pParent);
        return;
    }
    if (m_pCommonState)
        m_pCommonState->CancelLerp();
    Detach(false, pParent->m_nNetClientId == m_nNetClientId);
    LinkToParent(pParent);
    SetLocalFrame(m_model, mOCS::Identity());
    m_nParentNode = static_cast<int16_t>(nNode);
    HandleActivation();
    if (IsActive() && !m_model.GetParent()) {
        pParent->m_model.AddChild(&m_model, nNode);
        if (m_nFlags & FLAG_IN_PLAY)
            m_model.UpdateLocalToWorldRecurse();
        else
            m_model.SetGeomFlagsOnOff(0, 3);
    }
    HandleParentChange();
    SendSystem(gcStateMessages::gcSystemMessage_Attached, false, DesiredStateMachineFirstThenSecond);
    if (bActivate)
        Activate(true);
}

void gcEntity::AttachToParent(gcEntity* pParent, cName const& node, bool bActivate)
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    cName const* pName = &node;
    if (node.IsEmpty() && pTemplate)
        pName = &pTemplate->m_attachNode;
    int const nNode = pParent && !pName->IsEmpty() ? pParent->m_model.GetSubObjectIndex(*pName, 0) : -1;
    AttachToParent(pParent, nNode < 0 ? -1 : nNode, bActivate);
}

void gcEntity::Detach(bool bRecurse, bool bFromNetwork)
{
    if (m_pParent) {
        gcEntity* const pParent = m_pParent;
        UnlinkFromParent();
        m_model.Detach();
        m_nParentNode = -1;
        SendSystem(gcStateMessages::gcSystemMessage_Detached, false, DesiredStateMachineFirstThenSecond, pParent);
        List();
        HandleActivation();
        HandleParentChange();
        if (IsActive()) {
            mVec3 const position = UpdatePosition();
            QueryTriggers(position, position, TriggerQueryAppear, nullptr);
        }
        gcMap const* const pMap = gcMap::Get();
        if (!bFromNetwork && (gcNetGame::s_nFlags & gcNetGame::s_nRunning) &&
            !(gcNetGame::s_nFlags & gcNetGame::s_nStartState) &&
            !(m_nFlags & (FLAG_DESTROYING | FLAG_CINEMATIC_SPAWN)) && (m_nFlags & FLAG_NET_OWNED) &&
            IsLocallyControlled() && m_nNetClientId != 0 && m_nPlayerIndex < 0 && pMap &&
            (pMap->GetState() & gcMap::STATE_RUNNING)) {
            // A root again: the server takes the entity back.
            ApplyPrimaryControllerChange();
            SetNetClientId(0, gcNetGame::s_hClientConnection);
        }
    }
    if (!bRecurse)
        return;
    gcEntity* pChildren[s_nMaxChildren];
    int const nChildren = CollectChildren(pChildren);
    for (int i = 0; i < nChildren; ++i)
        if (pChildren[i]->m_pParent == this)
            pChildren[i]->Detach(false, false);
}

void gcEntity::HandleParentChange()
{
    if (m_pParent && !(m_nFlags & FLAG_DESTROYING)) {
        m_nFlags = (m_nFlags & ~(FLAG_FADING_IN | FLAG_FADING_OUT)) |
            (m_pParent->m_nFlags & (FLAG_FADING_IN | FLAG_FADING_OUT));
        m_fadeLevel = m_pParent->m_fadeLevel;
        m_fadeDuration = m_pParent->m_fadeDuration;
    }
    gcEntity* pChildren[s_nMaxChildren];
    int const nChildren = CollectChildren(pChildren);
    for (int i = 0; i < nChildren; ++i)
        if (pChildren[i]->m_pParent == this)
            pChildren[i]->HandleParentChange();
}

void gcEntity::AttachSubGeom(int nIndex)
{
    gcEntityTemplate const* const pTemplate = m_template.Get();
    if (!pTemplate || nIndex < 0 || nIndex >= m_subGeoms.GetSize() || nIndex >= pTemplate->m_geomConfigs.GetSize())
        return;
    eDynamicGeom* const pGeom = m_subGeoms[nIndex];
    gcEntityGeomConfig const* const pConfig = pTemplate->m_geomConfigs[nIndex];
    if (!pGeom || !pConfig)
        return;
    mOCS local;
    local.SetHPR(pConfig->m_orientation[0], pConfig->m_orientation[1], pConfig->m_orientation[2]);
    local.position.Set(pConfig->m_offset[0], pConfig->m_offset[1], pConfig->m_offset[2]);
    SetLocalFrame(*pGeom, local);
    if (pGeom->IsExactlyA(eDynamicModel::Type())) {
        auto* const pModel = static_cast<eDynamicModel*>(pGeom);
        pModel->SetSkin(0, 0, 0, 0);
    }
    if (pTemplate->m_nTemplateFlags & gcEntityTemplate::TEMPLATE_BIN_GEOMETRY)
        pGeom->SetGeomFlagsOnOff(0x10, 0);
    else
        pGeom->SetGeomFlagsOnOff(0, 0x10);
    // The sub-geometry lives in the entity's world: the in-world flag that
    // the attachment passes down places it among the world's rooms, where
    // the world's cull finds it and where an effect (a shadow, a light)
    // finds what it falls on.
    pGeom->m_pWorld = m_model.m_pWorld;
    m_model.AddChild(pGeom, m_model.GetSubObjectIndex(pConfig->m_node, 0));
}
