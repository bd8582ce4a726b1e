/*
 * Draws shadow volume faces into the emulated stencil, and stores, loads and copies the two
 * materials that do so. Apply requests the stencil and sets the fixed state, ApplyDynamic adds the
 * transform and colour of one draw, and Unapply ends the request and lifts the culling, so the
 * calls belong in that order. Both classes share this drawing code and AssignShadowVolume; the
 * extruded one adds an outer file block.
 */
#include "render/eShadowVolumeModelMtl.h"

#include "math/mOCS.h"
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "render/eMaterialBlocks.h"
#include "world/eGeom.h"

namespace {
constexpr unsigned int kShadowVolumeVersion = 2;
constexpr unsigned int kExtrudedVersion = 1;
} // namespace

C_TYPE_DEFINE(eShadowVolumeModelMtl, eModelMtl, .m_nTypeId = 531);
C_TYPE_DEFINE(eExtrudedShadowVolumeModelMtl, eShadowVolumeModelMtl, .m_nTypeId = 92);

eShadowVolumeModelMtl::eShadowVolumeModelMtl(cBase* pOwner) : eModelMtl(pOwner)
{
    // The layer agrees with m_bEarlyLayer's default of true. The bin bit is not set here; Read
    // adds it.
    m_nModeFlags = s_nModeFlags;
    m_nDrawLayer = s_nEarlyLayer;
}

void eShadowVolumeModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kShadowVolumeVersion, [&](cWriteBlock& block) {
        eModelMtl::Write(file);
        block.Write(m_bFrontFaces);
        block.Write(m_bEarlyLayer);
    });
}

bool eShadowVolumeModelMtl::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadMaterialBlock(
        file, pPool, kShadowVolumeVersion, [&] { return eModelMtl::Read(file, pPool); },
        [&](cReadBlock& block) {
            // Both flags go through locals, so the members change only after both reads have been
            // made.
            bool bFrontFaces = true, bEarlyLayer = true;
            block.Read(bFrontFaces);
            block.Read(bEarlyLayer);
            m_bFrontFaces = bFrontFaces;
            m_bEarlyLayer = bEarlyLayer;
            return true;
        });
    if (!bRead)
        return false;
    // What the geometry material's block stored is never used.
    m_nModeFlags = s_nModeFlags;
    // Added to the stored bits rather than replacing them: a stored mask of 0x08 becomes 0x48. The
    // line must follow the base read, which would otherwise overwrite it.
    m_nBinMask |= s_nBinBit;
    m_nDrawLayer = m_bEarlyLayer ? s_nEarlyLayer : s_nLateLayer;
    return true;
}

void eShadowVolumeModelMtl::AssignShadowVolume(eShadowVolumeModelMtl const& source)
{
    AssignModelMtl(source);
    m_bFrontFaces = source.m_bFrontFaces;
    m_bEarlyLayer = source.m_bEarlyLayer;
}

void eShadowVolumeModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eShadowVolumeModelMtl const*>(pSource);
    if (pOther && pOther != this)
        AssignShadowVolume(*pOther);
}

void eShadowVolumeModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::EnableStencil(true);
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    // Without depth writes, overlapping volume faces are all tested against the scene's depth and
    // never against one another, so the order in which they are drawn does not decide which of
    // them count.
    eVideoPlatform::SetZMode(false, true, GX_GREATER);
    eVideoPlatform::SetCullMode(m_bFrontFaces ? GX_CULL_FRONT : GX_CULL_BACK, false);
    eVideoPlatform::SetTextures(nullptr, nullptr, pCamera, pWorld);
    eVideoPlatform::EnableLighting(false);
    eVideoPlatform::SetAmbientColorVC(eColor(eColor::s_nWhite));
}

void eShadowVolumeModelMtl::Unapply() const
{
    eVideoPlatform::EnableStencil(false);
    eVideoPlatform::SetCullMode(GX_CULL_NONE, false);
}

void eShadowVolumeModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                         eColor) const
{
    if (nFlags & DRAW_LOAD_TRANSFORM)
        eVideoPlatform::SetLocalToWorld(frame, PerAxisScale(info.m_pGeom, fPosScale));
    ApplyMaterialColor(m_color, info.m_fOpacity);
}

void eExtrudedShadowVolumeModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kExtrudedVersion, [&](cWriteBlock&) { eShadowVolumeModelMtl::Write(file); });
}

bool eExtrudedShadowVolumeModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kExtrudedVersion,
                            [&](cReadBlock&) { return eShadowVolumeModelMtl::Read(file, pPool); });
}

void eExtrudedShadowVolumeModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eExtrudedShadowVolumeModelMtl const*>(pSource);
    // The cast makes copying one-sided: a plain shadow volume material is refused here, while the
    // parent's AssignCopy accepts an extruded one.
    if (pOther && pOther != this)
        AssignShadowVolume(*pOther);
}
