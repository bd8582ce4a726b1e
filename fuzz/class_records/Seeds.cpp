// Seeds of the class-records target: a sprite material set written by its
// own writer empty and holding two standard sprite materials of the factory
// (one of them twice, one slot empty); a sound record; a biped controller
// record.
#include "fuzz/class_records/ClassRecords.h"

#include "core/cFile.h"
#include "render/eStandardSpriteMtl.h"

#include <vector>

namespace {

FuzzBytes Input(FuzzRecordClass kind, cBase const& object)
{
    return FuzzPrefixed(static_cast<uint8_t>(kind), FuzzDisc::Written(object));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cMemPool& pool = FuzzRecordPool();
    {
        FuzzRecordFactory factory;
        eMaterial const* materials[2];
        for (uint32_t i = 0; i < 2; ++i)
            materials[i] = static_cast<eMaterial const*>(
                factory.Get()->CreateObject(eStandardSpriteMtl::Type(), cGUID(0x53500000 + i, 0x77), false, 0, true));
        std::vector<int> const slots[] = {{}, {1, -1, 1, 0}};
        for (size_t n = 0; n < 2; ++n) {
            auto* pSet = static_cast<eSpriteMtlSet*>(FuzzNewRecord(FuzzRecordClass::SpriteMtlSet, pool));
            pSet->m_materials.SetSize(static_cast<int>(slots[n].size()), cHandleT<eMaterial>());
            for (size_t i = 0; i < slots[n].size(); ++i)
                if (slots[n][i] >= 0)
                    pSet->m_materials[static_cast<int>(i)] = cHandleT<eMaterial>(materials[slots[n][i]]);
            seeds.Add(n == 0 ? "sprite_set_empty" : "sprite_set", Input(FuzzRecordClass::SpriteMtlSet, *pSet));
            delete pSet;
        }
    }
    for (FuzzRecordClass kind : {FuzzRecordClass::Sound, FuzzRecordClass::Biped}) {
        cBase* pObject = FuzzNewRecord(kind, pool);
        seeds.Add(kind == FuzzRecordClass::Sound ? "sound" : "biped", Input(kind, *pObject));
        delete pObject;
    }
}
