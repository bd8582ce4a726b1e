// A heightmap instance read from a data file (its block and the platform
// block with the drawing data) into a loading pool whose video companion
// takes the data, as a room's or region's terrain is read; the template
// stands ready (4 x 4 tiles, each with a heightmap material).
//
// Input: the file. The heightmap that read is Reset from the template,
// culled both ways (the batches against a frustum and whole, the tiles with
// a heightmap override) and every record drawn to the kit's recorder: read
// data must never make a draw index past its arrays (the reader drops data
// that would). Its surfaces are asked for, inside and outside the tiles. A
// copy shares the data and is destroyed first or last by turns. It is
// written and must read back with the same frame and no data (the writer
// writes an empty platform block). Everything is deleted: the loading and
// video pools must be as they were.
#include "fuzz/heightmap/HeightmapScene.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "math/mFrustum.h"
#include "models/eHeightmap.h"
#include "models/eHeightmapData.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "sdk/gx.h"

#include <cstring>
#include <memory>

namespace {

constexpr char const* kInputPath = "Fuzz/heightmap.bin";
constexpr char const* kWrittenPath = "Fuzz/heightmap_written.bin";

struct Pools {
    cDynamicMemPool m_loading{"Fuzz heightmap load", 512 * 1024, 0};
    cDynamicMemPool m_video{"Fuzz heightmap video", 1024 * 1024, 0};
    Pools() { m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video); }
};

Pools& GetPools()
{
    static Pools s_pools;
    return s_pools;
}

bool ReadHeightmap(eHeightmap& heightmap, char const* pPath, cMemPool* pPool)
{
    return FuzzDisc::Read(pPath, heightmap, pPool);
}

bool SameFrame(mOCS const& a, mOCS const& b) { return std::memcmp(&a, &b, sizeof(mOCS)) == 0; }

// Culls both ways and draws every record; each record is the heightmap's.
void CullAndDraw(eHeightmap const& heightmap, unsigned int nCullId)
{
    static eCamera s_camera;
    auto pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
    mFrustum view;
    view.SetOrtho(-20.0f, 20.0f, -6.0f, 6.0f, 20.0f, -20.0f);
    heightmap.Cull(nCullId, s_camera, view, pBins.get(), 0x40, 0, nullptr, 1.0f);
    heightmap.Cull(nCullId + 1, s_camera, view, pBins.get(), 0x7F, 0, nullptr, 0.5f);
    cHandleT<eMaterial> const override(&GetHeightmapScene().m_material);
    heightmap.Cull(nCullId + 2, s_camera, view, pBins.get(), 0x40, 1, &override, 1.0f);
    for (int i = 0; i < pBins->GetNumDrawInfos(); ++i) {
        eDrawInfo const& info = pBins->GetDrawInfo(i);
        FuzzCheck(info.m_pGeom == &heightmap, "a record of another geometry");
        heightmap.Draw(info);
    }
    for (int nTile : {-1, 0, 15, 16, 0x7FFF})
        heightmap.GetSurface(nTile);
}

void CheckData(eHeightmap const& heightmap, Pools& pools)
{
    if (eHeightmapData const* pData = heightmap.m_pData)
        FuzzCheck(cMemPool::GetPoolFromPtr(pData) == &pools.m_video, "drawing data outside the video pool");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    HeightmapFuzzScene& scene = GetHeightmapScene();
    Pools& pools = GetPools();
    static bool const s_bPipeline = [] {
        GXHostSetRasterizing(false);
        eVideoPlatform::ConfigureVertexFormats();
        return true;
    }();
    (void)s_bPipeline;
    GXHostSetRecording(false);
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pools.m_loading);
        FuzzPoolCheck videoCheck(pools.m_video);
        auto* pHeightmap = new (&pools.m_loading) eHeightmap(nullptr);
        bool const bRead = ReadHeightmap(*pHeightmap, kInputPath, &pools.m_loading);
        if (!bRead)
            FuzzCheck(pHeightmap->m_pData == nullptr, "drawing data held after a failed read");
        CheckData(*pHeightmap, pools);
        // Stored handles resolve through a loading factory, which the target
        // does not have: two batches in three take the scene's material.
        if (eHeightmapData* pDrawing = pHeightmap->m_pData)
            for (uint32_t i = 0; i < pDrawing->m_nBatches; ++i)
                pDrawing->m_pBatches[i].m_material =
                    i % 3 == 2 ? cHandleT<eHeightmapMtl>() : cHandleT<eHeightmapMtl>(&scene.m_material);
        pHeightmap->m_pTemplate = &scene.m_pTerrain->Template();
        pHeightmap->Reset(&pools.m_loading, true);
        FuzzCheck(pHeightmap->GetRadius() > 0.0f, "a terrain of no radius");
        CullAndDraw(*pHeightmap, 1);

        auto* pCopy = new (&pools.m_loading) eHeightmap(nullptr);
        pCopy->AssignCopy(pHeightmap);
        FuzzCheck(pCopy->m_pData == pHeightmap->m_pData, "a copy with other drawing data");
        eHeightmap* pKept = pCopy;
        if ((nSize & 1) != 0) {
            delete pHeightmap;
        } else {
            delete pCopy;
            pKept = pHeightmap;
        }
        CullAndDraw(*pKept, 10);

        if (bRead) {
            {
                FuzzDiscWriting writing;
                cFile file;
                if (file.Create(kWrittenPath)) {
                    pKept->Write(file);
                    file.Close(true);
                }
            }
            auto* pBack = new (&pools.m_loading) eHeightmap(nullptr);
            FuzzCheck(ReadHeightmap(*pBack, kWrittenPath, &pools.m_loading), "a written heightmap that fails to read");
            FuzzCheck(SameFrame(pBack->m_localToWorld, pKept->m_localToWorld), "a frame that reads back otherwise");
            FuzzCheck(pBack->m_pData == nullptr, "drawing data read from an empty platform block");
            delete pBack;
            FuzzDisc::Remove(kWrittenPath);
        }
        delete pKept;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
