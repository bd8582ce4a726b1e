/*
 * Draws one quad over the whole of a filter's output with a sprite material held by handle, and
 * stores, loads and copies the settings of that pass. Drawing changes shared video state in a
 * fixed order: the output is selected, a temporary orthographic camera replaces the caller's, and
 * the material is applied. After the quad the output is released and the caller's camera and fog
 * are set again. Loading takes from an older block just the fields its version has.
 */
#include "render/eSpriteFilter.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eNestedBlock.h"
#include "render/eStandardSpriteMtl.h"

namespace {
constexpr unsigned int kSpriteFilterVersion = 4;
constexpr uint32_t kWhite = 0xFFFFFFFF;
} // namespace

C_TYPE_DEFINE(eSpriteFilter, eTextureFilter, .m_nTypeId = 99);

void eSpriteFilter::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSpriteFilterVersion, [&](cWriteBlock& block) {
        eTextureFilter::Write(file);
        m_material.Write(block, this);
        block.Write(m_bClear);
        block.Write(m_bWriteAlpha);
        block.Write(m_nClearColor);
    });
}

bool eSpriteFilter::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kSpriteFilterVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the parent's block is not read out of a block whose layout
    // is unknown.
    if (nVersion < 1 || nVersion > kSpriteFilterVersion || !eTextureFilter::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    cHandleT<eMaterial> material;
    material.Read(block, cMemPool::GetPoolFromPtrOrFallback(this));
    m_material = material;
    // Fields that the version lacks keep the values already held: version 2 sets the clear flag
    // and leaves the alpha flag and clear colour alone.
    if (nVersion >= 2)
        block.Read(m_bClear);
    if (nVersion >= 3)
        block.Read(m_bWriteAlpha);
    if (nVersion >= 4)
        block.Read(m_nClearColor);
    return true;
}

void eSpriteFilter::AssignCopy(cBase const* pSource)
{
    auto const* pFilter = dcast<eSpriteFilter const*>(pSource);
    if (!pFilter)
        return;
    eTextureFilter::AssignCopy(pFilter);
    m_material = pFilter->m_material;
    m_bClear = pFilter->m_bClear;
    m_nClearColor = pFilter->m_nClearColor;
    m_bWriteAlpha = pFilter->m_bWriteAlpha;
}

void eSpriteFilter::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    eTextureFilter::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_material.Get(), pVisitor, pData, nFlags);
}

eSpriteMtl const* eSpriteFilter::GetMaterial() const { return dcast<eSpriteMtl const*>(m_material.Get()); }

void eSpriteFilter::Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const
{
    if (!pCamera)
        return;
    eRenderTarget* pOutput = GetOutput(target);
    eSpriteMtl const* pMaterial = GetMaterial();
    if (!pOutput || !pMaterial)
        return;
    pOutput->Select(cHandleT<eTexture>(pOutput), m_bClear, false, m_nClearColor, nullptr);

    // A screen camera over the output: (x, z) in the plane y = 0 are its
    // pixels from the centre.
    float const w = static_cast<float>(pOutput->m_nWidth), h = static_cast<float>(pOutput->m_nHeight);
    eCamera screen;
    mFrustum frustum;
    // A 640 by 480 output gives bounds of -320 to 320 and 240 to -240, which the quad's corners
    // below match.
    frustum.SetOrtho(0.0f, 1.0f, -w / 2.0f, w / 2.0f, h / 2.0f, -h / 2.0f);
    screen.SetFrustum(frustum);
    eVideo::SetCamera(screen);
    eVideo::SetFogInfo(nullptr);

    eMaterial::Select(pMaterial, &screen, pWorld);
    pMaterial->ApplyDynamic(screen, mOCS::Identity(), eColor(kWhite), 1.0f);
    eVideo::ApplyVertexShader(&screen, pMaterial->m_pVertexShader);
    // Set after the material's own state, so that the filter's flag is the one in force for the
    // quad.
    eVideo::SetAlphaWriteEnable(m_bWriteAlpha);

    // Without a first texture the quad keeps the full 0 to 1 range.
    mVec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    if (eTexture const* pTexture = pMaterial->m_textures[0].Get())
        pTexture->GetFullTexCoords(&uv);
    eVideo::DrawQuad(-w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f, uv, kWhite);

    pOutput->Unselect();
    eVideo::SetCamera(*pCamera);
    eVideo::SetFogInfo(pCamera);
    // The quad set a material and vertex shader of its own, so the bins' record of the last ones
    // is reset.
    eCameraBins::s_nLastSortFlags = 0xFFFF;
    eCameraBins::s_pLastVertexShader = nullptr;
}
