// A static light of any kind read from its file (the input's last byte
// chooses the kind, the rest is the file) in the pool of a factory with a
// static-light group.
//
// What was read is exercised: sample rays and direct light from a few
// surface points, where a surface turned away from the ray receives exactly
// nothing and ray directions are of unit length or zero; a copy writes the
// same bytes as the light; the reference walk; and a light that read writes
// what reads back as the same bytes. Everything is deleted: the pool must be
// as it was.
#include "fuzz/static_light/FuzzStaticLights.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "math/mRay.h"

#include <cmath>

namespace {

constexpr char const* kInputPath = "StaticLight/fuzz.lit";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz static lights", 1u << 20, 0);
    return s_pool;
}

eStaticLight* NewLight(uint8_t nKind, cMemPool& pool)
{
    auto* pLight = static_cast<eStaticLight*>(s_fuzzLightKinds[nKind % kFuzzLightKinds](&pool, nullptr));
    FuzzCheck(pLight != nullptr, "the light cannot be made");
    return pLight;
}

void Sample(eStaticLight const& light)
{
    mVec3 const positions[] = {{0, 0, 0}, {3, -4, 12}, {-100, 50, 2}};
    mVec3 const normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 0.6f, 0.8f}};
    for (mVec3 const& position : positions) {
        for (mVec3 const& normal : normals) {
            for (int i = 0; i < light.GetNumStratifiedSamples(); ++i) {
                mRay ray;
                mVec3 lightNormal(0, 0, 1);
                float const fLength = light.GetSampleRay(&ray, &lightNormal, position, normal);
                FuzzCheck(fLength == ray.length || (std::isnan(fLength) && std::isnan(ray.length)),
                          "a sample ray's length is not what it returned");
                // Unit length, unless the light stands (almost) at the
                // point or out of range: a squared distance outside the
                // normal floats cannot be normalised exactly.
                float const fSquared = ray.dir.Dot(ray.dir);
                bool const bMeasurable = fLength < 0.0f || (fLength > 1e-18f && fLength < 1e18f);
                FuzzCheck(!bMeasurable || !std::isfinite(fSquared) || std::fabs(fSquared - 1.0f) < 1e-4f,
                          "a sample ray's direction is not of unit length");
                mVec3 color(-1, -1, -1);
                light.GetDirectLight(&color, position, normal, ray, lightNormal);
                if (!(ray.dir.Dot(normal) > 0.0f))
                    FuzzCheck(color.x == 0.0f && color.y == 0.0f && color.z == 0.0f,
                              "a surface turned away from the light receives light");
            }
        }
    }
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
        TestFactory* pFactory = TestFactory::Create(&pool, {kFuzzLightGroup});
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        eStaticLight* pLight = NewLight(nKind, pool);
        bool const bRead = FuzzDisc::Read(kInputPath, *pLight, &pool);
        Sample(*pLight);
        pLight->VisitReferences(0, nullptr, nullptr, nullptr, 0);

        eStaticLight* pCopy = NewLight(nKind, pool);
        pCopy->AssignCopy(pLight);
        // A copy takes one of the object flags (cObject::operator=);
        // the stored ones are given to it so that the bytes compare the
        // light's own fields.
        pCopy->SetFlags(pLight->GetFlags());
        FuzzBytes const written = FuzzDisc::Written(*pLight);
        FuzzCheck(FuzzDisc::Written(*pCopy) == written, "a copy writes other bytes");
        delete pCopy;
        if (bRead) {
            eStaticLight* pBack = NewLight(nKind, pool);
            FuzzCheckReadsBack(written, *pBack, &pool);
            delete pBack;
        }
        delete pLight;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
