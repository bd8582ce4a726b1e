/*
 * Stores the terrain materials and sets the video state for drawing with them. A common base holds
 * the colour, and three concrete kinds draw with one texture, with no texture under a spot light,
 * or with two projected textures. Their file work runs through WriteConcrete and ReadConcrete and
 * differs only in version and texture count. Apply sets the state of the material and ApplyDynamic
 * that of one draw; the standard and projected kinds share ApplyCommonDynamic, while the
 * dynamic-light kind has its own and turns lighting off in Unapply.
 */
#include "render/eHeightmapMtl.h"

#include "core/cSaturate.h"
#include "math/mMatrix4.h"
#include "math/mOCS.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eMaterialBlocks.h"

#include <algorithm>

namespace {
constexpr unsigned int kStandardVersion = 2;
constexpr unsigned int kDynamicLightVersion = 1;
constexpr unsigned int kProjectedVersion = 1;

// One ambient channel as the pipeline takes it: at most 1, then the low 8
// bits of trunc(255 x channel). There is no lower clamp: the data relies on
// the channel as the camera gives it.
uint8_t AmbientChannel(float fChannel) { return static_cast<uint8_t>(cFloatToInt(255.0f * std::min(fChannel, 1.0f))); }

// Each channel is converted separately and alpha is fixed at 0. An ambient of (0.5, 1.5, 0) gives
// 127, 255 and 0, as 1.5 is first cut to 1.
eColor AmbientColor(mVec3 const& ambient)
{
    return eColor::FromRGBA(AmbientChannel(ambient.x), AmbientChannel(ambient.y), AmbientChannel(ambient.z), 0);
}
} // namespace

C_TYPE_DEFINE(eHeightmapMtl, eGeomMtl, .m_nTypeId = 81);
C_TYPE_DEFINE(eStandardHeightmapMtl, eHeightmapMtl, .m_nTypeId = 82);
C_TYPE_DEFINE(eDynamicLightHeightmapMtl, eHeightmapMtl, .m_nTypeId = 9);
C_TYPE_DEFINE(eProjectedHeightmapMtl, eHeightmapMtl, .m_nTypeId = 95);

// ---------------------------------------------------------------------------
// The base: block, copy and the shared per-draw routine

void eHeightmapMtl::Write(cFile& file) const { eWriteColouredGeomMtl(file, *this, m_color); }

bool eHeightmapMtl::Read(cFile& file, cMemPool* pPool) { return eReadColouredGeomMtl(file, pPool, *this, m_color); }

void eHeightmapMtl::WriteConcrete(cFile& file, unsigned int nVersion, int nTextures) const
{
    eWriteNestedBlock(file, nVersion, [&](cWriteBlock& block) {
        // The class name in the call is essential: a plain Write would dispatch to the concrete
        // class, which calls WriteConcrete again without end.
        eHeightmapMtl::Write(file);
        eWriteTextureHandles(block, *this, nTextures);
    });
}

bool eHeightmapMtl::ReadConcrete(cFile& file, cMemPool* pPool, unsigned int nVersion, int nTextures)
{
    // The first function reads the base block, again by its qualified name to avoid recursion, and
    // the second reads the texture handles behind it. The second returns true in every case, so it
    // does not itself report a failure.
    return eReadMaterialBlock(
        file, pPool, nVersion, [&] { return eHeightmapMtl::Read(file, pPool); },
        [&](cReadBlock& block) {
            eReadTextureHandles(block, pPool, *this, nTextures);
            return true;
        });
}

void eHeightmapMtl::AssignHeightmapMtl(eHeightmapMtl const& source)
{
    AssignGeomMtl(source);
    m_color = source.m_color;
}

void eHeightmapMtl::ApplyCommonDynamic(eCamera const& camera, mOCS const& frame, float fPosScale, float fOpacity,
                                       mVec3 const&, float, int, unsigned int nFlags) const
{
    // The reference falls with the material alpha set at the end: 63 at full opacity, 31 at half
    // (31.5 truncated). A fixed 63 would cut away more and more of a surface as it fades.
    if (m_nModeFlags & MODE_ALPHA_TEST)
        eVideoPlatform::SetAlphaRef(true, static_cast<uint8_t>(cFloatToUInt(63.0f * fOpacity)));
    else
        eVideoPlatform::SetAlphaRef(false, 0);

    // Without the flag the transform loaded earlier stays in force, so a caller may leave it out
    // only while frame and scale are unchanged.
    if (nFlags & DRAW_LOAD_FRAME)
        ApplyUniformLocalToWorld(frame, fPosScale);

    // Terrain ambient starts from the camera's addition alone: unlike the
    // model materials there is no base ambient.
    mVec3 const ambient = camera.m_ambientAdd;
    if (nFlags & DRAW_LIT) {
        // The lit branch adds 0.6 times an extra colour, but nothing in this
        // system gives that colour (and nothing sets the flag): the term is
        // zero and the colour vector argument stays unread.
        eVideoPlatform::EnableLighting(true);
        eVideoPlatform::SetAmbientColorDL(AmbientColor(ambient));
    } else {
        // The ambient call goes with the lighting state: VC with lighting off, as in ApplyUnlit,
        // and DL with lighting on.
        eVideoPlatform::EnableLighting(false);
        eVideoPlatform::SetAmbientColorVC(AmbientColor(ambient));
    }

    ApplyMaterialColor(m_color, fOpacity);
}

