/*
 * Keeps, ages and draws short-lived decals out of a fixed pool. SpawnDecal fills the next pool
 * record and joins it to the ring of the list for its material; Update takes expired records out
 * again and frees emptied lists. Cull queues a draw record per drawable list with the list's index
 * as its user value, and Draw uses that index to build one chunk of quads. Ring start and live
 * count decide which record SpawnDecal may overwrite, so Update has to move both at each expiry.
 */
#include "effects/eDecalSystem.h"

#include "core/cFile.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eGeomMtl.h"
#include "render/eGeomTrailMtl.h"
#include "render/eMaterial.h"
#include "render/eNestedBlock.h"
#include "render/eParticleSystemMtl.h"
#include "render/eProjectedDynamicMtl.h"
#include "world/eWorld.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr unsigned int kSystemVersion = 1;
// cRand's 32 bits to [0, 1).
constexpr float kRandScale = 2.3283060e-10f;
constexpr float kSpinRange = 180.0f;
constexpr unsigned short kSortFlags = 0x20;
constexpr float kChunkRadius = 1000000.0f;

// Lists hold handles, and a handle can stop resolving while decals still use it, so the material
// is looked up afresh at each use.
bool Resolves(cHandleT<eMaterial> const& material) { return material.Get() != nullptr; }

// The per-draw set-up of the geometry material families that take a
// camera, a frame, a scale and an opacity.
void ApplyDynamic(eMaterial const* pMaterial, eCamera const& camera)
{
    // The corners are already in world space and the fade is carried in the vertex alpha, so
    // frame, scale and opacity are all neutral. A material of none of these families gets no
    // set-up here.
    mOCS const& frame = mOCS::Identity();
    if (auto const* p = dcast<eParticleSystemMtl const*>(pMaterial))
        p->ApplyDynamic(camera, frame, 1.0f, 1.0f);
    else if (auto const* p = dcast<eGeomTrailMtl const*>(pMaterial))
        p->ApplyDynamic(camera, frame, 1.0f, 1.0f);
    else if (auto const* p = dcast<eProjectedDynamicMtl const*>(pMaterial))
        p->ApplyDynamic(camera, frame, 1.0f, 1.0f);
}

} // namespace

C_TYPE_DEFINE(eDecalSystem, eGeom, .m_nTypeId = 409, .m_nFlags = 2);

eDecalSystem::eDecalSystem(cBase* pOwner) : eGeom(pOwner)
{
    m_nCullMask = 1;
    Clear();
}

eDecalSystem::~eDecalSystem()
{
    // Left in bin 2 the world would keep a pointer to a destroyed geometry:
    // eGeom's own unlinking looks for it in the world's geometry ring.
    if (m_pWorld && !m_pRoom && m_pPrev && m_pNext && m_pWorld->GetLockCount() == 0)
        OnRemovedFromWorld();
    m_decals.RemoveAll();
    m_lists.RemoveAll();
}

void eDecalSystem::Clear()
{
    // The loops below set every record themselves, so the result does not depend on what SetSize
    // does with records that were already there.
    m_decals.SetSize(kPoolSize, eDecalParticle{});
    m_lists.SetSize(kNumLists, eDecalList{});
    for (int i = 0; i < m_decals.GetSize(); ++i)
        m_decals[i] = eDecalParticle{};
    for (int i = 0; i < m_lists.GetSize(); ++i)
        m_lists[i] = eDecalList{};
    m_nRingStart = 0;
    m_nLiveCount = 0;
}

void eDecalSystem::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSystemVersion, [&](cWriteBlock&) { eGeom::Write(file); });
}

bool eDecalSystem::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSystemVersion, [&](cReadBlock&) { return eGeom::Read(file, pPool); });
}

void eDecalSystem::Reset(cMemPool*, bool) { Clear(); }

void eDecalSystem::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eDecalSystem const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eGeom::operator=(*pFrom);
    m_decals = pFrom->m_decals;
    m_lists = pFrom->m_lists;
    m_nRingStart = pFrom->m_nRingStart;
    m_nLiveCount = pFrom->m_nLiveCount;
    // The copied links still point into the source's pool: move each to
    // this system's record at the same index.
    int const nDecals = m_decals.GetSize();
    // Turns a link into its index in the source's pool and back into an address here: a link to
    // the source's record 7 becomes one to record 7 of this pool. Null links stay null, and an
    // index outside this pool gives null.
    auto relink = [&](eDecalParticle* pLink) -> eDecalParticle* {
        if (!pLink || pFrom->m_decals.GetSize() == 0)
            return nullptr;
        std::ptrdiff_t const nIndex = pLink - &pFrom->m_decals[0];
        return nIndex >= 0 && nIndex < nDecals ? &m_decals[static_cast<int>(nIndex)] : nullptr;
    };
    for (int i = 0; i < nDecals; ++i) {
        m_decals[i].pNext = relink(m_decals[i].pNext);
        m_decals[i].pPrev = relink(m_decals[i].pPrev);
    }
    for (int i = 0; i < m_lists.GetSize(); ++i)
        m_lists[i].pHead = relink(m_lists[i].pHead);
}

