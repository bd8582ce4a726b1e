/*
 * Stores, copies and applies the two materials that combine a screen-projected texture with one
 * animated by a generator. The common base does the drawing and handles the common fields; the
 * concrete classes add their own fields and the file block around them. Apply routes the
 * coordinates and stores the camera's texture projection in the video layer, and ApplyDynamic
 * reads that projection back for each model, so Apply must run first.
 */
#include "render/eReflectionModelMtl.h"

#include "core/cReferenceWalk.h"
#include "math/mMatrix4.h"
#include "math/mOCS.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eMaterialBlocks.h"

namespace {
constexpr unsigned int kReflectionVersion = 2;
// Separate from the reflection version because the two layouts differ after the shared fields: a
// change to WriteShared affects both numbers.
constexpr unsigned int kRefractionVersion = 3;

} // namespace

C_TYPE_DEFINE(eReflectionModelMtl, eModelMtl, .m_nTypeId = 287);
C_TYPE_DEFINE(eRefractionModelMtl, eModelMtl, .m_nTypeId = 314);

// ---------------------------------------------------------------------------
// The shared part

void eScreenTextureModelMtl::WriteShared(cFile& file, cWriteBlock& block) const
{
    m_textures[0].Write(block);
    m_textures[1].Write(block);
    // The generator writes a block of its own inside the open one, which is why it takes the file
    // and not the block.
    m_texCoordGen.Write(file);
    block.Write(static_cast<int>(m_nProjectionMode));
    block.Write(static_cast<int>(m_nLayerBlend));
}

// Reads in the order WriteShared writes. A failing generator returns early, with the two handles
// already replaced but the projection mode and layer blend still at their old values.
bool eScreenTextureModelMtl::ReadShared(cFile& file, cReadBlock& block, cMemPool* pPool)
{
    for (int i = 0; i < 2; ++i) {
        m_textures[i] = cHandleT<eTexture>();
        m_textures[i].Read(block, pPool);
    }
    if (!m_texCoordGen.Read(file, pPool))
        return false;
    int nMode = 0, nLayerBlend = 0;
    block.Read(nMode);
    block.Read(nLayerBlend);
    m_nProjectionMode = nMode;
    m_nLayerBlend = nLayerBlend;
    return true;
}

void eScreenTextureModelMtl::AssignShared(eScreenTextureModelMtl const& source)
{
    AssignModelMtl(source);
    m_nProjectionMode = source.m_nProjectionMode;
    m_nLayerBlend = source.m_nLayerBlend;
    // The generator is a member by value, so its contents are assigned in place and it stays owned
    // by this material.
    m_texCoordGen.AssignCopy(&source.m_texCoordGen);
    m_secondColor = source.m_secondColor;
}

void eScreenTextureModelMtl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                             void* pData, unsigned int nFlags)
{
    eGeomMtl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // Passes the address of the embedded generator, with this material as the referring object.
    cVisitReference(nMask, this, &m_texCoordGen, pVisitor, pData, nFlags);
}

void eScreenTextureModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    // The projected coordinate takes object-space positions through
    // GX_TEXMTX0, which ApplyDynamic loads per record; the other reads the
    // mesh's coordinates through the generator's matrix.
    int const nProjected = m_nProjectionMode == 0 ? 0 : 1;
    // The matrix slot follows the role, not the coordinate number. Mode 0 gives coordinate 0 the
    // positions through GX_TEXMTX0 and coordinate 1 the mesh's coordinates through GX_TEXMTX1; the
    // default mode 1 swaps the coordinates but keeps the slots, so ApplyDynamic can load
    // GX_TEXMTX0 without looking at the mode.
    for (int nCoord = 0; nCoord < 2; ++nCoord) {
        // The projected route needs a 3x4 matrix because it yields a third component to divide by,
        // as perspective requires; the generated route needs only s and t.
        if (nCoord == nProjected)
            eVideoPlatform::SetTextureMatrixType(nCoord, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0);
        else
            eVideoPlatform::SetTextureMatrixType(nCoord, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1);
    }
    mMatrix4 generated;
    // Evaluated at the engine time on each Apply, so all models drawn after one Apply share the
    // same animation step.
    m_texCoordGen.GetTextureMatrix(eVideo::s_engineTime, &generated);
    eVideoPlatform::SetTextureMatrix(1, generated, GX_TEXMTX1, GX_MTX2x4);

    if (pCamera) {
        mMatrix4 texture, projection;
        // The camera's pose is passed for both frames, so the texture is projected from the very
        // view that is being drawn. Only the texture matrix is kept; the second result is not
        // used.
        eCamera::MakeTextureProjectionMatrix(&texture, &projection, pCamera->m_cameraToWorld, pCamera->m_cameraToWorld,
                                             pCamera->m_localFrustum, pCamera->IsOrtho());
        eVideoPlatform::SetTextureProjectionMatrix(texture);
    }

    // Not the two-pass material's table: 3 is additive here.
    static constexpr LayerBlend s_layerBlends[] = {
        {BLEND_ALPHA, eVideoPlatform::SECOND_PASS_ADD},
        {BLEND_ALPHA, eVideoPlatform::SECOND_PASS_DECAL},
        {BLEND_ALPHA, eVideoPlatform::SECOND_PASS_SUBTRACT},
        {BLEND_ADDITIVE, eVideoPlatform::SECOND_PASS_ADD},
    };
    // The table index is the stored layer blend: 2, for example, selects alpha blending with a
    // subtractive second pass.
    ApplyLayerPass(s_layerBlends, m_nLayerBlend, m_secondColor, pCamera, pWorld);
}

void eScreenTextureModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale,
                                          unsigned int nFlags, eColor lightColor) const
{
    mMatrix4 rows, scaled;
    rows.SetFrame(frame);
    // The scale brings stored positions to model size before the projection: with fPosScale 0.5, a
    // stored x of 4 counts as 2 along the frame's x axis.
    scaled.Scale(rows, fPosScale, fPosScale, fPosScale);
    mMatrix4 texture;
    // The order matters: the scaled model frame comes first and the projection second, so one
    // matrix takes a stored position all the way to the texture.
    texture.Xform(scaled, eVideoPlatform::GetTextureProjectionMatrix());
    eVideoPlatform::SetTextureMatrix(0, texture, GX_TEXMTX0, GX_MTX3x4);
    ApplyCommonDynamic(info, frame, fPosScale, nFlags, lightColor);
}

// ---------------------------------------------------------------------------
// eReflectionModelMtl

void eReflectionModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kReflectionVersion, [&](cWriteBlock& block) {
        eModelMtl::Write(file);
        WriteShared(file, block);
        // The colour follows the shared fields directly here, whereas the refraction block puts
        // its factor in between.
        block.Write(static_cast<unsigned int>(m_secondColor.GetValue()));
    });
}

bool eReflectionModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadMaterialBlock(
        file, pPool, kReflectionVersion, [&] { return eModelMtl::Read(file, pPool); },
        [&](cReadBlock& block) {
            // Returning false from this step makes the whole read fail, and the second colour
            // keeps its old value.
            if (!ReadShared(file, block, pPool))
                return false;
            unsigned int nSecondColor = 0;
            block.Read(nSecondColor);
            m_secondColor = eColor(nSecondColor);
            return true;
        });
}

void eReflectionModelMtl::AssignCopy(cBase const* pSource)
{
    // The cast names the concrete class, so a refraction material is refused even though it has
    // the same shared fields.
    auto const* pOther = dcast<eReflectionModelMtl const*>(pSource);
    if (pOther && pOther != this)
        AssignShared(*pOther);
}

// ---------------------------------------------------------------------------
// eRefractionModelMtl

eRefractionModelMtl::~eRefractionModelMtl() { delete m_pAuxiliary; }

void eRefractionModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kRefractionVersion, [&](cWriteBlock& block) {
        eModelMtl::Write(file);
        WriteShared(file, block);
        block.Write(m_fRefractionFactor);
        block.Write(static_cast<unsigned int>(m_secondColor.GetValue()));
    });
}

bool eRefractionModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadMaterialBlock(
        file, pPool, kRefractionVersion, [&] { return eModelMtl::Read(file, pPool); },
        [&](cReadBlock& block) {
            if (!ReadShared(file, block, pPool))
                return false;
            float fFactor = 0.0f;
            unsigned int nSecondColor = 0;
            // Same order as Write, factor before colour; swapping them would read the bits of one
            // as the other.
            block.Read(fFactor);
            block.Read(nSecondColor);
            m_fRefractionFactor = fFactor;
            m_secondColor = eColor(nSecondColor);
            return true;
        });
}

void eRefractionModelMtl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                          void* pData, unsigned int nFlags)
{
    eScreenTextureModelMtl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pAuxiliary, pVisitor, pData, nFlags);
}

void eRefractionModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eRefractionModelMtl const*>(pSource);
    // Without the self test, ReplaceOwned would receive the same pointer as both the object to
    // replace and the one to copy.
    if (!pOther || pOther == this)
        return;
    AssignShared(*pOther);
    m_fRefractionFactor = pOther->m_fRefractionFactor;
    // Each material deletes its own auxiliary object, so the pointer must not simply be shared
    // with the source.
    ReplaceOwned(m_pAuxiliary, pOther->m_pAuxiliary);
}
