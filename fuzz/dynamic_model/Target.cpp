// A dynamic model read from a data file (the model block and its platform
// part) into a loading pool whose video companion takes the instance
// colours, as the model of a placed instance is read; its template and mesh
// stand ready (three collision shapes, four named nodes, a keyframed
// controller template beside the default one), so that Reset builds the
// whole instance.
//
// Input: the file. A model that read is Reset, skinned, updated, snapped
// and placed again; every collider and controller must belong to it. It is
// copied twice: the first copy goes before the model, the model before the
// second, which is then updated on its own. It is written and must read back
// with its word (and no colours: the writer writes an empty platform part).
// Everything is deleted: the loading and video pools must be as they were.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelTemplate.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eKeyframedController.h"
#include "tests/fixtures/TestFactory.h"

namespace {

constexpr char const* kInputPath = "Models/fuzz.bin";
constexpr char const* kWrittenPath = "Models/fuzz_written.bin";

// The template and mesh live in a pool of their own for the whole run; the
// model reads into the loading pool.
struct Scene {
    cDynamicMemPool m_scene{"Fuzz model scene", 1u << 20, 0};
    cDynamicMemPool m_loading{"Fuzz model load", 1u << 20, 0};
    cDynamicMemPool m_video{"Fuzz model video", 1u << 20, 0};
    TestFactory* m_pFactory = nullptr;
    eDynamicModelTemplate* m_pTemplate = nullptr;

    Scene()
    {
        m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video);
        m_pFactory = TestFactory::Create(&m_scene, {15, 31});
        auto* pMesh = static_cast<eDynamicMesh*>(
            m_pFactory->CreateObject(eDynamicMesh::Type(), cGUID(0x46444D31, 1), false, 0, true));
        FuzzCheck(pMesh != nullptr, "the mesh cannot be made");
        pMesh->m_fRadius = 2.0f;
        pMesh->m_nSlotCount = 1;
        char const* const names[] = {"root", "spine", "head", "hand"};
        int const parents[] = {0, 0, 1, 1};
        pMesh->m_nodes.SetSize(4, eDynamicMeshNode());
        for (int i = 0; i < 4; ++i) {
            pMesh->m_nodes[i].m_nParent = parents[i];
            pMesh->m_nodes[i].m_frame.position.Set(0, 0, i == 0 ? 0.0f : 1.0f);
            pMesh->m_nodes[i].m_name.Set("%s", names[i]);
        }
        pMesh->m_lookAts.SetSize(1, eDynamicMeshLookAt());
        pMesh->m_lookAts[0].m_nNode = 2;
        auto* pBody = new (&m_scene) eSphereShape(pMesh);
        pBody->m_name.Set("body");
        pBody->m_nNodeIndex = 1;
        pBody->SetRadius(0.5f);
        auto* pFist = new (&m_scene) eBoxShape(pMesh);
        pFist->m_name.Set("fist");
        pFist->m_nNodeIndex = 3;
        pFist->SetHalfExtents(mVec3(0.1f, 0.1f, 0.1f));
        auto* pShell = new (&m_scene) eMeshShape(pMesh);
        pShell->m_name.Set("shell");
        pMesh->m_shapes.Add(pBody);
        pMesh->m_shapes.Add(pFist);
        pMesh->m_shapes.Add(pShell);
        m_pTemplate = static_cast<eDynamicModelTemplate*>(
            m_pFactory->CreateObject(eDynamicModelTemplate::Type(), cGUID(0x46444D32, 1), false, 0, true));
        FuzzCheck(m_pTemplate != nullptr, "the template cannot be made");
        m_pTemplate->m_mesh = cHandleT<eDynamicMesh>(pMesh);
        m_pTemplate->m_nPartialControllerCount = 1;
        m_pTemplate->m_nodeNames.SetSize(1, cName());
        m_pTemplate->m_nodeNames[0].Set("head");
        m_pTemplate->m_controllerTemplates.Add(new (&m_scene) eKeyframedControllerTemplate(m_pTemplate));
        m_pTemplate->Reset(&m_scene, true);
    }
    ~Scene() { delete m_pFactory; }
};

