// Seeds of the effect-pass target, written by the classes' own writers:
// each class with its defaults and with changed values (a projector
// orthographic, a fixed-texture shadow, a point light with its eight
// words); templates whose material lists hold records of materials in the
// factory; and a light template whose stored count was made negative. The
// last byte of each seed picks the class its file holds.
#include "fuzz/effect_pass_template/FuzzEffectPass.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "render/eProjectedModelMtl.h"

#include <string>

namespace {

FuzzBytes WithKind(FuzzBytes bytes, uint8_t nKind)
{
    bytes.push_back(nKind);
    return bytes;
}

FuzzBytes Written(cBase const& object)
{
    return FuzzSeeds::WriteFile([&](cFile& file) { object.Write(file); });
}

void SetMaterials(eEffectMaterialList* pList, eMaterial const* pMaterial, int nCount)
{
    pList->SetSize(nCount, cHandleT<eMaterial>(pMaterial));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz effect pass seeds", 256 * 1024, 0);
    TestFactory* pFactory = TestFactory::Create(&pool, kFuzzEffectGroups);
    auto* pMaterial = static_cast<eMaterial*>(
        pFactory->CreateObject(eProjectedModelMtl::Type(), cGUID(0x45460001u, 2), false, 0, true));
    pMaterial->SetLoadResult(true);
    for (uint8_t nKind = 0; nKind < kFuzzEffectKinds; ++nKind) {
        cBase* pObject = s_fuzzEffectKinds[nKind](&pool, nullptr);
        std::string const name = std::to_string(nKind);
        seeds.Add("default_" + name, WithKind(Written(*pObject), nKind));
        if (auto* pLight = dcast<eDynamicLightTemplate*>(pObject)) {
            pLight->m_fRadius = 3.0f;
            SetMaterials(&pLight->m_materials, pMaterial, 2);
            FuzzBytes bytes = Written(*pLight);
            seeds.Add("materials_" + name, WithKind(bytes, nKind));
            // The count word follows the inner block, whose end marker the
            // word at 24 locates.
            size_t const nCountAt = cLoadBigEndian<uint32_t>(bytes.data() + 24) + 4;
            cStoreBigEndian(bytes.data() + nCountAt, uint32_t{0xFFFFFFFEu});
            seeds.Add("negative_count_" + name, WithKind(bytes, nKind));
        }
        if (auto* pProjector = dcast<eProjectorTemplate*>(pObject)) {
            pProjector->m_bOrthographic = true;
            pProjector->m_fWidth = 2.0f;
            pProjector->m_fHeight = 0.5f;
            SetMaterials(&pProjector->m_materials, pMaterial, 1);
            seeds.Add("ortho_" + name, WithKind(Written(*pProjector), nKind));
        }
        if (auto* pShadow = dcast<eShadowTemplate*>(pObject)) {
            pShadow->m_casterMaterial = cHandleT<eMaterial>(pMaterial);
            SetMaterials(&pShadow->m_materials, pMaterial, 1);
            seeds.Add("rendered_" + name, WithKind(Written(*pShadow), nKind));
            pShadow->m_bRenderToTexture = false;
            pShadow->m_fSizeFactor = 0.5f;
            seeds.Add("fixed_" + name, WithKind(Written(*pShadow), nKind));
        }
        if (auto* pPoint = dcast<eDynamicPointLight*>(pObject)) {
            pPoint->m_fIntensity = 2.0f;
            pPoint->m_frame.position = mVec3(1, 2, 3);
            for (int i = 0; i < eDynamicPointLight::s_nNumExtraValues; ++i)
                pPoint->m_nExtraValues[i] = 0x11111111u * uint32_t(i + 1);
            seeds.Add("placed_" + name, WithKind(Written(*pPoint), nKind));
        }
        delete pObject;
    }
    pFactory->Clean(false);
    delete pFactory;
}
