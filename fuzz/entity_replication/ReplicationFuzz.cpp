/*
 * Builds the world that the entity-replication target and its seeds work in, and moves an entity's
 * state to and from a byte buffer. The constructor fills one template and then makes the parent
 * entity from it; Entity makes further ones on request, and the destructor takes the entities down
 * before the factory that made them. Capture and restore choose visitor mode, stream and entry
 * point from the same mode byte, so bytes captured under one byte have to be restored under a
 * matching one.
 */
#include "fuzz/entity_replication/ReplicationFuzz.h"

#include "entity/controllers/gcSubGeomConfigs.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "fuzz/entity/EntityFuzz.h"
#include "net/gcReplicationVisitor.h"
#include "platform/eSoundData.h"
#include "script/gcNamedSet.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

C_TYPE_DEFINE(FuzzPartialController, gcPartialEntityController, .m_nTypeId = 1008);
C_TYPE_DEFINE(FuzzPartialTemplate, gcPartialEntityControllerTemplate, .m_nTypeId = 1009);

namespace {

// The model the sub-geometries are made of, registered for the process.
model_animation::AnimatedModel& Rig()
{
    // Built on the first call and kept until the process ends, so worlds made one after another
    // point their configurations at the same model.
    static model_animation::AnimatedModel s_rig(3);
    return s_rig;
}

} // namespace

FuzzReplicationWorld::FuzzReplicationWorld(cMemPool& pool) : m_pool(pool)
{
    FuzzEntityGlobals();
    m_pFactory = TestFactory::Create(&pool, {172, 183, 143, 141, 39, 47, 31, 25});
    FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
    m_pTemplate = static_cast<gcEntityTemplate*>(
        m_pFactory->CreateObject(gcEntityTemplate::Type(), kFuzzEntityTemplateGuid, false, 0, true));
    FuzzCheck(m_pTemplate != nullptr, "the template cannot be made");
    m_pTemplate->SetLoadResult(true);
    FuzzFillEntityTemplate(*m_pTemplate, pool);

    auto* const pEnumeration = static_cast<gcEnumeration*>(
        m_pFactory->CreateObject(gcEnumeration::Type(), cGUID(0x52455045u, 171), false, 0, true));
    FuzzCheck(pEnumeration != nullptr, "the enumeration cannot be made");
    pEnumeration->SetLoadResult(true);
    pEnumeration->m_nEnumFlags = gcEnumeration::FLAG_INDEXED | gcEnumeration::FLAG_REPLICATED_ENTRIES;
    // Three entries, so indices 0 to 2 are in range; the seeds write variable and timer slot 2,
    // the last one.
    pEnumeration->m_nCount = 3;
    cHandleT<gcEnumeration> const enumeration(pEnumeration);
    auto* const pVariables = FuzzMake<gcFloatSet>(pool, m_pTemplate);
    pVariables->m_enumeration = enumeration;
    pVariables->SetSize(3);
    pVariables->m_values[1] = 0.5f;
    m_pTemplate->m_variableSets.Add(pVariables);
    FuzzCheck(m_pTemplate->m_timeSinceEnumerations.SetSize(1, enumeration) &&
                  m_pTemplate->m_relationshipEnumerations.SetSize(1, enumeration),
              "the template's sets cannot be sized");
    m_pTemplate->m_partialControllers.Add(FuzzMake<FuzzPartialTemplate>(pool, m_pTemplate));
    for (int i = 0; i < 2; ++i) {
        auto* const pConfig = FuzzMake<gcDynamicModelConfig>(pool, m_pTemplate);
        pConfig->m_geomTemplate = cHandleT<eGeomTemplate>(&Rig().modelTemplate);
        pConfig->m_bControllable = true;
        m_pTemplate->m_geomConfigs.Add(pConfig);
    }
    m_pSound = static_cast<eSoundData*>(
        m_pFactory->CreateObject(eSoundDataMap::Type(), cGUID(0x534E4455u, 47), false, 0, true));
    FuzzCheck(m_pSound != nullptr, "the sound data cannot be made");
    m_pSound->SetLoadResult(true);
    m_pSound->m_length = 1200;
    // Nothing above adds a sound configuration, so slot 0 has to come from FuzzFillEntityTemplate.
    m_pTemplate->m_soundConfigs[0]->m_soundData = cHandleT<eSoundData>(m_pSound);

    // Comes last because Entity resets the new object with the template in place, and the template
    // must be complete by then.
    m_pParent = Entity(s_nParent);
    m_pParent->Activate(true);
}

