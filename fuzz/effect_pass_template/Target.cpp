// A light, projector or shadow template, or a dynamic point light, read from
// its file (the input's last byte chooses the class, the rest is the file)
// in the pool of a factory with texture, material, template and light
// groups.
//
// What was read is exercised: a template's instance is made and reset,
// culled through the common effect cull (a shadow attached to a caster of
// its own class) and its record drawn, which builds the pass volume, sets
// the video state and draws an empty private queue (the caster pass too,
// when the render target resolves to one that selects); the reference walk;
// a copy writes the same bytes; and an object that read writes what reads
// back as the same bytes. Everything is deleted: the pool must be as it was.
#include "fuzz/effect_pass_template/FuzzEffectPass.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "world/eWorld.h"

#include <memory>

namespace {

constexpr char const* kInputPath = "GeomTemplates/fuzz.gt";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz effect passes", 1u << 20, 0);
    return s_pool;
}

cBase* NewObject(uint8_t nKind, cMemPool& pool)
{
    cBase* pObject = s_fuzzEffectKinds[nKind % kFuzzEffectKinds](&pool, nullptr);
    FuzzCheck(pObject != nullptr, "the object cannot be made");
    return pObject;
}

// The instance culled from a camera a little way off and every record it
// added drawn.
void CullAndDraw(eGeomTemplate const& t, cMemPool& pool)
{
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &t, &pGeom);
    auto* pEffect = dcast<eDynamicGeom*>(pGeom);
    FuzzCheck(pEffect != nullptr, "the template makes no effect");
    eGeom* pCasterGeom = nullptr;
    if (dcast<eShadow*>(pEffect)) {
        eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &t, &pCasterGeom);
        static_cast<eDynamicGeom*>(pCasterGeom)->AddChild(pEffect, -1);
    }
    eCamera camera;
    mOCS eye = mOCS::Identity();
    eye.position = mVec3(0.0f, -3.0f, 1.0f);
    camera.SetCameraToWorld(eye, true);
    auto pBins = std::make_unique<eCameraBins>(0x01, nullptr);
    pEffect->Cull(eWorld::GetNextCullId(), camera, camera.m_worldFrustum, pBins.get(), 0, 0, nullptr, 1.0f);
    FuzzCheck(pBins->GetNumDrawInfos() <= 1, "an effect added more than one record");
    for (int i = 0; i < pBins->GetNumDrawInfos(); ++i) {
        eDrawInfo const& info = pBins->GetDrawInfo(i);
        FuzzCheck(info.m_pMaterial == nullptr && info.m_pGeom == pEffect, "an effect record is not its own");
        pEffect->Draw(info);
    }
    pEffect->Update(20);
    delete pEffect;
    delete pCasterGeom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    uint8_t const nKind = pData[nSize - 1];
    FuzzDisc::Put(kInputPath, pData, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = TestFactory::Create(&pool, kFuzzEffectGroups);
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        cBase* pObject = NewObject(nKind, pool);
        bool const bRead = FuzzDisc::Read(kInputPath, *pObject, &pool);
        if (auto const* pTemplate = dcast<eGeomTemplate const*>(pObject))
            CullAndDraw(*pTemplate, pool);
        pObject->VisitReferences(0, nullptr, nullptr, nullptr, 0);

        cBase* pCopy = NewObject(nKind, pool);
        pCopy->AssignCopy(pObject);
        // A copy takes one of the object flags (cObject::operator=); the
        // stored ones are given to it so that the bytes compare the fields.
        static_cast<cObject*>(pCopy)->SetFlags(static_cast<cObject*>(pObject)->GetFlags());
        FuzzBytes const written = FuzzDisc::Written(*pObject);
        FuzzCheck(FuzzDisc::Written(*pCopy) == written, "a copy writes other bytes");
        delete pCopy;
        if (bRead) {
            cBase* pBack = NewObject(nKind, pool);
            FuzzCheckReadsBack(written, *pBack, &pool);
            delete pBack;
        }
        delete pObject;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
