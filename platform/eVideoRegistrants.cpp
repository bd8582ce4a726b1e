// The three services that start after video, stop before it and act at
// every flip. They are constructed here, in one file, so that their ring
// runs in this order whatever order the files' initialisers run in:
// "eDynamicVertCacheInit", "eRenderTargetInit", "eDisplayListInit".
#include "platform/eDynamicVertCache.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eIVideoRegisterInit.h"
#include "render/eRenderTarget.h"

namespace {

class eDynamicVertCacheVideoRegisterInit : public eIVideoRegisterInit {
public:
    bool Initialize() override { return eDynamicVertCache::Initialize(); }
    void Uninitialize() override { eDynamicVertCache::Uninitialize(); }
    char const* GetName() const override { return "eDynamicVertCacheInit"; }
    void Flip() override { eDynamicVertCache::Flip(); }
};

class eRenderTargetVideoRegisterInit : public eIVideoRegisterInit {
public:
    bool Initialize() override { return true; }
    void Uninitialize() override {}
    char const* GetName() const override { return "eRenderTargetInit"; }
    // The render targets' frame stamp.
    void Flip() override { ++eRenderTarget::s_nMagicNum; }
};

class eDisplayListVideoRegisterInit : public eIVideoRegisterInit {
public:
    bool Initialize() override
    {
        eDisplayList::Initialize();
        return true;
    }
    void Uninitialize() override { eDisplayList::Uninitialize(); }
    char const* GetName() const override { return "eDisplayListInit"; }
    void Flip() override { eDisplayList::Flip(); }
};

// The pools first: each registrant's memory comes from a pool that exists
// before it.
[[maybe_unused]] cMemPool& s_vertCachePool = eDynamicVertCache::GetPool();
eDynamicVertCacheVideoRegisterInit s_eDynamicVertCacheVideoRegisterInit;
eRenderTargetVideoRegisterInit s_eRenderTargetVideoRegisterInit;
[[maybe_unused]] cMemPool& s_displayListPool = eDisplayList::GetPool();
eDisplayListVideoRegisterInit s_eDisplayListVideoRegisterInit;

} // namespace
