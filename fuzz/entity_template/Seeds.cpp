// Seeds of the entity-template target, written by the objects' own
// writers in the target's factory: templates (empty; one with every array
// filled, a geometry configuration of each kind (a colliding curve with
// its event, parameters and ignored entities among them), the creature,
// rigid-body and projectile controller templates, a partial body and a
// look-at controller, two relationship enumerations with defaults and
// categories of both; the same with relationship defaults off; one as
// version 16), custom
// animations (a configuration with sounds, events, a timed event and a
// sound channel; one without a configuration) and custom attacks (helpers
// and a hit window; one without an attack); the sample game's character.
#include "fuzz/entity_template/EntityTemplateFuzz.h"
#include "fuzz/support/FuzzSampleDisc.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "entity/controllers/gcBipedController.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcFlyingController.h"
#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/controllers/gcProjectileController.h"
#include "entity/controllers/gcRigidBodyController.h"
#include "entity/controllers/gcSubGeomConfigs.h"
#include "entity/gcEntityCustomAnimation.h"
#include "entity/gcEntityCustomAttack.h"
#include "entity/gcEntitySoundConfig.h"
#include "entity/gcEntityTemplate.h"
#include "script/gcDoLog.h"
#include "script/gcNamedSet.h"
#include "script/values/gcValue.h"

#include <string>

