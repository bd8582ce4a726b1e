// Seeds of the dynamic model template target: templates written by their
// own writer (version 16) after their first Reset (a keyframed default
// controller template): an empty one; one with the target's mesh, both
// skins, look-at templates (one slot empty), node names (one empty, one
// shared by two nodes, one of no node) and controller templates (a
// keyframed one with a configuration, an empty slot); the same without a
// default controller template; one naming a mesh that the target does not
// have. Then blocks of versions 9 (retired handle and members), 12 (the
// old instance-colour byte) and 14 laid out with the block writer.
#include "fuzz/dynamic_model_template/FuzzTemplateObjects.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eDynamicModelTemplate.h"
#include "physics/dynamics/eKeyframedController.h"
#include "tests/fixtures/models/DynamicModelTemplateFile.h"

#include <string>

namespace {

void SetLookAt(eDynamicModelLookAtTemplate& lookAt, float fLimit)
{
    lookAt.m_bHeadingLimited = fLimit < 90.0f;
    lookAt.m_fHeadingMin = -fLimit;
    lookAt.m_fHeadingMax = fLimit;
    lookAt.m_fPitchMin = -fLimit / 2;
    lookAt.m_fPitchMax = fLimit / 2;
    lookAt.m_fSmoothing = 0.25f;
}

FuzzBytes Written(eDynamicModelTemplate const& t)
{
    return FuzzSeeds::WriteFile([&](cFile& file) { t.Write(file); });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz model template seeds", 512 * 1024, 0);
    TestFactory* pFactory = FuzzTemplateFactory(&pool);
    eDynamicMesh* pMesh = FuzzTemplateMesh(pFactory);
    eSkin* skins[2] = {FuzzTemplateSkin(pFactory, 0), FuzzTemplateSkin(pFactory, 1)};
    // A mesh of the seeds only: the target makes a placeholder of it.
    auto* pOtherMesh = static_cast<eDynamicMesh*>(
        pFactory->CreateObject(eDynamicMesh::Type(), cGUID(0x4D455348, 0x00000099), false, 0, true));

    {
        eDynamicModelTemplate empty(nullptr);
        empty.Reset(&pool, true);
        seeds.Add("empty", Written(empty));
    }

    auto* pFull = static_cast<eDynamicModelTemplate*>(eDynamicModelTemplate::New(&pool, nullptr));
    cName name;
    name.Set("soldier");
    pFull->SetName(name);
    pFull->m_fFadeDistance = 80.0f;
    pFull->m_mesh = cHandleT<eDynamicMesh>(pMesh);
    pFull->m_skins.SetSize(2, cHandleT<eSkin>(skins[0]));
    pFull->m_skins[1] = cHandleT<eSkin>(skins[1]);
    pFull->m_fDetailFadeDistance = 30.0f;
    pFull->m_fNearFadeDistance = 1.5f;
    pFull->m_fShadowLength = 6.0f;
    pFull->m_nPartialControllerCount = 3;
    pFull->m_bFlag = true;
    pFull->m_bSeparateCulling = true;
    auto* pLookAt = new (&pool) eDynamicModelLookAtTemplate(nullptr);
    SetLookAt(*pLookAt, 45.0f);
    pFull->m_lookAtTemplates.Add(pLookAt);
    pFull->m_lookAtTemplates.Add(nullptr);
    auto* pController = new (&pool) eKeyframedControllerTemplate(nullptr);
    auto* pConfig = new (&pool) eKeyframedControllerConfig(nullptr);
    pConfig->m_name.Set("hip");
    pController->m_controllerConfigs.Add(pConfig);
    pFull->m_controllerTemplates.Add(pController);
    pFull->m_controllerTemplates.Add(nullptr);
    char const* const names[] = {"knee", "", "hip", "tail"};
    pFull->m_nodeNames.SetSize(4, cName());
    for (int i = 0; i < 4; ++i)
        pFull->m_nodeNames[i].Set("%s", names[i]);
    seeds.Add("no_default", Written(*pFull));
    pFull->Reset(&pool, true);
    seeds.Add("full", Written(*pFull));
    pFull->m_mesh = cHandleT<eDynamicMesh>(pOtherMesh);
    seeds.Add("other_mesh", Written(*pFull));

    using namespace dynamic_model_template_file;
    eDynamicModelLookAtTemplate skipped(nullptr);
    SetLookAt(skipped, 120.0f);
    for (unsigned int nVersion : {9u, 12u, 14u}) {
        Template t;
        t.nVersion = nVersion;
        t.pMesh = pMesh;
        t.skins = {skins[1]};
        t.pDropped = skins[0];
        t.bOldInstanceColors = true;
        t.lookAts = {pLookAt, nullptr};
        t.skipped = {&skipped, nullptr};
        t.nodeNames = {"hip", "root"};
        t.controllers = {pController};
        seeds.Add("v" + std::to_string(nVersion), FuzzSeeds::WriteFile([&](cFile& file) { WriteTemplate(file, t); }));
    }

    delete pFull;
    pFactory->Clean(false);
    delete pFactory;
}
