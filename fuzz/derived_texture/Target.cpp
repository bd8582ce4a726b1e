// A derived texture read from a data file into a pool whose factory holds a
// render target with its pixels and the filters' materials
// (fuzz/derived_texture/FuzzDerivedScene.h), so that its handle records
// resolve there.
//
// Input: the first byte picks the class (filtered, frame-buffer, reflection,
// shadow-volume texture or bump offset map), the rest is its file. What was
// read is applied once to a stage with a camera and the kit recording (a
// filtered texture runs its filters), its rectangle taken, the reference walk
// run; a copy is applied in the next frame; a texture that read is written
// and must read back. Everything is deleted: the pool must be as it was.
#include "fuzz/derived_texture/FuzzDerivedScene.h"

#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eBumpOffsetMap.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eFilteredTexture.h"
#include "render/eFrameBufferTexture.h"
#include "render/eMaterial.h"
#include "render/eReflectionTexture.h"
#include "render/eShadowVolumeTexture.h"

namespace {

constexpr char const* kInputPath = "Textures/fuzz_input.bin";
constexpr unsigned int kWalkMark = 0x0200;

struct Pools {
    cDynamicMemPool m_pool{"Fuzz derived textures", 1u << 20, 0};
    cDynamicMemPool m_video{"Fuzz derived video", 4u << 20, 0};

    Pools()
    {
        m_pool.SetValue(cMemPool::s_videoPoolKey, &m_video);
        // The frame copy, the stencil area and the dynamic display lists.
        FuzzCheck(eVideoPlatform::Preinitialize(), "no video memory");
        FuzzCheck(eDisplayList::Initialize(), "no display lists");
    }
};

Pools& GetPools()
{
    static Pools s_pools;
    return s_pools;
}

eTexture* NewTexture(int nClass, cMemPool& pool)
{
    switch (nClass) {
    case 0: return new (&pool) eFilteredTexture(nullptr);
    case 1: return new (&pool) eFrameBufferTexture(nullptr);
    case 2: return new (&pool) eReflectionTexture(nullptr);
    case 3: return new (&pool) eShadowVolumeTexture(nullptr);
    default: return new (&pool) eBumpOffsetMap(nullptr);
    }
}

void ApplyOnce(eTexture const& texture)
{
    eCamera camera;
    mOCS pose = mOCS::Identity();
    pose.SetHP(20.0f, -30.0f);
    pose.position.Set(1.0f, 2.0f, 10.0f);
    camera.SetCameraToWorld(pose, true);
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    eVideoPlatform::ResetState();
    eVideoPlatform::s_nCurStencilState = 0;
    eMaterial::s_pLastMaterial = nullptr;
    eVideo::SetViewport(nullptr);
    eVideo::SetCamera(camera);
    texture.Apply(0, &camera, nullptr);
    mVec4 uv{};
    texture.GetFullTexCoords(&uv);
    if (eMaterial::s_pLastMaterial)
        eMaterial::s_pLastMaterial->Unapply();
    eMaterial::s_pLastMaterial = nullptr;
    eVideoPlatform::s_nCurStencilState = 0;
    eRenderTarget::Flip();
    GXHostClearRecord();
    GXHostSetRecording(false);
}

void Exercise(eTexture& texture, bool bRead, cMemPool& pool, int nClass)
{
    ApplyOnce(texture);
    // A walk with a mark of its own, as the system's walkers run: the marks
    // end the walk where references form a cycle (a render target names the
    // texture that last drew into it, which can be the target itself).
    int nVisits = 0;
    texture.VisitReferences(
        kWalkMark, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    FuzzCheck(nVisits > 0, "the reference walk does not reach the texture");
    eTexture* pCopy = NewTexture(nClass, pool);
    pCopy->AssignCopy(&texture);
    ApplyOnce(*pCopy);
    delete pCopy;
    if (!bRead)
        return;
    eTexture* pAgain = NewTexture(nClass, pool);
    FuzzCheck(FuzzDisc::ReadBack(texture, *pAgain, &pool), "a written texture does not read back");
    delete pAgain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    Pools& pools = GetPools();
    int const nClass = pData[0] % fuzz_derived_texture::kNumClasses;
    FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
    {
        FuzzPoolCheck check(pools.m_pool);
        FuzzPoolCheck video(pools.m_video);
        fuzz_derived_texture::Scene scene(pools.m_pool);
        eTexture* pTexture = NewTexture(nClass, pools.m_pool);
        bool const bRead = FuzzDisc::Read(kInputPath, *pTexture, &pools.m_pool);
        Exercise(*pTexture, bRead, pools.m_pool, nClass);
        delete pTexture;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