// ---------------------------------------------------------------------------
// eStandardHeightmapMtl

void eStandardHeightmapMtl::Write(cFile& file) const { WriteConcrete(file, kStandardVersion, 1); }

bool eStandardHeightmapMtl::Read(cFile& file, cMemPool* pPool)
{
    return ReadConcrete(file, pPool, kStandardVersion, 1);
}

void eStandardHeightmapMtl::AssignCopy(cBase const* pSource)
{
    // A source of another terrain kind is ignored. The concrete kinds add no fields, so the base's
    // copy is complete.
    if (auto const* p = dcast<eStandardHeightmapMtl const*>(pSource))
        AssignHeightmapMtl(*p);
}

void eStandardHeightmapMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    // This is only part of the state: lighting, the alpha test, the ambient and the material
    // colour come from ApplyDynamic and must be set before drawing.
    ApplyIdentityTexCoords();
    ApplyOneTexturePass(pCamera, pWorld);
}

void eStandardHeightmapMtl::ApplyDynamic(eCamera const& camera, eWorld const*, mOCS const& frame, float fPosScale,
                                         float fOpacity, mVec3 const& colorVector, float fValue, int nValue,
                                         eTexture const*, unsigned int nFlags) const
{
    ApplyCommonDynamic(camera, frame, fPosScale, fOpacity, colorVector, fValue, nValue, nFlags);
}

// ---------------------------------------------------------------------------
// eDynamicLightHeightmapMtl

eDynamicLightHeightmapMtl::eDynamicLightHeightmapMtl(cBase* pOwner) : eHeightmapMtl(pOwner)
{
    // Additive blending lays the light over what the frame already holds, and the pass leaves the
    // depth buffer as it is. These are starting values; Read replaces the mode flags with the
    // stored ones.
    m_nBlendMode = BLEND_ADDITIVE;
    m_nModeFlags = MODE_NO_DEPTH_WRITE;
}

void eDynamicLightHeightmapMtl::Write(cFile& file) const { WriteConcrete(file, kDynamicLightVersion, 0); }

bool eDynamicLightHeightmapMtl::Read(cFile& file, cMemPool* pPool)
{
    // The count of 0 must match Write. No handles are stored because Apply binds no texture.
    return ReadConcrete(file, pPool, kDynamicLightVersion, 0);
}

void eDynamicLightHeightmapMtl::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<eDynamicLightHeightmapMtl const*>(pSource))
        AssignHeightmapMtl(*p);
}

void eDynamicLightHeightmapMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    // GX_LEQUAL lets terrain drawn a second time at the same depth pass the test; a strict
    // less-than would reject it.
    ApplyDepthMode(GX_LEQUAL);
    ApplyIdentityTexCoords();
    ApplySpotLitUntextured(pCamera, pWorld);
}

// Apply leaves lighting on with a channel set behind the platform's cache. Without this call that
// spot set-up could carry over into the next material.
void eDynamicLightHeightmapMtl::Unapply() const { eVideoPlatform::EnableLighting(false); }

void eDynamicLightHeightmapMtl::ApplyDynamic(eCamera const&, eWorld const*, mOCS const& frame, float fPosScale,
                                             float fOpacity, mVec3 const&, float, int, eTexture const*,
                                             unsigned int nFlags) const
{
    if (nFlags & DRAW_LOAD_FRAME)
        ApplyUniformLocalToWorld(frame, fPosScale);
    ApplyMaterialColor(m_color, fOpacity);
    // This is opaque black, so only the spot adds colour. The camera's ambient addition is left
    // out: with additive blending it would brighten the terrain outside the spot as well.
    eVideoPlatform::SetAmbientColorDL(eColor(0xFF000000));
}

// ---------------------------------------------------------------------------
// eProjectedHeightmapMtl

void eProjectedHeightmapMtl::Write(cFile& file) const { WriteConcrete(file, kProjectedVersion, 2); }

bool eProjectedHeightmapMtl::Read(cFile& file, cMemPool* pPool)
{
    // The two handles fill the slots that ApplyProjectedPass binds: texture 0 goes with the
    // projection matrix and texture 1 with the clip matrix.
    return ReadConcrete(file, pPool, kProjectedVersion, 2);
}

void eProjectedHeightmapMtl::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<eProjectedHeightmapMtl const*>(pSource))
        AssignHeightmapMtl(*p);
}

void eProjectedHeightmapMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    ApplyProjectedPass(GX_LEQUAL, pCamera, pWorld);
}

void eProjectedHeightmapMtl::ApplyDynamic(eCamera const& camera, eWorld const*, mOCS const& frame, float fPosScale,
                                          float fOpacity, mVec3 const& colorVector, float fValue, int nValue,
                                          eTexture const*, unsigned int nFlags) const
{
    // The terrain's vertices go through the frame first, then the camera's
    // projection.
    LoadProjectedTextureMatrices(frame, fPosScale);
    // DRAW_LOAD_FRAME governs only the transform loaded in here. The texture matrices above are
    // rebuilt on each call, so frame and fPosScale must be valid even when the flag is absent.
    ApplyCommonDynamic(camera, frame, fPosScale, fOpacity, colorVector, fValue, nValue, nFlags);
}