// eGeom's version is not called. OnRemovedFromWorld must name the same bin, or the system would
// stay linked there.
void eDecalSystem::OnAddedToWorld()
{
    if (m_pWorld)
        m_pWorld->AddBinGeom(this, eWorld::BIN_DECALS);
}

void eDecalSystem::OnRemovedFromWorld()
{
    if (m_pWorld)
        m_pWorld->RemoveBinGeom(this, eWorld::BIN_DECALS);
}

void eDecalSystem::SpawnDecal(mOCS const& frame, float fSize, bool bSpin, float, cHandleT<eMaterial> material)
{
    // The first record after the live run: with ring start 498 and 5 live decals, 503 % 500 gives
    // record 3. A full pool refuses the new decal rather than overwriting an old one, and does so
    // before any list is claimed.
    int const nRecord = (m_nRingStart + m_nLiveCount) % kPoolSize;
    if (m_nLiveCount >= kPoolSize || nRecord >= m_decals.GetSize())
        return;
    int const nLists = std::min(m_lists.GetSize(), kNumLists);
    int nList = -1;
    for (int i = 0; i < nLists && nList < 0; ++i) {
        if (m_lists[i].material.m_nHandle == material.m_nHandle)
            nList = i;
    }
    for (int i = 0; i < nLists && nList < 0; ++i) {
        // Both tests are needed: a list whose material has gone but which still holds decals
        // cannot be taken until Update has dropped them.
        if (m_lists[i].nCount == 0 && !Resolves(m_lists[i].material)) {
            nList = i;
            m_lists[i].material = material;
        }
    }
    if (nList < 0)
        return;
    eDecalList& list = m_lists[nList];
    eDecalParticle& decal = m_decals[nRecord];
    if (!list.pHead) {
        list.pHead = &decal;
        decal.pNext = decal.pPrev = &decal;
    } else {
        // The head's pPrev is the tail, so appending needs no walk. With a single decal, head and
        // tail are the same record and the four assignments still close the ring.
        eDecalParticle* pTail = list.pHead->pPrev;
        decal.pNext = list.pHead;
        decal.pPrev = pTail;
        pTail->pNext = &decal;
        list.pHead->pPrev = &decal;
    }
    ++list.nCount;
    ++m_nLiveCount;
    decal.life = kDecalLife;
    decal.nList = nList;

    mVec3 centre = frame.position;
    centre.AddScaled(frame.forward, kLift);
    mVec3 a = frame.right, b = frame.up;
    if (bSpin) {
        float const r = static_cast<float>(cRand()) * kRandScale;
        // Maps r to a signed angle: 0.25 gives 90 degrees and 0.75 gives -90.
        float const fAngle = kSpinRange * (1.0f - 2.0f * r);
        if (fAngle != 0.0f) {
            mOCS turn = mOCS::Identity();
            turn.SetAxisAngle(frame.forward, fAngle);
            a.XformVec(frame.right, turn);
            b.XformVec(frame.up, turn);
        }
    }
    float const h = fSize * 0.5f;
    auto corner = [&](float fA, float fB) {
        mVec3 v = centre;
        v.AddScaled(a, fA);
        v.AddScaled(b, fB);
        return v;
    };
    // Corners go row by row, not around the edge; a size of 2 puts them 1 unit from the centre
    // along each axis. Draw depends on this order.
    decal.corners[0] = corner(h, h);
    decal.corners[1] = corner(-h, h);
    decal.corners[2] = corner(h, -h);
    decal.corners[3] = corner(-h, -h);
}

// Leaves the counts to the caller. A decal that is its own neighbour is the last one, so the ring
// becomes empty; otherwise the head moves on before the neighbours are joined, which keeps the
// oldest remaining decal first.
void eDecalSystem::Unlink(eDecalList& rList, eDecalParticle* pDecal)
{
    if (pDecal->pNext == pDecal || !pDecal->pNext || !pDecal->pPrev) {
        rList.pHead = nullptr;
    } else {
        if (rList.pHead == pDecal)
            rList.pHead = pDecal->pNext;
        pDecal->pPrev->pNext = pDecal->pNext;
        pDecal->pNext->pPrev = pDecal->pPrev;
    }
    pDecal->pNext = pDecal->pPrev = nullptr;
}

