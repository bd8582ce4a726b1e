/*
 * Stores, copies and applies the material that redraws receivers with a projected texture and a
 * clip texture. Apply sets up the pass; ApplyDynamic then combines each model's frame with the
 * matrices the projecting code has stored, so those must be in place before the draw. The scene's
 * lighting is overridden last, after the shared set-up.
 */
#include "render/eProjectedModelMtl.h"

#include "math/mOCS.h"
#include "math/mVec3.h"
#include "platform/eVideoPlatform.h"
#include "render/eMaterialBlocks.h"

namespace {
constexpr unsigned int kProjectedModelMtlVersion = 1;
} // namespace

C_TYPE_DEFINE(eProjectedModelMtl, eModelMtl, .m_nTypeId = 94);

void eProjectedModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kProjectedModelMtlVersion, [&](cWriteBlock& block) {
        eModelMtl::Write(file);
        m_textures[0].Write(block);
        m_textures[1].Write(block);
    });
}

bool eProjectedModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadMaterialBlock(
        file, pPool, kProjectedModelMtlVersion, [&] { return eModelMtl::Read(file, pPool); },
        [&](cReadBlock& block) {
            for (int i = 0; i < 2; ++i) {
                // Starts from an empty handle, so nothing of the texture held before the load
                // carries over.
                m_textures[i] = cHandleT<eTexture>();
                m_textures[i].Read(block, pPool);
            }
            return true;
        });
}

void eProjectedModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eProjectedModelMtl const*>(pSource);
    if (!pOther || pOther == this)
        return;
    // This class adds no fields of its own, so the model material part is the whole copy.
    AssignModelMtl(*pOther);
}

void eProjectedModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    ApplyProjectedPass(GX_EQUAL, pCamera, pWorld);
}

void eProjectedModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                      eColor lightColor) const
{
    LoadProjectedTextureMatrices(frame, fPosScale);
    // DRAW_LIT is added whatever the caller passes, because the full brightness comes from the
    // lighting inputs set below.
    ApplyCommonDynamic(info, frame, fPosScale, nFlags | DRAW_LIT, lightColor);
    // The shared set-up lit the model with the scene: replace that with a
    // full-white ambient and a light 0 that adds nothing.
    eVideoPlatform::SetAmbientColorDL(eColor(0xFFFFFFFFu));
    // The black colour makes the zero direction irrelevant: each channel gets 1 from the ambient
    // and 0 from the light.
    eVideoPlatform::SetDirectionalLight(mVec3(0.0f, 0.0f, 0.0f), eColor(0u));
}