namespace {

// Where the version of the file's first block lies.
constexpr size_t kVersionAt = 16;

// The target takes the first byte modulo kFuzzReaderCount to choose its reader and treats the rest
// as the object's file. A custom attack is thus led by 2, and 2 % 3 = 2 reaches the attack reader.
void AddSeed(FuzzSeeds& seeds, std::string const& name, uint8_t nReader, cBase const& object)
{
    seeds.Add(name, FuzzPrefixed(nReader, FuzzDisc::Written(object)));
}

// Returns a template without an owner, which the caller deletes. Both enumerations must already be
// loaded and filled, since keys are taken from them and the reset at the end sizes the default
// sets by them.
gcEntityTemplate* FullTemplate(cMemPool& pool, gcEnumeration* pIndexed, gcEnumeration* pNamed)
{
    auto* pTemplate = FuzzMake<gcEntityTemplate>(pool, nullptr);
    // The defaults flag has to be set before the reset below: without it the template ends up with
    // no default sets, and the two assignments after the reset would have no slots to write to.
    pTemplate->m_nTemplateFlags = gcEntityTemplate::TEMPLATE_RELATIONSHIP_DEFAULTS | 0x09;
    pTemplate->m_nNetworkFlags = gcEntityTemplate::NETWORK_KEEP_OWNER;
    pTemplate->m_nInstanceSize = 8192;
    pTemplate->m_nDefaultController = -1;
    pTemplate->m_nReplicationMode = gcEntityTemplate::REPLICATION_LOCAL_ONLY;
    pTemplate->m_attachNode.Set("Hand");
    pTemplate->m_spawnNode.Set("Muzzle");
    auto* pGeom = FuzzMake<gcEntityGeomConfig>(pool, nullptr);
    pGeom->m_node.Set("Back");
    pGeom->m_bControllable = true;
    pTemplate->m_geomConfigs.Add(pGeom);
    // One configuration of each class that names a controller.
    gcEntityGeomConfig* const pKinds[] = {
        FuzzMake<gcDynamicModelConfig>(pool, nullptr), FuzzMake<gcGeomTrailConfig>(pool, nullptr),
        FuzzMake<gcShadowConfig>(pool, nullptr), FuzzMake<gcParticleSystemConfig>(pool, nullptr)};
    for (gcEntityGeomConfig* pKind : pKinds) {
        pKind->m_bControllable = true;
        pTemplate->m_geomConfigs.Add(pKind);
    }
    // The creature controllers' templates with their own fields set.
    auto* pPlayer = FuzzMake<gcPCBipedControllerTemplate>(pool, pTemplate);
    pPlayer->m_bFreeOrientation = true;
    pTemplate->m_controllers.Add(pPlayer);
    auto* pBiped = FuzzMake<gcNPCBipedControllerTemplate>(pool, pTemplate);
    // All four bytes differ, so a byte-order mistake on only one side, writing or reading, changes
    // the value. The flying template below stores zero in its field of the same name.
    pBiped->m_nReservedValue = 0x12345678;
    pTemplate->m_controllers.Add(pBiped);
    auto* pFlyer = FuzzMake<gcNPCFlyingControllerTemplate>(pool, pTemplate);
    pFlyer->m_nReservedValue = 0;
    pTemplate->m_controllers.Add(pFlyer);
    // A colliding curve with an event, its parameters and ignored entities.
    auto* pCurve = FuzzMake<gcGeomCurveConfig>(pool, nullptr);
    pCurve->m_bCollide = true;
    pCurve->m_nCollisionSegments = 3;
    pCurve->m_bTouchSurfaces = true;
    pCurve->m_collisionKey = pNamed->Get(0);
    // The action is made with the event that holds it as its owner, and the other event actions in
    // these seeds follow the same pattern.
    pCurve->m_onCollide.GetActions().SetFirst(FuzzMake<gcDoLog>(pool, &pCurve->m_onCollide));
    pCurve->m_eventParams.Set(FuzzMake<gcDesiredEventParams>(pool, pCurve));
    pCurve->m_ignoredEntities.SetSize(2, gcDesiredEntityHelper(gcDesiredEntityHelper::EntityParticipant1));
    pTemplate->m_geomConfigs.Add(pCurve);
    // Rigid-body and projectile controllers, a partial body and a look-at.
    pTemplate->m_controllers.Add(FuzzMake<gcRigidBodyControllerTemplate>(pool, nullptr));
    auto* pProjectile = FuzzMake<gcProjectileControllerTemplate>(pool, nullptr);
    pProjectile->m_nProjectileFlags = gcProjectileControllerTemplate::FLAG_SPHERE_CAST | 0x3;
    pProjectile->m_fCastRadius = 0.25f;
    pProjectile->m_bHitPassThrough = true;
    pTemplate->m_controllers.Add(pProjectile);
    auto* pBody = FuzzMake<gcPartialBodyControllerTemplate>(pool, nullptr);
    // Index 2 is the last entry of the indexed enumeration, whose count is 3.
    pBody->m_key = pIndexed->Get(2);
    pBody->m_nPartialAnimationIndex = 1;
    // Ownership nests here: the body owns the set, and the set owns the configuration added to it.
    auto* pBodyConfigs = FuzzMake<gcEntityAnimationConfigSet>(pool, pBody);
    pBodyConfigs->m_configs.Add(FuzzMake<gcEntityAnimationConfig>(pool, pBodyConfigs));
    pBody->m_animationConfigSets.Add(pBodyConfigs);
    pBody->m_attackSets.Add(FuzzMake<gcEntityAttackSet>(pool, pBody));
    pTemplate->m_partialControllers.Add(pBody);
    auto* pLookAt = FuzzMake<gcLookAtControllerTemplate>(pool, nullptr);
    pLookAt->m_nLookAtIndex = 0;
    pTemplate->m_partialControllers.Add(pLookAt);
    auto* pSound = FuzzMake<gcEntitySoundConfig>(pool, nullptr);
    pSound->m_node.Set("Mouth");
    pSound->m_nStartTime = 60;
    pTemplate->m_soundConfigs.Add(pSound);
    pTemplate->m_rumbleConfigs.Add(FuzzMake<gcEntityRumbleConfig>(pool, nullptr));
    auto* pConstants = FuzzMake<gcFloatSet>(pool, nullptr);
    pConstants->m_enumeration = cHandleT<gcEnumeration>(pIndexed);
    pConstants->SetSize(3);
    pTemplate->m_constantSets.Add(pConstants);
    // Unlike the constant set above, this one is given neither an enumeration nor a size, so the
    // file holds a set of each sort.
    pTemplate->m_variableSets.Add(FuzzMake<gcFloatSet>(pool, nullptr));
    pTemplate->m_timeSinceEnumerations.SetSize(1, cHandleT<gcEnumeration>(pNamed));
    // Both slots start out as the indexed enumeration and the next line replaces slot 1, which
    // leaves indexed at 0 and named at 1. The default sets below follow this order.
    pTemplate->m_relationshipEnumerations.SetSize(2, cHandleT<gcEnumeration>(pIndexed));
    pTemplate->m_relationshipEnumerations[1] = cHandleT<gcEnumeration>(pNamed);
    pTemplate->m_categories.SetSize(3, pIndexed->Get(1));
    pTemplate->m_categories[1] = pNamed->Get(0);
    // Index 7 lies past the three entries of the indexed enumeration. The target expects
    // HasCategory to find a listed key only when IsValidKey accepts it, and this key puts that
    // rule to use.
    pTemplate->m_categories[2] = pIndexed->Get(7);
    // The reset creates one default set for each relationship enumeration, as long as that
    // enumeration: three slots for set 0 and two for set 1. It must follow the enumeration
    // assignments and precede the writes to [0][1] and [1][0], which rely on those sizes.
    pTemplate->Reset(&pool, false);
    // Each default names the other set's enumeration. The target's factory makes both enumerations
    // again under the same GUIDs, so the stored handles have something to resolve to when the file
    // is read.
    pTemplate->m_relationshipDefaults[0][1] = cHandle(pNamed);
    pTemplate->m_relationshipDefaults[1][0] = cHandle(pIndexed);
    return pTemplate;
}

// A new custom animation already holds a configuration, which is filled in place here. The caller
// deletes the result.
gcEntityCustomAnimation* FullCustomAnimation(cMemPool& pool)
{
    auto* pCustom = FuzzMake<gcEntityCustomAnimation>(pool, nullptr);
    gcEntityAnimationConfig* pConfig = pCustom->m_pConfig.Get();
    pConfig->m_nAnimationFlags = 0x3C;
    // Two handles that name no sound, so the array has a length while its entries are empty.
    pConfig->m_sounds.SetSize(2, cHandleT<eSoundData>());
    auto* pEvents = FuzzMake<gcAnimationEvents>(pool, pConfig);
    pEvents->m_onStarted.GetActions().SetFirst(FuzzMake<gcDoLog>(pool, &pEvents->m_onStarted));
    pConfig->m_pEvents.Set(pEvents);
    auto* pTimed = FuzzMake<gcAnimationEvent>(pool, nullptr);
    pTimed->m_nTime = 30;
    auto* pLog = FuzzMake<gcDoLog>(pool, &pTimed->m_event);
    // The message is 82 characters long, and the target requires a timed event's name to stay
    // within 79. A name built from this text therefore has to be cut short.
    pLog->SetMessage("a timed event whose script text runs on for longer than any name an event is given");
    pTimed->m_event.GetActions().SetFirst(pLog);
    pConfig->m_timedEvents.Add(pTimed);
    // The target accepts only a gcValue in the sound channel, and a number value meets that.
    auto* pChannel = FuzzMake<gcValNumber>(pool, pConfig);
    pChannel->SetValue(1.0f);
    pConfig->m_pSoundChannel.Set(pChannel);
    return pCustom;
}

// As with the custom animation, the attack inside already exists on a new object and is filled in
// place; the caller deletes the result.
gcEntityCustomAttack* FullCustomAttack(cMemPool& pool)
{
    auto* pCustom = FuzzMake<gcEntityCustomAttack>(pool, nullptr);
    gcEntityAttack* pAttack = pCustom->m_pAttack.Get();
    pAttack->m_nActiveStart = 10;
    pAttack->m_nActiveEnd = 40;
    pAttack->m_nCollisionMask = 0x5;
    pAttack->m_bCastOption = true;
    pAttack->m_bTouchSurfaces = true;
    for (char const* pNode : {"Fist", "Foot"}) {
        auto* pHelper = FuzzMake<gcEntityAttackHelper>(pool, nullptr);
        // Set takes a format string, so the node name goes in as an argument and is not itself
        // read as a format.
        pHelper->m_node.Set("%s", pNode);
        pAttack->m_helpers.Add(pHelper);
    }
    pAttack->m_onHit.GetActions().SetFirst(FuzzMake<gcDoLog>(pool, &pAttack->m_onHit));
    return pCustom;
}

} // namespace

