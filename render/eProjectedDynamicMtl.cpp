/*
 * Stores, copies and applies a material that draws one coloured texture over surfaces already in
 * the depth buffer. Apply sets the fixed state once, and ApplyDynamic follows with the transform
 * and colour of each draw. Reading accepts an older block without a colour, so it is written out
 * by hand here while writing uses the shared helper.
 */
#include "render/eProjectedDynamicMtl.h"

#include "platform/eVideoPlatform.h"
#include "render/eMaterialBlocks.h"

namespace {
constexpr unsigned int kProjectedDynamicMtlVersion = 2;
// The oldest version read: it has no material colour.
constexpr unsigned int kUncolouredVersion = 1;
} // namespace

C_TYPE_DEFINE(eProjectedDynamicMtl, eGeomMtl, .m_nTypeId = 588);

void eProjectedDynamicMtl::Write(cFile& file) const
{
    eWriteTexturedMaterial<eGeomMtl>(file, kProjectedDynamicMtlVersion, *this, [&](cWriteBlock& block) {
        block.Write(static_cast<unsigned int>(m_color.GetValue()));
    });
}

bool eProjectedDynamicMtl::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kProjectedDynamicMtlVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the geometry part of an unknown version is never parsed.
    bool bRead =
        (nVersion == kUncolouredVersion || nVersion == kProjectedDynamicMtlVersion) && eGeomMtl::Read(file, pPool);
    if (bRead) {
        // Counted after the geometry part, so the comparisons below see only failures among this
        // block's own fields.
        uint32_t const nFailures = file.GetFailureCount();
        m_textures[0] = cHandleT<eTexture>();
        m_textures[0].Read(block, pPool);
        if (nVersion == kProjectedDynamicMtlVersion) {
            unsigned int nColor = 0;
            block.Read(nColor);
            // A failed read of the handle or the colour keeps the previous colour instead of
            // taking the placeholder 0.
            if (file.GetFailureCount() == nFailures)
                m_color = eColor(nColor);
        }
        eSkipMaterialPlatformBlock(file, block, pPool);
        bRead = file.GetFailureCount() == nFailures;
    }
    // Moves to the block's end, so the caller can go on with whatever follows a rejected block.
    if (!bRead)
        block.Skip();
    return bRead;
}

void eProjectedDynamicMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eProjectedDynamicMtl const*>(pSource);
    if (!pOther || pOther == this)
        return;
    AssignGeomMtl(*pOther);
    m_color = pOther->m_color;
}

void eProjectedDynamicMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    // Only pixels whose depth matches the stored one pass, so the geometry must land on exactly
    // the positions of the surface beneath.
    ApplyDepthMode(GX_EQUAL);
    ApplyOneTexture(pCamera, pWorld);
    ApplyCullMode();
    ApplyIdentityTexCoords();
}

void eProjectedDynamicMtl::ApplyDynamic(eCamera const&, mOCS const& frame, float fScale, float fOpacity) const
{
    ApplyUniformLocalToWorld(frame, fScale);
    ApplyMaterialColor(m_color, fOpacity);
}
