// Seeds of the material target: for every class of the table, its object
// file as the material saves itself (cObject::Save), with its defaults and,
// where the table fills one, with fields of every kind set (generators,
// modes, colours).
#include "fuzz/material/FuzzMaterialClasses.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "tests/fixtures/TestFactory.h"

#include <string>

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz material seeds", 256 * 1024, 0);
    for (FuzzMaterialClass const& row : FuzzMaterialClasses()) {
        for (bool bFilled : {false, true}) {
            if (bFilled && !row.pFill)
                continue;
            auto* pMaterial = static_cast<eMaterial*>(cType::s_types[row.nTypeId].GetNewFunc()(&pool, nullptr));
            FuzzCheck(pMaterial != nullptr, "a seed material cannot be made");
            pMaterial->SetGUID(cGUID(0x4D540000 + row.nTypeId, bFilled ? 2 : 1));
            if (bFilled)
                row.pFill(*pMaterial);
            seeds.Add(std::to_string(row.nTypeId) + (bFilled ? "-filled" : "-default"), FuzzSeeds::Saved(*pMaterial));
            delete pMaterial;
        }
    }
}