// Each object is written, changed in place for its next variant and then deleted, so the order of
// the seeds matters: the full form comes before the reduced one. All objects are gone before the
// factory is cleaned, because the template holds handles to the factory's enumerations, and the
// factory goes before the pool it was made in.
void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz entity template seeds", 1u << 20, 0);
    gcEnumeration* pIndexed = nullptr;
    gcEnumeration* pNamed = nullptr;
    TestFactory* pFactory = FuzzEntityTemplateFactory(&pool, &pIndexed, &pNamed);

    // Written just as it was constructed, with no reset and no members added.
    gcEntityTemplate* pEmpty = FuzzMake<gcEntityTemplate>(pool, nullptr);
    AddSeed(seeds, "template_empty", kFuzzTemplateReader, *pEmpty);
    delete pEmpty;
    gcEntityTemplate* pFull = FullTemplate(pool, pIndexed, pNamed);
    AddSeed(seeds, "template_full", kFuzzTemplateReader, *pFull);
    FuzzBytes v16 = FuzzPrefixed(kFuzzTemplateReader, FuzzDisc::Written(*pFull));
    // The reader byte moves the file along by one, so the version lies at 1 + 16 = 17 and bytes 17
    // to 20 become 00 00 00 10. Only the number changes: the rest of the file keeps the layout the
    // current writer gave it.
    cStoreBigEndian(v16.data() + 1 + kVersionAt, uint32_t{16});
    seeds.Add("template_v16", v16);
    // Clears the whole flag byte, not just the defaults flag. The reset then drops the default
    // sets, while the relationship enumerations themselves stay in the template and are still
    // written.
    pFull->m_nTemplateFlags = 0;
    pFull->Reset(&pool, false);
    AddSeed(seeds, "template_no_defaults", kFuzzTemplateReader, *pFull);
    delete pFull;
    // The sample game's character: a player's biped on a dynamic model.
    seeds.Add("sample_character",
              FuzzPrefixed(kFuzzTemplateReader, FuzzSampleFile("EntityTemplates/5A4D000000000907.et")));

    gcEntityCustomAnimation* pAnimation = FullCustomAnimation(pool);
    AddSeed(seeds, "custom_animation_full", kFuzzCustomAnimationReader, *pAnimation);
    // Emptying the slot gives the file an object without its configuration, a case the target's
    // CheckConfig passes over by returning at once on null.
    pAnimation->m_pConfig.Set(nullptr);
    AddSeed(seeds, "custom_animation_none", kFuzzCustomAnimationReader, *pAnimation);
    delete pAnimation;

    gcEntityCustomAttack* pAttack = FullCustomAttack(pool);
    AddSeed(seeds, "custom_attack_full", kFuzzCustomAttackReader, *pAttack);
    // With no attack, the target only checks that a search through no sets fails with both indices
    // at -1, and skips the rest of the attack checks.
    pAttack->m_pAttack.Set(nullptr);
    AddSeed(seeds, "custom_attack_none", kFuzzCustomAttackReader, *pAttack);
    delete pAttack;

    // The enumerations were made by the factory and are left to it; they are not deleted one by
    // one like the objects from FuzzMake.
    pFactory->Clean(false);
    delete pFactory;
}
