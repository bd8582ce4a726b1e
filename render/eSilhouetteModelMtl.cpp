/*
 * Draws a mesh with one texture and one-sided culling, and works out an outline width that changes
 * linearly with distance. Read takes the texture and the four width and distance values after the
 * base block, and may set the bin bit for the inflated mesh; GetOutlineWidth turns the four values
 * into a width.
 */
#include "render/eSilhouetteModelMtl.h"

#include "platform/eVideoPlatform.h"
#include "render/eMaterialBlocks.h"

#include <algorithm>
#include <optional>

namespace {
constexpr unsigned int kSilhouetteVersion = 2;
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
        // Read into locals first, so a damaged block leaves the four members as they were. The
        // order, width before distance and near before far, must match Write.
        float values[4] = {};
        for (float& f : values)
            block.Read(f);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_fNearWidth = values[0];
        m_fNearDistance = values[1];
        m_fFarWidth = values[2];
        m_fFarDistance = values[3];
        // A platform block of a version other than 0 asks for the inflated
        // mesh; a version-0 block, or none, leaves the mask alone.
        if (std::optional<unsigned int> const nPlatform = eSkipMaterialPlatformBlock(file, block, pPool);
            nPlatform && *nPlatform != 0)
            m_nBinMask |= s_nInflateBit;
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
    // The same setting with which a shadow volume draws its back faces. Unapply has to follow, or
    // the culling would carry over to later draws that set none.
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
    // Equal distances would divide by zero below, so the width becomes a step: the near width up
    // to and including that distance, the far width beyond it.
    if (m_fFarDistance == m_fNearDistance)
        t = fDistance <= m_fNearDistance ? 1.0f : 0.0f;
    else
        t = std::clamp((m_fFarDistance - fDistance) / (m_fFarDistance - m_fNearDistance), 0.0f, 1.0f);
    // t is 1 at the near distance and 0 at the far one. With width 4 at distance 10 and width 2 at
    // distance 30, distance 15 gives t = 15 / 20 = 0.75 and a width of 2 + 0.75 * 2 = 3.5; the
    // clamp holds the width at 4 below 10 and at 2 above 30.
    return m_fFarWidth + t * (m_fNearWidth - m_fFarWidth);
}
