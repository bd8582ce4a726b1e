/*
 * Turns a template's sizes into a box of fluid that the geometry owns. Reset does the work: it
 * halves the sizes, derives the radius, makes the fluid volume when there is none, refreshes its
 * density and added drag and, if the volume still lacks a tree, lets BuildBoxTree fill one before
 * handing it over. The destructor and a Reset without template delete the volume, and AssignCopy
 * replaces it with a copy of the source's.
 */
#include "physics/dynamics/eDynamicFluid.h"

#include "core/cMemPool.h"
#include "math/mBox.h"
#include "physics/collision/eBoxShape.h"
#include "physics/dynamics/eDynamicFluidTemplate.h"
#include "physics/dynamics/eFluidVolume.h"
#include "render/eNestedBlock.h"
#include "world/eBspTree.h"

#include <cmath>

namespace {

constexpr unsigned int kFluidGeomVersion = 1;

// The box of half extents h as a fluid BSP: one plane per face, facing out;
// a point behind a plane goes on to the next face and, behind the last, ends
// in the fluid (255); in front of any face, or on it, it ends outside the
// fluid (254). The corners and triangles go to the tree as hull data.
void BuildBoxTree(eBspTree* pTree, mVec3 const& h)
{
    mPlane const planes[6] = {
        {{0.0f, 0.0f, 1.0f}, h.z},  {{0.0f, 0.0f, -1.0f}, h.z}, {{1.0f, 0.0f, 0.0f}, h.x},
        {{-1.0f, 0.0f, 0.0f}, h.x}, {{0.0f, 1.0f, 0.0f}, h.y},  {{0.0f, -1.0f, 0.0f}, h.y},
    };
    // Each node holds its plane, where a point behind it goes, and the leaf for a point in front.
    // With h = (2, 2, 1.5) the origin passes all six nodes and ends in s_nOutside, the fluid; (3,
    // 0, 0) passes nodes 0 and 1 and leaves at node 2, since 3 > 2. The fluid is the tree's
    // outside, which is why eFluidVolume::IsPointInside asks IsOutside.
    eBspNode nodes[6];
    for (uint8_t i = 0; i < 6; ++i)
        nodes[i] = {i, static_cast<uint8_t>(i == 5 ? eBspTree::s_nOutside : i + 1), eBspTree::s_nInside};
    pTree->Set(6, nodes, 6, planes);

    mVec3 corners[8];
    mBox box;
    box.min.Set(-h.x, -h.y, -h.z);
    box.max = h;
    box.GetCorners(corners);
    // Each quad face of the box's hull as two triangles.
    unsigned short indices[36];
    // A quad (q0, q1, q2, q3) becomes (q0, q1, q2) and (q0, q2, q3), both with the quad's winding;
    // face 1 reads entries 4 to 7 and fills indices 6 to 11.
    for (int f = 0; f < 6; ++f) {
        unsigned char const* q = &eBoxShape::s_boxIndices[4 * f];
        unsigned short* t = &indices[6 * f];
        t[0] = q[0], t[1] = q[1], t[2] = q[2];
        t[3] = q[0], t[4] = q[2], t[5] = q[3];
    }
    pTree->SetHullData(8, corners, 36, indices, 0xFFFFFFFFu);
}

} // namespace

C_TYPE_DEFINE(eDynamicFluid, eDynamicGeom, .m_nTypeId = 601);

eDynamicFluid::eDynamicFluid(cBase* pOwner) : eDynamicGeom(pOwner) {}

eDynamicFluid::~eDynamicFluid() { delete m_pFluidVolume; }

eDynamicFluidTemplate* eDynamicFluid::GetFluidTemplate() const
{
    return dcast<eDynamicFluidTemplate*>(static_cast<cBase*>(m_pTemplate));
}

void eDynamicFluid::Write(cFile& file) const
{
    eWriteNestedBlock(file, kFluidGeomVersion, [&](cWriteBlock&) { eDynamicGeom::Write(file); });
}

bool eDynamicFluid::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kFluidGeomVersion, [&](cReadBlock&) { return eDynamicGeom::Read(file, pPool); });
}

void eDynamicFluid::Reset(cMemPool* pPool, bool)
{
    m_nCullMask = 1;
    eDynamicFluidTemplate const* pTemplate = GetFluidTemplate();
    if (!pTemplate) {
        m_fRadius = -1.0f;
        delete m_pFluidVolume;
        m_pFluidVolume = nullptr;
        return;
    }
    if (!pPool)
        pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    if (!m_pFluidVolume)
        m_pFluidVolume = new (pPool) eFluidVolume(this);
    mVec3 const h{0.5f * pTemplate->m_fSizeX, 0.5f * pTemplate->m_fSizeY, 0.5f * pTemplate->m_fSizeZ};
    // Sizes 4, 4 and 3 give h = (2, 2, 1.5) and a radius of sqrt(10.25), about 3.2. It is set
    // before the volume is checked, so it holds even when no volume could be made.
    m_fRadius = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    if (!m_pFluidVolume)
        return;
    m_pFluidVolume->m_fDensity = pTemplate->m_fDensity;
    m_pFluidVolume->m_fAddedDrag = pTemplate->m_fAddedDrag;
    if (m_pFluidVolume->GetVolume())
        return;
    auto* pTree = new (pPool) eBspTree(this);
    if (!pTree)
        return;
    BuildBoxTree(pTree, h);
    m_pFluidVolume->SetVolume(pTree);
}

void eDynamicFluid::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eDynamicFluid const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeom::operator=(*pFrom);
    // The base assignment leaves m_pFluidVolume alone, so the old volume is still held here and is
    // deleted once the copy exists.
    cBase* pCopy =
        pFrom->m_pFluidVolume ? pFrom->m_pFluidVolume->Copy(cMemPool::GetPoolFromPtrOrFallback(this), this) : nullptr;
    delete m_pFluidVolume;
    m_pFluidVolume = static_cast<eFluidVolume*>(pCopy);
}

void eDynamicFluid::Update(cTimeValue)
{
    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        UpdateLocalToWorld();
}

void eDynamicFluid::Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
                         cHandleT<eMaterial> const*, float) const
{
}

void eDynamicFluid::Draw(eDrawInfo const&) const {}
