// Seeds of the static model template target: templates written by their own
// writer (empty, and naming the scene's mesh, sets and three distances), and
// blocks of versions 3 and 4 laid out with the block writer around the
// object writer: version 3 with two material sets and no surface set, the
// old instance-colour byte set in both.
#include "fuzz/static_model/FuzzStaticScene.h"

#include "core/cWriteBlock.h"

#include <vector>

namespace {

FuzzBytes Laid(unsigned int nVersion, fuzz_static_model::Scene const& scene)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eStaticModelTemplate const base(nullptr);
        cWriteBlock block(file, nVersion);
        {
            cWriteBlock geom(file, 1);
            cWriteBlock geomTemplate(file, 1);
            base.cObject::Write(file);
            geomTemplate.End();
            geom.End();
        }
        cHandle(scene.m_pMesh).Write(block);
        if (nVersion == 3) {
            block.Write(2);
            cHandle(scene.m_pSet).Write(block);
            cHandle(scene.m_pSet).Write(block);
            block.Write(0);
        } else {
            cHandle(scene.m_pSet).Write(block);
            cHandle(scene.m_pSurfaces).Write(block);
        }
        block.Write(1.5f);
        block.Write(2);
        block.Write(500.0f);
        block.Write(2500.0f);
        block.Write(static_cast<unsigned char>(1));
        block.End();
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz static template seeds", 1u << 21, 0);
    cDynamicMemPool video("Fuzz static template seed video", 1u << 20, 0);
    pool.SetValue(cMemPool::s_videoPoolKey, &video);
    {
        fuzz_static_model::Scene scene(pool);
        eStaticModelTemplate empty(nullptr);
        seeds.Add("written_empty", FuzzSeeds::WriteFile([&](cFile& file) { empty.Write(file); }));
        eStaticModelTemplate full(nullptr);
        full.m_mesh = cHandleT<eMesh>(scene.m_pMesh);
        full.m_materialSet = cHandleT<eMaterialSet>(scene.m_pSet);
        full.m_surfaceSet = cHandleT<eSurfaceSet>(scene.m_pSurfaces);
        full.m_fNearFadeDistance = 4.0f;
        full.m_lodDistances.SetSize(3, 0.0f);
        full.m_lodDistances[0] = 100.0f;
        full.m_lodDistances[1] = 200.0f;
        full.m_lodDistances[2] = 300.0f;
        seeds.Add("written_full", FuzzSeeds::WriteFile([&](cFile& file) { full.Write(file); }));
        seeds.Add("version_3", Laid(3, scene));
        seeds.Add("version_4", Laid(4, scene));
    }
}
