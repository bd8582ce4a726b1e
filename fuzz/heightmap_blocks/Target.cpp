// Heightmap terrain read from its blocks: a template (with its collision
// shape as a polymorphic member and its platform block), a heightmap shape
// read alone and given to that template, and one instance's drawing data
// (eHeightmapData::Read inside a block of its own).
//
// Input: one file of three blocks, read in turn (each reader leaves the
// file at the next block, or fails): the template, the shape, the block
// that holds the drawing data. One file, so that the disc is asked once per
// input. The template is registered so that its shape's handle resolves, and
// every tile query runs as the world's grid walk and the pair step would
// ask it, over the tiles of the grid and past its ends: tile vertices and
// triangles, a ray and a sphere cast, swept and embedded contacts, and the
// pair tests of a box and a sphere against the tile. A copy shares the
// shape and is destroyed first or last by turns. Read drawing data must
// hold what its counts say (every byte is touched). Everything is deleted:
// the pools must be as they were.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "models/eHeightmapData.h"
#include "models/eHeightmapTemplate.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eSphereShape.h"
#include "physics/eCollisionInfo.h"

#include <cmath>
#include <memory>

namespace {

constexpr char const* kInputPath = "Fuzz/heightmap.gt";
// Tiles queried at each end of the grid (and one past each end), for the
// template and for its copy.
constexpr int kTilesPerEnd = 3;
constexpr int kCopyTilesPerEnd = 1;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz heightmaps", 512 * 1024, 0);
    return s_pool;
}

cMemPool& VideoPool()
{
    static cDynamicMemPool s_pool("Fuzz heightmap video", 512 * 1024, 0);
    return s_pool;
}

void ExerciseTile(eHeightmapShape const& shape, int nTile)
{
    mVec3 verts[eHeightmapShape::kTileSamples];
    unsigned short* pIndices = nullptr;
    int const n = shape.GetTriangles(nTile, verts, &pIndices);
    FuzzCheck(n == 0 || n == eHeightmapShape::kTileTriangles, "a tile of other than 0 or 32 triangles");
    mVec3 centre(0, 0, 0);
    if (n != 0) {
        for (int i = 0; i < 3 * n; ++i)
            FuzzCheck(pIndices[i] < eHeightmapShape::kTileSamples, "a tile index outside its samples");
        centre = verts[12];
    }
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
        centre.Set(0, 0, 0);

    eCollisionInfo info;
    info.m_pShape = &shape;
    info.m_nElement = static_cast<uint16_t>(nTile);
    mVec3 point, normal;
    float t = 0.0f;
    shape.CastRay(mRay{{centre.x + 0.1f, centre.y + 0.2f, centre.z + 10.0f}, {0, 0, -1}, 20}, info, &point, &normal,
                  &t);
    mSphere const sphere(mVec3(centre.x, centre.y, centre.z + 3.0f), 0.75f);
    mCollideInfo const move{sphere.GetCenter(), {centre.x, centre.y, centre.z - 3.0f}, {0, 0, -1}, 6};
    shape.CastSphere(sphere, move, info, &point, &normal, &t);
    auto pCollector = std::make_unique<eContactCollector>();
    pCollector->Clear();
    pCollector->dir = move.dir;
    pCollector->length = move.length;
    pCollector->toWorld = mOCS::Identity();
    shape.GetSweptContacts(1, &sphere, &move, info, pCollector.get());
    mSphere const resting(centre, 0.75f);
    shape.GetEmbedContacts(1, &resting, info, pCollector.get());
    for (int k = 0; k < eContactCollector::kNumKinds; ++k)
        FuzzCheck(pCollector->count[k] >= 0 && pCollector->count[k] <= eContactCollector::kMaxContacts,
                  "a contact kind past its 32");

    // The pair step: a box and a sphere resting on the tile, through the
    // double dispatch in both orders.
    eBoxShape crate(nullptr);
    crate.SetHalfExtents(mVec3(0.5f, 0.5f, 0.5f));
    eSphereShape ball(nullptr);
    ball.SetRadius(0.75f);
    mOCS near = mOCS::Identity();
    near.position = centre;
    near.position.z += 0.25f;
    auto pInfo = std::make_unique<eCollisionContactInfo>();
    for (eShape const* pPartner : {static_cast<eShape const*>(&crate), static_cast<eShape const*>(&ball)}) {
        for (bool bFirst : {true, false}) {
            pInfo->separated = false;
            pInfo->count = 0;
            if (bFirst)
                shape.Collide(pPartner, nTile, 0, mOCS::Identity(), near, pInfo.get());
            else
                pPartner->Collide(&shape, 0, nTile, near, mOCS::Identity(), pInfo.get());
            FuzzCheck(pInfo->count >= 0 && pInfo->count <= eCollisionContactInfo::kMaxContacts,
                      "a pair test past its 32 contacts");
        }
    }
}