Scene& GetScene()
{
    static Scene s_scene;
    return s_scene;
}

bool ReadModel(eDynamicModel& model, char const* pPath, cMemPool* pPool) { return FuzzDisc::Read(pPath, model, pPool); }

void CheckColors(eDynamicModel const& model, Scene& scene)
{
    eModelInstanceColors const* pColors = model.m_pInstanceColors;
    if (!pColors)
        return;
    FuzzCheck(cMemPool::GetPoolFromPtr(pColors) == &scene.m_video, "instance colours outside the video pool");
    FuzzCheck(pColors->m_nNumColors == 0 || cMemPool::GetPoolFromPtr(pColors->m_pColors) == &scene.m_video,
              "instance colours outside the video pool");
}

// Every body and controller of the model is the model's own.
void CheckOwnership(eDynamicModel& model)
{
    for (int i = 0; i < model.m_colliders.GetSize(); ++i) {
        eRigidBodyState const& collider = model.m_colliders[i];
        FuzzCheck(collider.m_pGeom == &model, "a collider of another model");
        FuzzCheck(collider.m_pController == model.m_pDefaultController ||
                      collider.m_pController == model.GetCurrentPhysicsController(),
                  "a collider driven by another model's controller");
    }
    if (model.m_pDefaultController)
        FuzzCheck(model.m_pDefaultController->GetModel() == &model, "a default controller of another model");
    for (int i = 0; i < model.m_physicsControllers.GetSize(); ++i)
        if (ePhysicsController* pController = model.m_physicsControllers[i])
            FuzzCheck(pController->GetModel() == &model, "a controller of another model");
}

void Exercise(eDynamicModel& model)
{
    model.SetSkin(0, 0, 0, 300);
    model.SetDynamicGeomFlagsOnOff(eDynamicModel::DYN_SAMPLE_LIGHT, 0);
    model.Update(20);
    model.SnapControllerTo(mOCS::Identity(), true);
    model.SetPhysicsController(eKeyframedController::Type());
    model.Update(20);
    model.UpdateLocalToWorld();
    model.GetColliderHeight();
    model.SetPhysicsController(nullptr);
    CheckOwnership(model);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Scene& scene = GetScene();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck loading(scene.m_loading);
        FuzzPoolCheck video(scene.m_video);
        auto* pModel = static_cast<eDynamicModel*>(eDynamicModel::New(&scene.m_loading, nullptr));
        FuzzCheck(pModel != nullptr, "the model cannot be made");
        pModel->SetTemplate(cHandleT<eGeomTemplate>(scene.m_pTemplate), false);
        bool const bRead = ReadModel(*pModel, kInputPath, &scene.m_loading);
        FuzzCheck(bRead || !pModel->m_pInstanceColors, "a failed read kept instance colours");
        CheckColors(*pModel, scene);
        if (bRead) {
            pModel->Reset(&scene.m_loading, true);
            Exercise(*pModel);

            auto* pFirst = dcast<eDynamicModel*>(pModel->Copy(&scene.m_loading, nullptr));
            FuzzCheck(pFirst != nullptr, "the copy cannot be made");
            CheckColors(*pFirst, scene);
            CheckOwnership(*pFirst);
            delete pFirst;
            auto* pSecond = dcast<eDynamicModel*>(pModel->Copy(&scene.m_loading, nullptr));
            FuzzCheck(pSecond != nullptr, "the copy cannot be made");
            uint32_t const nWord = pModel->m_nStoredWord;
            delete pModel;
            pModel = pSecond;
            Exercise(*pModel);
            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pModel->Write(file); });
            auto* pBack = static_cast<eDynamicModel*>(eDynamicModel::New(&scene.m_loading, nullptr));
            FuzzCheck(pBack != nullptr, "the model cannot be made");
            FuzzCheck(ReadModel(*pBack, kWrittenPath, &scene.m_loading), "a model that read does not read back");
            FuzzCheck(pBack->m_nStoredWord == nWord, "a model read back holds another word");
            FuzzCheck(pBack->m_pInstanceColors == nullptr, "a model read back holds colours");
            delete pBack;
            FuzzDisc::Remove(kWrittenPath);
        }
        delete pModel;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
