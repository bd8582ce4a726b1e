// Seeds of the fluid target: templates written by their own writer (the
// defaults and a flat, dense box), fluid volumes written by theirs (without
// a volume, and with the tree a fluid box builds), and old records of
// versions 1 to 3 laid out with the block writer inside a room's block,
// their trees in the old inline form or as a polymorphic member.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "physics/dynamics/eDynamicFluid.h"
#include "physics/dynamics/eDynamicFluidTemplate.h"
#include "physics/dynamics/eFluidVolume.h"
#include "world/eBspTree.h"

namespace {

// The old inline form of a tree: node count, nodes, plane count, planes.
void WriteOldTree(cWriteBlock& block, eBspTree const& tree)
{
    block.Write(tree.GetNumNodes());
    for (int i = 0; i < tree.GetNumNodes(); ++i)
        tree.GetNode(i).Write(block);
    block.Write(tree.GetNumPlanes());
    for (int i = 0; i < tree.GetNumPlanes(); ++i)
        block.Write(tree.GetPlane(i));
}

FuzzBytes OldRecord(unsigned int nVersion, eFluidVolume const& fluid)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock room(file, 1);
        cWriteBlock record(file, nVersion);
        if (nVersion == 3)
            record.WriteBase(fluid.GetVolume());
        else
            WriteOldTree(record, *fluid.GetVolume());
        record.Write(fluid.m_fDensity);
        record.Write(fluid.m_fAddedDrag);
        if (nVersion == 1)
            record.Write(0u);
        record.End();
        room.End();
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz fluid seeds", 1u << 20, 0);
    auto* pTemplate = static_cast<eDynamicFluidTemplate*>(eDynamicFluidTemplate::New(&pool, nullptr));
    seeds.Add("template", FuzzPrefixed(0, FuzzSeeds::WriteFile([&](cFile& file) { pTemplate->Write(file); })));
    pTemplate->m_fSizeX = 12.0f;
    pTemplate->m_fSizeY = 0.5f;
    pTemplate->m_fSizeZ = 2.0f;
    pTemplate->m_fDensity = 1.3f;
    pTemplate->m_fAddedDrag = 0.75f;
    seeds.Add("template_flat", FuzzPrefixed(0, FuzzSeeds::WriteFile([&](cFile& file) { pTemplate->Write(file); })));

    eFluidVolume const none(nullptr);
    seeds.Add("volume_none", FuzzPrefixed(1, FuzzSeeds::WriteFile([&](cFile& file) { none.Write(file); })));
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, pTemplate, &pGeom);
    eFluidVolume const& box = *static_cast<eDynamicFluid*>(pGeom)->m_pFluidVolume;
    seeds.Add("volume_box", FuzzPrefixed(1, FuzzSeeds::WriteFile([&](cFile& file) { box.Write(file); })));
    for (unsigned int nVersion = 1; nVersion <= 3; ++nVersion)
        seeds.Add("old_v" + std::to_string(nVersion), FuzzPrefixed(2, OldRecord(nVersion, box)));
    delete pGeom;
    delete pTemplate;
}
