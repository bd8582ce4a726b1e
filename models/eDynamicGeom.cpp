/*
 * Places a geom in an attachment tree and derives its world frame from the parent's frame and its
 * own local frame. Moving a geom rewrites the local frame and marks it and its descendants stale;
 * the world frame is recomputed later, when an update runs or a reader finds the stale flag.
 * Staleness is handed down the tree, while frames are pulled up through the parent. Attaching,
 * detaching, fading and culling all work on the same parent, first-child and sibling links.
 */
#include "models/eDynamicGeom.h"

#include "models/eDynamicGeomTemplate.h"
#include "render/eCamera.h"
#include "render/eNestedBlock.h"

#include <algorithm>

namespace {
constexpr unsigned int kDynamicGeomVersion = 1;

// Whether pGeom is pFrom or above it in its attachment chain. The chains hold
// no ring (AddChild refuses one), so the walk ends at the chain's top.
bool IsOnChainAbove(eDynamicGeom const* pGeom, eDynamicGeom const* pFrom)
{
    // Starting at pFrom itself makes attaching a geom to itself count as a ring too.
    for (eDynamicGeom const* pAbove = pFrom; pAbove; pAbove = pAbove->GetParent()) {
        if (pAbove == pGeom)
            return true;
    }
    return false;
}

} // namespace

C_TYPE_DEFINE(eDynamicGeom, eGeom, .m_nTypeId = 23);

// Siblings form a circular list, so the walk ends when the next one is the first child noted at
// the start. The callback must therefore not unlink that first child.
template <class F>
void eDynamicGeom::ForEachChild(F&& f) const
{
    eDynamicGeom* pFirst = m_pFirstChild;
    eDynamicGeom* pChild = pFirst;
    while (pChild) {
        eDynamicGeom* pNext = pChild->m_pNextSibling;
        f(pChild);
        if (pNext == pFirst)
            break;
        pChild = pNext;
    }
}

eDynamicGeom::eDynamicGeom(cBase* pOwner) : eGeom(pOwner), m_localFrame(mOCS::Identity()) {}

// Children are not destroyed with their parent: each is released as a root at its current world
// pose.
eDynamicGeom::~eDynamicGeom()
{
    Detach();
    DetachChildren();
}

eDynamicGeom& eDynamicGeom::operator=(eDynamicGeom const& source)
{
    eGeom::operator=(source);
    m_localFrame = source.m_localFrame;
    m_nDynamicFlags = source.m_nDynamicFlags;
    m_fOpacityScale = source.m_fOpacityScale;
    m_lightColor = source.m_lightColor;
    return *this;
}

// Only the eGeom part goes into the block; local frame, dynamic flags, opacity scale and light
// colour are not written here.
void eDynamicGeom::Write(cFile& file) const
{
    eWriteNestedBlock(file, kDynamicGeomVersion, [&](cWriteBlock&) { eGeom::Write(file); });
}

bool eDynamicGeom::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kDynamicGeomVersion, [&](cReadBlock&) { return eGeom::Read(file, pPool); });
}

// Off is applied after on, so a bit given in both ends up cleared.
void eDynamicGeom::SetDynamicGeomFlagsOnOff(unsigned int nOn, unsigned int nOff)
{
    m_nDynamicFlags = static_cast<uint8_t>((m_nDynamicFlags | nOn) & ~nOff);
}

// A child with DYN_KEEP_WORLD keeps its own FLAG_IN_WORLD whatever happens to the parent's; the
// other bits pass through.
void eDynamicGeom::UpdateChildFlags(eDynamicGeom* pChild, unsigned int nOn, unsigned int nOff)
{
    if (pChild->m_nDynamicFlags & DYN_KEEP_WORLD) {
        nOn &= ~unsigned{FLAG_IN_WORLD};
        nOff &= ~unsigned{FLAG_IN_WORLD};
    }
    pChild->SetGeomFlagsOnOff(nOn, nOff);
}