void eDecalSystem::Update(cTimeValue dt)
{
    if (m_nLiveCount == 0)
        return;
    int const nLists = std::min(m_lists.GetSize(), kNumLists);
    for (int i = 0; i < nLists; ++i) {
        eDecalList& list = m_lists[i];
        if (!Resolves(list.material)) {
            if (list.nCount > 0) {
                eDecalParticle* pDecal = list.pHead;
                // The ring has no null end, so the count is what stops this walk.
                for (int n = 0; n < list.nCount && pDecal; ++n, pDecal = pDecal->pNext)
                    pDecal->nList = -1;
                // The stale handle stays in the list; with a zero count and no resolving material,
                // SpawnDecal can already claim it.
                list.nCount = 0;
                list.pHead = nullptr;
            }
            continue;
        }
        // A list holds at most the pool's records.
        eDecalParticle* expired[kPoolSize];
        int nExpired = 0;
        eDecalParticle* pDecal = list.pHead;
        for (int n = 0; n < list.nCount && pDecal && nExpired < kPoolSize; ++n, pDecal = pDecal->pNext) {
            // Subtracting in 64 bits and clamping keeps a large dt from overflowing the 32-bit
            // life. A life of 10 with a dt of 25 becomes -15 and expires.
            int64_t const nLife = int64_t{static_cast<int>(pDecal->life)} - static_cast<int>(dt);
            pDecal->life = static_cast<int>(
                std::clamp<int64_t>(nLife, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
            if (nLife <= 0)
                expired[nExpired++] = pDecal;
        }
        // Expired decals are removed only after the walk, because Unlink clears the pNext that the
        // walk follows. Ring start moves by one per expiry without checking which record expired,
        // so giving decals different lifetimes would break the pool's order.
        for (int n = 0; n < nExpired; ++n) {
            --list.nCount;
            --m_nLiveCount;
            if (++m_nRingStart >= kPoolSize)
                m_nRingStart = 0;
            Unlink(list, expired[n]);
            if (list.nCount == 0) {
                // Dropping the handle frees the list for another material; otherwise 16 materials
                // used once would hold all the lists for as long as they resolve.
                list.material = cHandleT<eMaterial>();
                list.pHead = nullptr;
            }
        }
    }
}

void eDecalSystem::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                        int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    if (m_nCullMark == nCullId)
        return;
    // Marked before the tests below, so a pass turned away for its overrides also uses up this
    // cull id.
    m_nCullMark = nCullId;
    if (nNumOverrides != 0 || pOverrides || m_nLiveCount == 0)
        return;
    int const nLists = std::min(m_lists.GetSize(), kNumLists);
    for (int i = 0; i < nLists; ++i) {
        eDecalList const& list = m_lists[i];
        auto const* pMaterial = list.nCount > 0 ? dcast<eGeomMtl const*>(list.material.Get()) : nullptr;
        if (!pMaterial)
            continue;
        // The user value is the list index that Draw reads back.
        pBins->AddDrawInfo(pMaterial, pMaterial->m_pVertexShader, pMaterial->m_nBinMask, kSortFlags, &camera, this,
                           static_cast<unsigned short>(i), 0.0f, fOpacity, 1.0f);
    }
}

void eDecalSystem::Draw(eDrawInfo const& info) const
{
    int const nList = info.m_nUserValue;
    if (nList >= std::min(m_lists.GetSize(), kNumLists) || !info.m_pCamera)
        return;
    eDecalList const& list = m_lists[nList];
    // The list is read again at draw time, so the material and head are tested anew instead of
    // relying on what Cull saw.
    eMaterial const* pMaterial = list.material.Get();
    if (list.nCount <= 0 || !pMaterial || !list.pHead)
        return;
    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(list.nCount, kChunkRadius, mVec3(0.0f, 0.0f, 0.0f)))
        return;
    eDecalParticle const* pDecal = list.pHead;
    for (int n = 0; n < list.nCount && pDecal; ++n, pDecal = pDecal->pNext) {
        // Full alpha until the last 600 ticks, then linear: 300 ticks left give 300 * 255 / 600 =
        // 127. Negative lives count as 0, which keeps the unsigned conversion in range.
        int const nLife = pDecal->life;
        uint32_t const nAlpha = nLife < 0 ? 0u
            : nLife < kFadeTime           ? static_cast<uint32_t>(nLife * 255 / kFadeTime)
                                          : 255u;
        eColor const color((nAlpha << 24) | 0x00FFFFFFu);
        mVec3 const* c = pDecal->corners;
        // Taking corners 0, 2, 3, 1 walks around the quad's edge; 0, 1, 2, 3 would cross over
        // itself.
        chunk.AddVertex(c[0].x, c[0].y, c[0].z, color, 0.0f, 0.0f);
        chunk.AddVertex(c[2].x, c[2].y, c[2].z, color, 1.0f, 0.0f);
        chunk.AddVertex(c[3].x, c[3].y, c[3].z, color, 1.0f, 1.0f);
        chunk.AddVertex(c[1].x, c[1].y, c[1].z, color, 0.0f, 1.0f);
    }
    chunk.End(nullptr);
    ApplyDynamic(pMaterial, *info.m_pCamera);
    chunk.Draw();
}
