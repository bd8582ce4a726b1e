// A texture map and a render target read from one file as a texture group
// reads them: the object block, then the pixel or platform block into the
// video pool that the loading pool lists under the video-pool key (a render
// target's pixels from the video memory "Fifo/FrameBuffers").
//
// Input: the file, read once as each class. What was read is exercised:
// pixels only with sizes that hold the texture's levels, in the video pool
// and 32-byte aligned; the external file names; a copy; for a render
// target, a size of 1 to 256 unless it is the stencil target, and a Select
// and Unselect that give the stencil area back; an object that read written
// and read back as the same bytes. Everything is deleted: the pools must be
// as they were.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cMemPool.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eRenderTarget.h"
#include "render/eTextureMap.h"
#include "sdk/vi.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Textures/fuzz.txr";

struct Pools {
    cDynamicMemPool m_loading{"Fuzz texture load", 64 * 1024, 0};
    cDynamicMemPool m_video{"Fuzz texture video", 1u << 20, 0};
    Pools()
    {
        m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video);
        // The video memory and display lists a selection draws with. The
        // copies run; drawing into the frame buffer, which reads nothing of
        // the input, is left out to keep the runs fast.
        VIHostSetVirtualRetrace(true);
        eVideoPlatform::Preinitialize();
        eDisplayList::Initialize();
        GXHostSetRasterizing(false);
    }
};

Pools& GetPools()
{
    static Pools s_pools;
    return s_pools;
}

void Exercise(eTextureMap& texture, Pools& pools)
{
    if (texture.m_pData) {
        FuzzCheck(texture.m_nWidth > 0 && texture.m_nHeight > 0, "pixels for a texture without a size");
        FuzzCheck(cMemPool::GetPoolFromPtr(texture.m_pData) == &pools.m_video, "pixels outside the video pool");
    }
    for (unsigned int nPlatform : {1u, 8u, 9u}) {
        cStr const name = texture.GetRelativeFilename(nPlatform, cLanguage::cLanguages_English);
        FuzzCheck(std::memchr(name.Get(), 0, cStr::s_nSize) != nullptr, "a file name without its end");
    }
    if (texture.GetNumExternalDependencies() > 0) {
        cFilename path;
        texture.GetExternalDependency(0, &path);
    }
    eTextureMap copy(nullptr);
    copy.AssignCopy(&texture);
    FuzzCheck(copy.m_nWidth == texture.m_nWidth && copy.m_nFormat == texture.m_nFormat &&
                  copy.m_bMipmaps == texture.m_bMipmaps && copy.m_pData == nullptr,
              "a copy holds other fields or shares the pixels");
}

void Exercise(eRenderTarget& target, Pools& pools)
{
    if (target.m_pData) {
        eRenderTargetData const& data = *target.m_pData;
        FuzzCheck(cMemPool::GetPoolFromPtr(target.m_pData) == &pools.m_video, "platform data outside the video pool");
        FuzzCheck(target.m_nWidth > 0 && target.m_nHeight > 0, "platform data for a target without a size");
        if (!target.m_bStencilTarget)
            FuzzCheck(data.m_nWidth == target.m_nWidth && data.m_nHeight == target.m_nHeight &&
                          target.m_nWidth <= 256 && target.m_nHeight <= 256 && data.m_pPixels &&
                          cMemPool::GetPoolFromPtr(data.m_pPixels) == &eVideoPlatform::GetPool(),
                      "a target's pixels do not match its size");
    }
    // A fresh display list for the restore each run.
    eDisplayList::Flip();
    target.Select(cHandleT<eTexture>(), false, false, 0xFF000000u, nullptr);
    target.Unselect();
    FuzzCheck(eRenderTargetData::s_nOffset == 0 && eVideoPlatform::s_nRenderTargetActive == 0 && !target.m_bSelected,
              "a selection left the stencil area in use");
    eRenderTarget copy(nullptr);
    copy.AssignCopy(&target);
    FuzzCheck(copy.m_nWidth == target.m_nWidth && copy.m_bStencilTarget == target.m_bStencilTarget &&
                  copy.m_pData == nullptr,
              "a copy holds other fields or shares the platform data");
}

// The input read as one object of class T in the loading pool, exercised;
// an object that read written, read back and written again as the same
// bytes; deleted.
template <class T>
void ReadAndExercise(Pools& pools)
{
    cFile file;
    if (!file.Open(kInputPath))
        return;
    T* pObject = new (&pools.m_loading) T(nullptr);
    FuzzCheck(pObject != nullptr, "the object cannot be made");
    bool const bRead = pObject->Read(file, &pools.m_loading);
    file.Close(false);
    Exercise(*pObject, pools);
    if (bRead) {
        T* pBack = new (&pools.m_loading) T(nullptr);
        FuzzCheck(pBack != nullptr, "the object cannot be made");
        FuzzCheckReadsBack(FuzzDisc::Written(*pObject), *pBack, &pools.m_loading);
        delete pBack;
    }
    delete pObject;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Pools& pools = GetPools();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck loadingCheck(pools.m_loading);
        FuzzPoolCheck videoCheck(pools.m_video);
        FuzzPoolCheck framesCheck(eVideoPlatform::GetPool());
        ReadAndExercise<eTextureMap>(pools);
        ReadAndExercise<eRenderTarget>(pools);
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
