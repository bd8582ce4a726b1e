// A static model read from a data file (the model block and its platform
// block) into a loading pool whose video companion takes the instance
// colours, over a template and mesh that stand ready in a scene of their own
// (fuzz/static_model/FuzzStaticScene.h).
//
// Input: the file. A model that read is Reset, culled and drawn (every
// record on the kit's recorder); its colours must be in the video pool. It
// is copied twice, the copies sharing its colours: the first copy goes
// before the model, the model before the second, which is then culled and
// drawn on its own. It is written and must read back with its frame and
// word and without colours (the writer writes an empty platform block).
// Everything is deleted: the loading, video and scene pools must be as they
// were.
#include "fuzz/static_model/FuzzStaticScene.h"

#include "platform/eVideoPlatform.h"

#include <cstring>

FUZZ_STATIC_MODEL_MTL_TYPE;

namespace {

constexpr char const* kInputPath = "Models/fuzz_static.bin";
constexpr char const* kWrittenPath = "Models/fuzz_static_written.bin";

struct Pools {
    cDynamicMemPool m_scene{"Fuzz static scene", 1u << 20, 0};
    cDynamicMemPool m_loading{"Fuzz static load", 1u << 20, 0};
    cDynamicMemPool m_video{"Fuzz static video", 1u << 20, 0};

    Pools()
    {
        m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video);
        m_scene.SetValue(cMemPool::s_videoPoolKey, &m_video);
        eVideoPlatform::ConfigureVertexFormats();
    }
};

Pools& GetPools()
{
    static Pools s_pools;
    return s_pools;
}

bool ReadModel(eStaticModel& model, char const* pPath, cMemPool* pPool) { return FuzzDisc::Read(pPath, model, pPool); }

void CheckColors(eStaticModel const& model, Pools& pools)
{
    eModelInstanceColors const* pColors = model.GetInstanceColors();
    if (!pColors)
        return;
    FuzzCheck(cMemPool::GetPoolFromPtr(pColors) == &pools.m_video, "instance colours outside the video pool");
    FuzzCheck(pColors->m_nNumColors == 0 || cMemPool::GetPoolFromPtr(pColors->m_pColors) == &pools.m_video,
              "instance colours outside the video pool");
}

eStaticModel* NewModel(Pools& pools, fuzz_static_model::Scene& scene)
{
    auto* pModel = static_cast<eStaticModel*>(eStaticModel::New(&pools.m_loading, nullptr));
    FuzzCheck(pModel != nullptr, "the model cannot be made");
    pModel->SetTemplate(cHandleT<eGeomTemplate>(scene.m_pTemplate), false);
    return pModel;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Pools& pools = GetPools();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck sceneCheck(pools.m_scene);
        FuzzPoolCheck loading(pools.m_loading);
        FuzzPoolCheck video(pools.m_video);
        fuzz_static_model::Scene scene(pools.m_scene);
        eStaticModel* pModel = NewModel(pools, scene);
        bool const bRead = ReadModel(*pModel, kInputPath, &pools.m_loading);
        FuzzCheck(bRead || !pModel->GetInstanceColors(), "a failed read kept instance colours");
        CheckColors(*pModel, pools);
        if (bRead) {
            pModel->Reset(&pools.m_loading, true);
            fuzz_static_model::CullAndDraw(*pModel);

            auto* pFirst = dcast<eStaticModel*>(pModel->Copy(&pools.m_loading, nullptr));
            FuzzCheck(pFirst != nullptr, "the copy cannot be made");
            FuzzCheck(pFirst->GetInstanceColors() == pModel->GetInstanceColors(), "a copy holds other colours");
            delete pFirst;
            auto* pSecond = dcast<eStaticModel*>(pModel->Copy(&pools.m_loading, nullptr));
            FuzzCheck(pSecond != nullptr, "the copy cannot be made");
            mOCS const frame = pModel->m_localToWorld;
            uint32_t const nWord = pModel->m_nPersistedWord;
            delete pModel;
            pModel = pSecond;
            CheckColors(*pModel, pools);
            fuzz_static_model::CullAndDraw(*pModel);
            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pModel->Write(file); });
            eStaticModel* pBack = NewModel(pools, scene);
            FuzzCheck(ReadModel(*pBack, kWrittenPath, &pools.m_loading), "a model that read does not read back");
            FuzzCheck(pBack->m_nPersistedWord == nWord, "a model read back holds another word");
            FuzzCheck(std::memcmp(&pBack->m_localToWorld, &frame, sizeof frame) == 0,
                      "a model read back holds another frame");
            FuzzCheck(pBack->GetInstanceColors() == nullptr, "a model read back holds colours");
            delete pBack;
            FuzzDisc::Remove(kWrittenPath);
        }
        delete pModel;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