void eDynamicGeom::SetGeomFlagsOnOff(unsigned int nOn, unsigned int nOff)
{
    eGeom::SetGeomFlagsOnOff(nOn, nOff);
    if (nOn & FLAG_NEEDS_UPDATE)
        m_nDynamicFlags |= DYN_NEEDS_UPDATE;
    ForEachChild([&](eDynamicGeom* pChild) { UpdateChildFlags(pChild, nOn, nOff); });
}

// The child's local frame is kept and from now on read relative to this geom: with unrotated
// frames, a root at (5,0,0) attached to a parent at (10,0,0) lands at (15,0,0). Adding a geom that
// is already a child here changes nothing, not even its index.
void eDynamicGeom::AddChild(eDynamicGeom* pChild, int nIndex)
{
    // Attached below itself or one of its descendants, the child would close
    // a ring that the flag hand-down, the frame walks and the collision
    // ignore list would go round for ever.
    if (!pChild || pChild->m_pParent == this || IsOnChainAbove(pChild, this))
        return;
    if (pChild->m_pParent)
        pChild->Detach();
    if (!m_pFirstChild) {
        m_pFirstChild = pChild;
        pChild->m_pPrevSibling = pChild;
        pChild->m_pNextSibling = pChild;
    } else {
        // The first child's previous link is the last child, so appending needs no walk.
        eDynamicGeom* pLast = m_pFirstChild->m_pPrevSibling;
        pChild->m_pPrevSibling = pLast;
        pChild->m_pNextSibling = m_pFirstChild;
        pLast->m_pNextSibling = pChild;
        m_pFirstChild->m_pPrevSibling = pChild;
    }
    pChild->m_pParent = this;
    pChild->m_nSubObjectIndex = static_cast<int16_t>(nIndex);
    unsigned int const nFlags = GetGeomFlags();
    // The child takes over the parent's low five bits and loses bits the parent lacks, except 0x04
    // and 0x10, which it keeps if it had them. Parent flags 0x03 give on = 0x03 plus the update
    // flag and off = 0xE8.
    UpdateChildFlags(pChild, (nFlags & 0x1F) | FLAG_NEEDS_UPDATE, ~(nFlags | 0x14) & 0xFF);
}

void eDynamicGeom::Detach()
{
    if (!m_pParent)
        return;
    // The world frame must be current before the link is cut, since it depends on the parent.
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        UpdateLocalToWorld();
    mOCS world = m_localToWorld;
    world.Orthonormalize();
    SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
    if (m_pPrevSibling && m_pNextSibling) {
        if (m_pParent->m_pFirstChild == this)
            m_pParent->m_pFirstChild = m_pNextSibling;
        m_pPrevSibling->m_pNextSibling = m_pNextSibling;
        m_pNextSibling->m_pPrevSibling = m_pPrevSibling;
        m_pPrevSibling = nullptr;
        m_pNextSibling = nullptr;
        // An only child is its own next sibling, so the parent still points at it here and its
        // list must be emptied.
        if (m_pParent->m_pFirstChild == this)
            m_pParent->m_pFirstChild = nullptr;
    }
    m_pParent = nullptr;
    m_nSubObjectIndex = -1;
    m_localFrame = world;
}

void eDynamicGeom::DetachChildren()
{
    // Each Detach moves m_pFirstChild on, or nulls it after the last child, which ends the loop.
    while (m_pFirstChild)
        m_pFirstChild->Detach();
}

// Needs a parent; callers test for one first.
void eDynamicGeom::GetParentFrame(mOCS* pFrame) const { m_pParent->GetSubObjectToWorld(m_nSubObjectIndex, pFrame); }

// Stores the world pose as a local frame; m_localToWorld itself changes only at the next update.
void eDynamicGeom::ApplyLocalToWorld(mOCS const& localToWorld)
{
    if (!m_pParent) {
        m_localFrame = localToWorld;
    } else {
        mOCS parent;
        GetParentFrame(&parent);
        mOCS local;
        local.XformInv(localToWorld, parent);
        local.position.XformInv(localToWorld.position, parent);
        m_localFrame = local;
    }
    SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
}

