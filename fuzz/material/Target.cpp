// A material file loaded as the system loads one (cObject::Load from the
// path its class and GUID give), its class chosen by the type id in the
// file's header from the target's table (FuzzMaterialClasses.h), in the pool
// of a factory with texture and material groups so that its handle records
// resolve there.
//
// Input: the material's object file. What was read is applied as a drawer
// applies it (Apply, the family's per-draw set-ups, Unapply) with the kit
// recording; the reference walk, a copy (applied too) and, for a material
// that read, a file written from it that must read back. Everything is
// deleted: the pool must be as it was.
#include "fuzz/material/FuzzMaterialClasses.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cStr.h"
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eGeom.h"

namespace {

constexpr char const* kInputPath = "Materials/fuzz_input.mtl";
constexpr unsigned int kTextureGroup = 11;
constexpr unsigned int kMaterialGroup = 17;

// The geometry of the draw records: scaled on two axes, travelling with the
// camera, so that every branch of the transform is taken.
class FuzzGeom : public eGeom {
public:
    FuzzGeom() : eGeom(nullptr)
    {
        m_fScale = 2.0f;
        m_nGeomFlags = FLAG_SCALE_X | FLAG_SCALE_Z | FLAG_WITH_CAMERA;
    }
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
};

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz materials", 1u << 20, 0);
    static bool s_bVideo = [] {
        eVideoPlatform::ConfigureVertexFormats();
        return true;
    }();
    (void)s_bVideo;
    return s_pool;
}

void ApplyOnce(eMaterial const& material, FuzzMaterialClass const& row)
{
    eCamera camera;
    camera.m_cameraToWorld = mOCS::Identity();
    camera.m_cameraToWorld.SetH(30.0f);
    mOCS frame = mOCS::Identity();
    frame.SetHP(45.0f, 10.0f);
    frame.position = mVec3(1.0f, 2.0f, 3.0f);
    FuzzGeom geom;
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    eVideoPlatform::ResetState();
    material.Apply(&camera, nullptr);
    row.pApplyDynamic(material, FuzzDrawContext{camera, geom, frame});
    material.Unapply();
    GXHostClearRecord();
    GXHostSetRecording(false);
}

void Exercise(eMaterial& material, FuzzMaterialClass const& row, bool bLoaded, cMemPool& pool)
{
    ApplyOnce(material, row);
    int nVisits = 0;
    material.VisitReferences(
        0, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    FuzzCheck(nVisits > 0, "the reference walk does not reach the material");
    cBase* pCopy = material.Copy(&pool, nullptr);
    FuzzCheck(pCopy && pCopy->GetType() == material.GetType(), "the copy is not of the material's class");
    ApplyOnce(*static_cast<eMaterial*>(pCopy), row);
    delete pCopy;
    if (!bLoaded)
        return;
    // What read writes a record that reads back.
    cBase* pAgain = material.GetType()->GetNewFunc()(&pool, nullptr);
    FuzzCheck(pAgain != nullptr, "the material cannot be made again");
    FuzzCheck(FuzzDisc::ReadBack(material, *pAgain, &pool), "a written material does not read back");
    FuzzCheck(pAgain->GetType() == material.GetType(), "the record read back as another class");
    delete pAgain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    cObject::cFileInfo info{};
    bool const bInfo = cObject::GetFileInfo(kInputPath, &info);
    FuzzDisc::Remove(kInputPath);
    FuzzMaterialClass const* pRow = bInfo ? FuzzFindMaterialClass(info.m_nTypeId) : nullptr;
    if (!pRow)
        return 0;
    cNewFunc const pNew = cType::s_types[pRow->nTypeId].GetNewFunc();
    FuzzCheck(pNew != nullptr, "a class of the table cannot be created");
    cStr path;
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = TestFactory::Create(&pool, {kTextureGroup, kMaterialGroup});
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        auto* pMaterial = static_cast<eMaterial*>(pNew(&pool, nullptr));
        FuzzCheck(pMaterial != nullptr, "the material cannot be made");
        pMaterial->SetGUID(info.m_guid);
        pMaterial->GetFilename(&path);
        FuzzDisc::Put(path.Get(), pData, nSize);
        bool const bLoaded = pMaterial->Load();
        Exercise(*pMaterial, *pRow, bLoaded, pool);
        delete pMaterial;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(path.Get());
    return 0;
}
