#pragma once
// What the entity target and its seeds share: a factory whose groups hold
// enumerations, entity templates, sound data, animations, geometry
// templates, custom animations, custom attacks and state machines, the
// template an entity names (registered under a known GUID), and the game
// globals with the system messages, made once.
#include "core/cGUID.h"
#include "core/cMemPool.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/controllers/gcStationaryController.h"
#include "entity/gcEntitySoundConfig.h"
#include "entity/gcEntityTemplate.h"
#include "fuzz/entity_template/EntityTemplateFuzz.h"
#include "fuzz/support/FuzzSupport.h"
#include "game/gcGameGlobals.h"
#include "tests/fixtures/TestFactory.h"

// The entity template's GUID and the files of both parts.
inline constexpr cGUID kFuzzEntityTemplateGuid{0x45544655u, 142};
inline constexpr char const* kFuzzEntityTemplatePath = "EntityTemplates/fuzz_entity.et";
inline constexpr char const* kFuzzEntityPath = "Entities/fuzz_entity.ent";

// The factory in pPool with the registered, loaded template; a factory
// that cannot be made is a finding.
inline TestFactory* FuzzEntityFactory(cMemPool* pPool, gcEntityTemplate** ppTemplate)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {172, 143, 47, 39, 31, 407, 462, 183});
    FuzzCheck(pFactory != nullptr, "the factory cannot be made");
    *ppTemplate = static_cast<gcEntityTemplate*>(
        pFactory->CreateObject(gcEntityTemplate::Type(), kFuzzEntityTemplateGuid, false, 0, true));
    FuzzCheck(*ppTemplate != nullptr, "the template cannot be made");
    (*ppTemplate)->SetLoadResult(true);
    return pFactory;
}

// The system messages' enumeration, made once for the process.
inline void FuzzEntityGlobals()
{
    static cDynamicMemPool s_pool("Fuzz entity globals", 64 * 1024, 0);
    if (!gcGameGlobals::s_pInstance)
        FuzzCheck(gcGameGlobals::New(&s_pool, nullptr) != nullptr, "the game globals cannot be made");
}

// The template's parts the entity targets build on: a geometry
// configuration on node "Back", a sound configuration on "Mouth", a rumble
// configuration, a simple controller template (an attack set of one
// attack, an animation configuration set of one configuration) and a
// stationary one, the second the default.
inline void FuzzFillEntityTemplate(gcEntityTemplate& entityTemplate, cMemPool& pool)
{
    entityTemplate.m_nDefaultController = 1;
    auto* pGeom = FuzzMake<gcEntityGeomConfig>(pool, &entityTemplate);
    pGeom->m_node.Set("Back");
    entityTemplate.m_geomConfigs.Add(pGeom);
    auto* pSound = FuzzMake<gcEntitySoundConfig>(pool, &entityTemplate);
    pSound->m_node.Set("Mouth");
    entityTemplate.m_soundConfigs.Add(pSound);
    entityTemplate.m_rumbleConfigs.Add(FuzzMake<gcEntityRumbleConfig>(pool, &entityTemplate));
    auto* pSimple = FuzzMake<gcSimpleControllerTemplate>(pool, &entityTemplate);
    pSimple->m_fSpeedSmoothing = 0.5f;
    auto* pSet = FuzzMake<gcEntityAttackSet>(pool, pSimple);
    pSet->m_attacks.Add(FuzzMake<gcEntityAttack>(pool, pSet));
    pSimple->m_attackSets.Add(pSet);
    auto* pConfigs = FuzzMake<gcEntityAnimationConfigSet>(pool, pSimple);
    pConfigs->m_configs.Add(FuzzMake<gcEntityAnimationConfig>(pool, pConfigs));
    pSimple->m_animationConfigSets.Add(pConfigs);
    entityTemplate.m_controllers.Add(pSimple);
    entityTemplate.m_controllers.Add(FuzzMake<gcStationaryControllerTemplate>(pool, &entityTemplate));
}