FuzzReplicationWorld::~FuzzReplicationWorld()
{
    // The owner's part: off the active list and the attach tree first.
    gcEntity::DestroyAll(&m_pool);
    m_pFactory->Clean(false);
    delete m_pFactory;
}

// The GUID depends on nId alone: id 2 gives 0x52454E02 with 140 in each world. Within one world
// each entity needs an id of its own.
gcEntity* FuzzReplicationWorld::Entity(uint32_t nId)
{
    auto* const pEntity = static_cast<gcEntity*>(
        m_pFactory->CreateObject(gcEntity::Type(), cGUID(0x52454E00u + nId, 140), false, 0, true));
    FuzzCheck(pEntity != nullptr, "an entity cannot be made");
    pEntity->SetLoadResult(true);
    pEntity->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
    pEntity->Reset(&m_pool, false);
    pEntity->AddToWorld(&m_world);
    return pEntity;
}

namespace {

uint32_t Mode(uint8_t nByte, bool bWrite)
{
    // Either bit selects the saved-game modes, whatever the forced bit says: 0x4 and 0x6 both
    // save, while 0x2 is a network update.
    if (nByte & (kFuzzReplicationSaved | kFuzzReplicationDynamic))
        return bWrite ? gcReplicationVisitor::MODE_SAVE_WRITE : gcReplicationVisitor::MODE_SAVE_READ;
    return bWrite ? gcReplicationVisitor::MODE_NET_UPDATE_WRITE : gcReplicationVisitor::MODE_NET_UPDATE_READ;
}

} // namespace

FuzzBytes FuzzReplicationCapture(gcEntity& entity, uint8_t nByte)
{
    // The zero fill gives bits that are not written the same value in each capture; the target
    // compares captures byte for byte.
    FuzzBytes bytes(16 * 1024, 0);
    cOutStream out(bytes.data(), static_cast<int>(bytes.size()));
    gcReplicationVisitor visitor(Mode(nByte, true));
    if (nByte & (kFuzzReplicationSaved | kFuzzReplicationDynamic))
        visitor.SetMemCardStream(&out);
    else
        visitor.SetNetStream(&out, 0, (nByte & kFuzzReplicationForced) != 0, false);
    // The list call is static and takes no entity, so the entity argument plays no part in this
    // branch.
    if (nByte & kFuzzReplicationDynamic)
        gcEntity::MemoryCardReplicateDynamic(visitor);
    else
        entity.Replicate(&visitor);
    FuzzCheck(!out.m_bOverflow, "a capture overflows its buffer");
    // Rounds the bit count up to whole bytes: 13 bits give (13 + 7) / 8 = 2.
    bytes.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8));
    return bytes;
}

bool FuzzReplicationRestore(gcEntity& entity, FuzzBytes const& bytes, uint8_t nByte)
{
    cInStream in(bytes.data(), static_cast<int>(bytes.size()));
    gcReplicationVisitor visitor(Mode(nByte, false));
    if (nByte & (kFuzzReplicationSaved | kFuzzReplicationDynamic))
        visitor.SetMemCardStream(&in);
    else
        visitor.SetNetStream(&in, 0, (nByte & kFuzzReplicationForced) != 0, false);
    if (nByte & kFuzzReplicationDynamic)
        gcEntity::MemoryCardReplicateDynamic(visitor);
    else
        entity.Replicate(&visitor);
    // Arbitrary input may well end early, so an overflow is returned here and not raised as a
    // finding. The entity may already hold part of what was read.
    return !in.m_bOverflow;
}