void ExerciseTemplate(eHeightmapTemplate const& heightmap, int nTilesPerEnd)
{
    eHeightmapShape const* pShape = heightmap.GetShape();
    if (!pShape)
        return;
    int64_t const nTiles = int64_t{heightmap.m_nTilesPerSide} * heightmap.m_nTilesPerSide;
    int64_t const nEnd = nTiles < 0xFFFF ? nTiles : 0xFFFF;
    for (int64_t i = -1; i <= nTilesPerEnd && i <= nEnd; ++i)
        ExerciseTile(*pShape, static_cast<int>(i));
    for (int64_t i = nEnd - nTilesPerEnd; i <= nEnd; ++i)
        if (i > nTilesPerEnd)
            ExerciseTile(*pShape, static_cast<int>(i));
    mVec3 verts[eHeightmapShape::kTileSamples];
    pShape->GetTileVerts(verts, heightmap.m_nTilesPerSide - 1, heightmap.m_nTilesPerSide - 1);
    pShape->GetTileVerts(verts, -1, 0);
}

void ExerciseData(eHeightmapData const& data)
{
    unsigned int nSum = 0;
    for (uint32_t i = 0; i < data.m_nPositions; ++i)
        nSum += static_cast<unsigned int>(data.m_pPositions[3 * i] + data.m_pNormals[i] + data.m_pColors[i] +
                                          data.m_pTexCoords[2 * i + 1]);
    for (uint32_t b = 0; b < data.m_nBatches; ++b) {
        eHeightmapTriList const& batch = data.m_pBatches[b];
        FuzzCheck(batch.m_nStatistic == batch.m_nEntries * 40, "a batch statistic other than 40 per entry");
        for (uint32_t i = 0; i < batch.m_nEntries; ++i)
            nSum += batch.m_pEntries[i];
        for (uint32_t i = 0; i < batch.m_nDisplayListSize; ++i)
            nSum += batch.m_pDisplayList[i];
        FuzzCheck(batch.m_nDisplayListSize == 0 ||
                      reinterpret_cast<uintptr_t>(batch.m_pDisplayList) % eHeightmapData::kDisplayListAlignment == 0,
                  "a display list off its 32-byte alignment");
    }
    (void)nSum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    cMemPool& video = VideoPool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck videoCheck(video);
        // A marker taken from this pool goes with the pool: one made for the
        // input, named by the reading pool while it reads.
        cDynamicMemPool markers("Fuzz heightmap markers", 4096, 0);
        pool.SetValue(cMemPool::s_videoPoolKey, &markers);

        auto* pTemplate = new (&pool) eHeightmapTemplate(nullptr);
        cManager::Add(pTemplate);
        auto* pShape = new (&pool) eHeightmapShape(nullptr);
        std::unique_ptr<eHeightmapData> pDrawing(new (&video) eHeightmapData());
        bool bRead = false, bData = false;
        {
            cFile file;
            if (file.Open(kInputPath)) {
                uint32_t const nFailures = file.GetFailureCount();
                bRead = pTemplate->Read(file, &pool) && file.GetFailureCount() == nFailures;
                pShape->Read(file, &pool);
                if (pDrawing) {
                    cReadBlock block(file, 1, true);
                    bData = pDrawing->Read(block, &video);
                    block.Skip();
                }
            }
            file.Close(true);
        }
        if (bRead)
            FuzzCheck(pTemplate->GetShape() != nullptr, "a template that read without collision data");
        ExerciseTemplate(*pTemplate, kTilesPerEnd);

        // The shape read alone, answering for the template's grid.
        pShape->m_heightmap = cHandle(pTemplate);
        for (int i = -1; i <= 1; ++i)
            ExerciseTile(*pShape, i);
        delete pShape;

        auto* pCopy = new (&pool) eHeightmapTemplate(nullptr);
        pCopy->AssignCopy(pTemplate);
        if ((nSize & 1) != 0) {
            delete pTemplate;
            ExerciseTemplate(*pCopy, kCopyTilesPerEnd);
            delete pCopy;
        } else {
            delete pCopy;
            ExerciseTemplate(*pTemplate, kCopyTilesPerEnd);
            delete pTemplate;
        }

        if (pDrawing) {
            if (!bData)
                FuzzCheck(pDrawing->m_pPositions == nullptr && pDrawing->m_pBatches == nullptr,
                          "drawing data held after a failed read");
            ExerciseData(*pDrawing);
        }
        pDrawing.reset();
        pool.SetValue(cMemPool::s_videoPoolKey, nullptr);
    }
    return 0;
}
