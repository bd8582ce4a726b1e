#include "render/eSilhouetteModelMtl.h"

#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "platform/eVideoPlatform.h"
#include "render/eMaterialBlocks.h"

#include <algorithm>
#include <optional>

namespace {
constexpr unsigned int kSilhouetteVersion = 2;
// The version the loaded files give their platform block.
constexpr unsigned int kPlatformVersion = 0;

// Steps over the platform block, when the class block has bytes left, as
// every material does, and adds the inflate bit when the block's version is
// not 0.
void ReadPlatformBlock(cFile& file, cReadBlock const& block, cMemPool* pPool, uint8_t& rnBinMask)
{
    unsigned int const nPlatformStart = (file.GetCurrentPos() + 3) & ~3u;
    if (nPlatformStart >= block.GetEndOffset())
        return;
    std::optional<cMemBlockSuspend> suspend;
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    uint32_t const nFailures = file.GetFailureCount();
    cReadBlock platform(file, kPlatformVersion, true);
    if (file.GetFailureCount() == nFailures && platform.GetVersion() != kPlatformVersion)
        rnBinMask |= eSilhouetteModelMtl::s_nInflateBit;
    platform.Skip();
}
} // namespace

C_TYPE_DEFINE(eSilhouetteModelMtl, eModelMtl, .m_nTypeId = 128);

void eSilhouetteModelMtl::Write(cFile& file) const
{
    eWriteTexturedMaterial<eModelMtl>(file, kSilhouetteVersion, *this, [&](cWriteBlock& block) {
        block.Write(m_fNearWidth);
        block.Write(m_fNearDistance);
        block.Write(m_fFarWidth);
        block.Write(m_fFarDistance);
    });
}

bool eSilhouetteModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSilhouetteVersion, [&](cReadBlock& block) {
        if (!eModelMtl::Read(file, pPool))
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        m_textures[0] = cHandleT<eTexture>();
        m_textures[0].Read(block, pPool);
        float values[4] = {};
        for (float& f : values)
            block.Read(f);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_fNearWidth = values[0];
        m_fNearDistance = values[1];
        m_fFarWidth = values[2];
        m_fFarDistance = values[3];
        ReadPlatformBlock(file, block, pPool, m_nBinMask);
        return file.GetFailureCount() == nFailures;
    });
}

void eSilhouetteModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eSilhouetteModelMtl const*>(pSource);
    if (!pOther || pOther == this)
        return;
    AssignModelMtl(*pOther);
    m_fNearDistance = pOther->m_fNearDistance;
    m_fNearWidth = pOther->m_fNearWidth;
    m_fFarDistance = pOther->m_fFarDistance;
    m_fFarWidth = pOther->m_fFarWidth;
}

void eSilhouetteModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    ApplyIdentityTexCoords();
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    ApplyDepthMode(GX_LEQUAL);
    ApplyOneTexture(pCamera, pWorld);
    eVideoPlatform::SetCullMode(GX_CULL_BACK, false);
}

void eSilhouetteModelMtl::Unapply() const { eVideoPlatform::SetCullMode(GX_CULL_NONE, false); }

void eSilhouetteModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                       eColor lightColor) const
{
    ApplyCommonDynamic(info, frame, fPosScale, nFlags, lightColor);
}

float eSilhouetteModelMtl::GetOutlineWidth(float fDistance) const
{
    float t = 0.0f;
    if (m_fFarDistance == m_fNearDistance)
        t = fDistance <= m_fNearDistance ? 1.0f : 0.0f;
    else
        t = std::clamp((m_fFarDistance - fDistance) / (m_fFarDistance - m_fNearDistance), 0.0f, 1.0f);
    return m_fFarWidth + t * (m_fNearWidth - m_fFarWidth);
}
