// The material protocol: selecting a material and its draw-time textures.
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "render/eVirtualTexture.h"

void eMaterial::Select(eMaterial const* pMaterial, eCamera const* pCamera, eWorld const* pWorld)
{
    if (pMaterial == s_pLastMaterial)
        return;
    Flip();
    if (!pMaterial)
        return;
    pMaterial->ApplyVirtual(pCamera, pWorld);
    s_pLastMaterial = pMaterial;
    pMaterial->Apply(pCamera, pWorld);
}

void eMaterial::ApplyVirtual(eCamera const* pCamera, eWorld const* pWorld) const
{
    for (cHandleT<eTexture> const& handle : m_textures) {
        eTexture const* pTexture = handle.Get();
        if (!pTexture || !pTexture->IsA(eVirtualTexture::Type()))
            continue;
        s_pLastVirtualTextureCamera = pCamera;
        // The texture draws itself when set, which leaves other geometry's
        // transforms in the pipeline.
        eCameraBins::s_pLastDrawnGeom = nullptr;
        eVideoPlatform::SetTextures(pTexture, nullptr, pCamera, pWorld);
        eVideoPlatform::SetTextures(nullptr, nullptr, pCamera, pWorld);
        eCameraBins::s_pLastDrawnGeom = nullptr;
    }
}