void eDynamicGeom::UpdateLocalToWorld()
{
    if (m_pParent) {
        mOCS parent;
        GetParentFrame(&parent);
        // With the parent's basis replaced by identity, only its position carries over: local
        // (1,0,0) under a turned parent at (10,0,0) gives (11,0,0).
        if (m_nDynamicFlags & DYN_POSITION_ONLY)
            static_cast<mBasis&>(parent) = mBasis::Identity();
        mOCS world;
        world.position.Xform(m_localFrame.position, parent);
        world.mBasis::Xform(m_localFrame, parent);
        m_localToWorld = world;
    } else {
        m_localToWorld = m_localFrame;
    }
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        eGeom::UpdateLocalToWorld();
}

void eDynamicGeom::UpdateLocalToWorldRecurse()
{
    // The parent goes first because the children build on its frame.
    UpdateLocalToWorld();
    ForEachChild([](eDynamicGeom* pChild) { pChild->UpdateLocalToWorldRecurse(); });
}

// The index is ignored here. A stale frame is refreshed first, which in turn asks the parent, so
// staleness resolves up the chain.
void eDynamicGeom::GetSubObjectToWorld(int, mOCS* pFrame) const
{
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        const_cast<eDynamicGeom*>(this)->UpdateLocalToWorld();
    *pFrame = m_localToWorld;
}

int eDynamicGeom::GetSubObjectIndex(cName const&, int) const { return -1; }

float eDynamicGeom::GetOpacity(eCamera const& camera, float fOpacity) const
{
    // Below a parent with a template, that parent decides the fade, so attached parts fade
    // together; the opacity scales multiply on the way up.
    if (m_pParent && m_pParent->GetTemplate())
        return m_pParent->GetOpacity(camera, fOpacity * m_fOpacityScale);
    eDynamicGeomTemplate const* pTemplate = dcast<eDynamicGeomTemplate const*>(GetTemplate());
    if (!GetTemplate())
        return 0.0f;
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        const_cast<eDynamicGeom*>(this)->UpdateLocalToWorld();
    float fDistance = 0.0f;
    if (!camera.IsOrtho()) {
        fDistance = camera.m_cameraToWorld.position.Distance(m_localToWorld.position) * camera.m_fFOVScale;
    }
    float const fRadius = GetRadius();
    // Opacity is full up to the fade distance plus the radius, then falls to zero over two radii.
    // With distance 100 and radius 5 it is 1 at 105, 0.5 at 110 and 0 at 115. An orthographic
    // camera leaves the distance at 0.
    float const fFadeStart = (pTemplate ? pTemplate->m_fFadeDistance : 0.0f) + fRadius;
    float fFade = 1.0f;
    if (fDistance > fFadeStart)
        fFade = 1.0f - (fDistance - fFadeStart) / (2.0f * fRadius);
    // An unset (negative) radius would raise the fade above 1 and a zero
    // one gives no number: the fade stays inside [0, 1].
    fFade = fFade >= 0.0f ? std::min(fFade, 1.0f) : 0.0f;
    return fFade * fOpacity * m_fOpacityScale;
}

void eDynamicGeom::CullAttached(cType const* pType, unsigned int nCullId, eCamera const& camera,
                                mFrustum const& frustum, eCameraBins* pBins, unsigned int nClipFlags, int nNumOverrides,
                                cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    // The type must match exactly; a derived type does not count. Children are visited even when
    // this geom is skipped.
    if (GetTemplate() && GetType() == pType && !(m_nDynamicFlags & DYN_CULLED_ALONE))
        Cull(nCullId, camera, frustum, pBins, nClipFlags, nNumOverrides, pOverrides, fOpacity);
    ForEachChild([&](eDynamicGeom* pChild) {
        pChild->CullAttached(pType, nCullId, camera, frustum, pBins, nClipFlags, nNumOverrides, pOverrides, fOpacity);
    });
}
