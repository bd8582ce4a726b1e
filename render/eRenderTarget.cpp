#include "render/eRenderTarget.h"

#include "math/mVec3.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kRenderTargetVersion = 3;
constexpr unsigned int kPlatformBlockVersion = 1;
} // namespace

C_TYPE_DEFINE(eRenderTarget, eTexture, .m_nTypeId = 13);

constinit uint32_t eRenderTarget::s_nMagicNum = 1;

eRenderTarget::eRenderTarget(cBase* pOwner) : eTexture(pOwner) {}

eRenderTarget::~eRenderTarget() = default;

void eRenderTarget::Write(cFile& file) const
{
    eWriteNestedBlock(file, kRenderTargetVersion, [&](cWriteBlock& block) {
        eTexture::Write(file);
        block.Write(m_bExtraFlag);
        block.Write(m_bStencilTarget);
        block.Write(m_bCameraTarget);
    });
    eWriteNestedBlock(file, kPlatformBlockVersion, [](cWriteBlock&) {});
}

bool eRenderTarget::Read(cFile& file, cMemPool* pPool)
{
    {
        cReadBlock block(file, kRenderTargetVersion, true);
        unsigned int const nVersion = block.GetVersion();
        if (nVersion < 1 || nVersion > kRenderTargetVersion || !eTexture::Read(file, pPool)) {
            block.Skip();
            return false;
        }
        block.Read(m_bExtraFlag);
        if (nVersion >= 2)
            block.Read(m_bStencilTarget);
        if (nVersion >= 3)
            block.Read(m_bCameraTarget);
    }
    PlatformRead(file, pPool);
    return true;
}

void eRenderTarget::PlatformRead(cFile& file, cMemPool*)
{
    cReadBlock block(file, kPlatformBlockVersion, true);
    block.Skip();
}

void eRenderTarget::AssignCopy(cBase const* pSource)
{
    auto const* pTarget = dcast<eRenderTarget const*>(pSource);
    if (!pTarget)
        return;
    eTexture::AssignCopy(pTarget);
    m_bExtraFlag = pTarget->m_bExtraFlag;
    m_bStencilTarget = pTarget->m_bStencilTarget;
    m_bCameraTarget = pTarget->m_bCameraTarget;
    m_nSelectStamp = pTarget->m_nSelectStamp;
    m_nSelectHandle = pTarget->m_nSelectHandle;
}

void eRenderTarget::Apply(int, eCamera const*, eWorld const*) const
{
    // A target draws its pixels only once its platform block has given it
    // some.
    if (!m_pData)
        return;
}

void eRenderTarget::GetFullTexCoords(mVec4* pCoords) const { eTexture::GetFullTexCoords(pCoords); }

void eRenderTarget::Select(cHandleT<eTexture> requester, bool, bool, unsigned int, eViewport const*)
{
    if (!m_pData)
        return;
    m_bSelected = true;
    m_nSelectHandle = requester.m_nHandle;
    m_nSelectStamp = s_nMagicNum;
}

void eRenderTarget::Unselect()
{
    if (!m_pData)
        return;
    m_bSelected = false;
}

void eRenderTarget::Flip() { ++s_nMagicNum; }
