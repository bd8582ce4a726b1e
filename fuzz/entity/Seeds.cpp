// Seeds of the entity target, written by the objects' own writers in the
// target's factory: a template with a geometry, a sound and a rumble
// configuration and a simple and a stationary controller template (the
// simple one with an attack set and an animation configuration set), and a
// placed entity naming it; the same entity naming no template; the entity
// as version 16; and the template alone.
#include "fuzz/entity/EntityFuzz.h"

#include "core/cEndian.h"
#include "entity/gcEntity.h"

namespace {

// Where the version of the file's first block lies.
constexpr size_t kVersionAt = 16;

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz entity seeds", 1u << 20, 0);
    FuzzEntityGlobals();
    gcEntityTemplate* pTemplate = nullptr;
    TestFactory* pFactory = FuzzEntityFactory(&pool, &pTemplate);
    FuzzFillEntityTemplate(*pTemplate, pool);
    FuzzBytes const templateFile = FuzzDisc::Written(*pTemplate);

    auto* pEntity = FuzzMake<gcEntity>(pool, nullptr);
    pEntity->m_template = cHandleT<gcEntityTemplate>(pTemplate);
    pEntity->m_nInitialController = 0;
    pEntity->m_nStoredWord = 0x454E5449u;
    FuzzBytes const entityFile = FuzzDisc::Written(*pEntity);
    seeds.Add("entity_with_controllers", FuzzParts::Join({templateFile, entityFile}));
    FuzzBytes v16 = entityFile;
    cStoreBigEndian(v16.data() + kVersionAt, uint32_t{16});
    seeds.Add("entity_v16", FuzzParts::Join({templateFile, v16}));
    seeds.Add("template_only", FuzzParts::Join({templateFile, {}}));
    pEntity->m_template = cHandleT<gcEntityTemplate>();
    seeds.Add("entity_without_template", FuzzParts::Join({templateFile, FuzzDisc::Written(*pEntity)}));

    delete pEntity;
    pFactory->Clean(false);
    delete pFactory;
}
