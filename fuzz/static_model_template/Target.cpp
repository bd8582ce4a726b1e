// A static model template read from its file in the pool of a factory with
// mesh, material-set and surface-set groups (fuzz/static_model/
// FuzzStaticScene.h), so that its reference records resolve there (the
// scene's objects, or placeholders that are not loaded).
//
// Input: the template's file; its last byte also chooses whether the scene's
// mesh counts as not loaded (bit 0). A template that read has, after its
// Reset, one LOD distance per level of a loaded static mesh, none without a
// static mesh; a failed read leaves a fresh template's fields. Then a model
// made from it is Reset, culled and drawn on the kit's recorder, the
// template is walked, copied (the same fields) and, when it read, written
// and read back as the same fields. Everything is deleted: the pools must be
// as they were.
#include "fuzz/static_model/FuzzStaticScene.h"

#include "core/cReferenceWalk.h"
#include "platform/eVideoPlatform.h"

#include <cstring>
#include <string>

FUZZ_STATIC_MODEL_MTL_TYPE;

namespace {

constexpr char const* kInputPath = "GeomTemplates/fuzz_static.gt";
constexpr char const* kWrittenPath = "GeomTemplates/fuzz_static_written.gt";

struct Pools {
    cDynamicMemPool m_scene{"Fuzz static templates", 1u << 21, 0};
    cDynamicMemPool m_video{"Fuzz static template video", 1u << 20, 0};

    Pools()
    {
        m_scene.SetValue(cMemPool::s_videoPoolKey, &m_video);
        eVideoPlatform::ConfigureVertexFormats();
    }
};

Pools& GetPools()
{
    static Pools s_pools;
    return s_pools;
}

bool ReadTemplate(eStaticModelTemplate& t, char const* pPath, cMemPool* pPool)
{
    return FuzzDisc::Read(pPath, t, pPool);
}

// Every field, floats by their bits.
std::string Describe(eStaticModelTemplate const& t)
{
    std::string s = t.GetName();
    auto word = [&](uint32_t n) { s.append(reinterpret_cast<char const*>(&n), sizeof n); };
    auto bits = [&](float f) {
        uint32_t n;
        std::memcpy(&n, &f, sizeof n);
        word(n);
    };
    word(t.m_mesh.m_nHandle);
    word(t.m_materialSet.m_nHandle);
    word(t.m_surfaceSet.m_nHandle);
    bits(t.m_fNearFadeDistance);
    word(static_cast<uint32_t>(t.m_lodDistances.GetSize()));
    for (int i = 0; i < t.m_lodDistances.GetSize(); ++i)
        bits(t.m_lodDistances[i]);
    return s;
}

void CheckDistances(eStaticModelTemplate const& t)
{
    eStaticMesh const* pMesh = t.GetMesh();
    if (!pMesh)
        FuzzCheck(t.m_lodDistances.GetSize() == 0, "distances without a static mesh");
    else if (!(pMesh->GetFlags() & cObject::FLAG_NOT_LOADED))
        FuzzCheck(t.m_lodDistances.GetSize() == pMesh->GetLODs().GetSize(), "distances not fitted to the levels");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Pools& pools = GetPools();
    uint8_t const nChoice = nSize > 0 ? pData[nSize - 1] : 0;
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pools.m_scene);
        FuzzPoolCheck video(pools.m_video);
        fuzz_static_model::Scene scene(pools.m_scene);
        if (nChoice & 1)
            scene.m_pMesh->SetFlags(static_cast<uint16_t>(scene.m_pMesh->GetFlags() | cObject::FLAG_NOT_LOADED));
        auto* pTemplate = static_cast<eStaticModelTemplate*>(eStaticModelTemplate::New(&pools.m_scene, nullptr));
        FuzzCheck(pTemplate != nullptr, "the template cannot be made");
        std::string const fresh = Describe(*pTemplate);
        bool const bRead = ReadTemplate(*pTemplate, kInputPath, &pools.m_scene);
        if (bRead)
            CheckDistances(*pTemplate);
        else
            FuzzCheck(Describe(*pTemplate) == fresh, "a failed read changed the template");

        auto* pModel = static_cast<eStaticModel*>(eStaticModel::New(&pools.m_scene, nullptr));
        FuzzCheck(pModel != nullptr, "the model cannot be made");
        pModel->m_pTemplate = pTemplate;
        pModel->Reset(&pools.m_scene, true);
        fuzz_static_model::CullAndDraw(*pModel);
        delete pModel;

        pTemplate->Reset(&pools.m_scene, false);
        CheckDistances(*pTemplate);
        pTemplate->VisitReferences(
            0x0200, nullptr, [](cBase*, cBase*, void*) {}, nullptr, 0);
        auto* pCopy = dcast<eStaticModelTemplate*>(pTemplate->Copy(&pools.m_scene, nullptr));
        FuzzCheck(pCopy != nullptr, "the copy cannot be made");
        FuzzCheck(Describe(*pCopy) == Describe(*pTemplate), "a copy holds other fields");
        delete pCopy;
        if (bRead) {
            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pTemplate->Write(file); });
            auto* pBack = static_cast<eStaticModelTemplate*>(eStaticModelTemplate::New(&pools.m_scene, nullptr));
            FuzzCheck(pBack != nullptr, "the template cannot be made");
            FuzzCheck(ReadTemplate(*pBack, kWrittenPath, &pools.m_scene), "a template that read does not read back");
            FuzzCheck(Describe(*pBack) == Describe(*pTemplate), "a template read back holds other fields");
            delete pBack;
            FuzzDisc::Remove(kWrittenPath);
        }
        delete pTemplate;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
