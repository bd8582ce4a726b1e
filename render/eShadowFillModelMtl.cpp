/*
 * Blends a mesh over the frame without regard to scene depth. Apply sets the state that is the
 * same for all draws with the material, and ApplyDynamic adds the per-draw part through the model
 * materials' shared routine.
 */
#include "render/eShadowFillModelMtl.h"

#include "platform/eVideoPlatform.h"
#include "render/eMaterialBlocks.h"

namespace {
constexpr unsigned int kShadowFillVersion = 1;
} // namespace

C_TYPE_DEFINE(eShadowFillModelMtl, eModelMtl, .m_nTypeId = 298);

void eShadowFillModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kShadowFillVersion, [&](cWriteBlock&) { eModelMtl::Write(file); });
}

bool eShadowFillModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadMaterialBlock(
        file, pPool, kShadowFillVersion, [&] { return eModelMtl::Read(file, pPool); },
        [](cReadBlock&) { return true; });
}

void eShadowFillModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eShadowFillModelMtl const*>(pSource);
    if (pOther && pOther != this)
        AssignModelMtl(*pOther);
}

void eShadowFillModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    // These values are fixed, so no stored setting of the material changes them: pixels the mesh
    // covers are blended whatever depth they hold, and the depth buffer stays as it was for later
    // draws.
    eVideoPlatform::SetZMode(false, false, GX_ALWAYS);
    eVideoPlatform::SetTextures(nullptr, nullptr, pCamera, pWorld);
    ApplyCullMode();
}

void eShadowFillModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                       eColor lightColor) const
{
    ApplyCommonDynamic(info, frame, fPosScale, nFlags, lightColor);
}
