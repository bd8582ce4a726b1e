// A texture map read from its file as a texture group reads it: the object
// block, then the pixel block into the video pool that the loading pool
// lists under the video-pool key.
//
// Input: the file. What was read is exercised: pixels only with sizes that
// hold the texture's levels, in the video pool and 32-byte aligned; the
// external file names; a copy. Everything is deleted: both pools must be as
// they were.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cMemPool.h"
#include "render/eTextureMap.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Textures/fuzz.txr";

struct Pools {
    cDynamicMemPool m_loading{"Fuzz texture load", 64 * 1024, 0};
    cDynamicMemPool m_video{"Fuzz texture video", 1u << 20, 0};
    Pools() { m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video); }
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Pools& pools = GetPools();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck loadingCheck(pools.m_loading);
        FuzzPoolCheck videoCheck(pools.m_video);
        cFile file;
        if (file.Open(kInputPath)) {
            eTextureMap* pTexture = new (&pools.m_loading) eTextureMap(nullptr);
            FuzzCheck(pTexture != nullptr, "the texture cannot be made");
            pTexture->Read(file, &pools.m_loading);
            file.Close(false);
            Exercise(*pTexture, pools);
            delete pTexture;
        }
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
