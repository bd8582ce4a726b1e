#pragma once
// An entity template: the authored archetype entities are built from (the
// model, its sub-geometries, sounds and rumble effects, the controllers,
// constants and variables, the timed enumerations, its categories and its
// relationship sets with their default members) plus the spawn and network
// settings. Placed entities name their template by handle; entities made
// while the game runs are spawned from it by CreateDynamicInstance.
//
// A relationship set is keyed by an enumeration of relationshipEnumerations;
// each entry of it names one slot holding at most one object, addressed by
// an enumeration key (the enumeration selects the set, the entry's index the
// slot). relationshipDefaults[set][slot] holds the template's default.
// A template belongs to every category whose key is in categories; a key
// matches only when both its words are equal.
//
// File block, version 17 (16 is read alike; another version skips the
// block and fails): the object record, templateFlags (u8), model (handle),
// geomConfigs, controllers, partialControllers, constantSets, variableSets
// (owned arrays: s32 count, then each element as a polymorphic member),
// timeSinceEnumerations (s32 count, handles), soundConfigs, rumbleConfigs
// (owned arrays), relationshipEnumerations (s32 count, handles), categories
// (s32 count, pairs of a handle and a u32 entry word), instanceSize (u32),
// attachNode, spawnNode (names), defaultController (s8), replicationMode
// (s32), spareValue (u32), relationshipDefaults (s32 set count, per set an
// s32 count and handles), networkFlags (u8). Reset(pool, false) runs after
// reading; instanceSize is used as stored. A count that is negative or
// larger than the bytes left fails the read before its storage is taken,
// and a template whose file is damaged keeps none of its arrays. A member
// of another class than its array holds leaves its slot empty.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cName.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"

#include <cstdint>

struct cGUID;
class eGeomTemplate;
class gcEntity;
class gcEntityControllerTemplate;
class gcEntityGeomConfig;
class gcEntityRumbleConfig;
class gcEntitySoundConfig;
class gcFloatSet;
class gcPartialEntityControllerTemplate;

class gcEntityTemplate : public cObject {
    // Type id 142, parent cObject, folder "EntityTemplates", extension "et",
    // flags 5.
    C_TYPE(gcEntityTemplate)

public:
    // Bits of m_nTemplateFlags.
    enum : uint8_t {
        // The model samples the light grid as it moves.
        TEMPLATE_LIGHTING_FOLLOWS = 0x01,
        // Dynamic instances are not written into saved games.
        TEMPLATE_NOT_SAVED = 0x02,
        // The template keeps default members for its relationship sets.
        TEMPLATE_RELATIONSHIP_DEFAULTS = 0x04,
        // The model's bin-geometry flag is switched on.
        TEMPLATE_BIN_GEOMETRY = 0x08,
    };
    // Bit of m_nNetworkFlags: instances keep their network owner.
    static constexpr uint8_t NETWORK_KEEP_OWNER = 0x01;

    // The replication modes of instances.
    enum : int32_t {
        REPLICATION_REPLICATED = 0,
        REPLICATION_LOCAL_UNRELIABLE = 1,
        REPLICATION_LOCAL_ONLY = 2,
        REPLICATION_LOCAL_RELIABLE = 3,
    };

    static constexpr unsigned int s_nVersion = 17;

    explicit gcEntityTemplate(cBase* pOwner);
    // Frees every array and the objects the owned ones hold.
    ~gcEntityTemplate() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Resets the constant sets, variable sets, controllers and partial
    // controllers, in that order; then sizes the relationship defaults: none
    // without TEMPLATE_RELATIONSHIP_DEFAULTS, else one set per relationship
    // enumeration (leading sets kept), each resized to its enumeration's
    // entry count when that enumeration resolves and is loaded.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Every field of a template (another class is refused); the arrays are
    // copied into this template's pool.
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then every handle and owned object.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Spawns an entity from the template in the game's dynamic-instance
    // pool: a zero guid asks for a generated one, nControllerIndex of 0 or
    // more overrides m_nDefaultController, nNetClientId of 0 or more sets
    // the network owner (negative: this peer). Null when no entity can be
    // made.
    gcEntity* CreateDynamicInstance(cGUID const& guid, int nControllerIndex, int nNetClientId);
    // Destroys a dynamic instance and releases its block.
    static void FreeDynamicInstance(gcEntity* pEntity);

    // The index of the equal handle in m_relationshipEnumerations, or -1.
    int FindRelationshipSetIndex(cHandleT<gcEnumeration> enumeration) const;
    // Writes the set index of key's enumeration (or -1) to *pSetIndex and,
    // when the set exists and key is valid in its enumeration, the key's
    // entry index to *pEntryIndex (else -1). The bool is not used.
    void FindRelationshipSet(gcEnumerationKey const& key, bool bUnused, int* pSetIndex, int* pEntryIndex) const;
    // Copies the live default members of enumeration's set into ppOut: 0
    // when there is no such set or no defaults for it, else the smaller of
    // the set's slot count and nMaxCount objects (null for an empty or
    // stale handle); returns the count.
    int GetRelationships(cHandleT<gcEnumeration> enumeration, int nMaxCount, cObject** ppOut) const;
    // Whether key is valid in its enumeration and m_categories holds an
    // equal key.
    bool HasCategory(gcEnumerationKey const& key) const;

    // Bytes reserved in the dynamic-instance pool for one spawned entity.
    uint32_t m_nInstanceSize = 0;
    cHandleT<eGeomTemplate> m_model;
    cBaseArrayT<gcEntityGeomConfig*> m_geomConfigs{this};
    cBaseArrayT<gcEntitySoundConfig*> m_soundConfigs{this};
    cBaseArrayT<gcEntityRumbleConfig*> m_rumbleConfigs{this};
    cBaseArrayT<gcEntityControllerTemplate*> m_controllers{this};
    cBaseArrayT<gcPartialEntityControllerTemplate*> m_partialControllers{this};
    // Index into m_controllers of the controller active after activation;
    // negative: none.
    int8_t m_nDefaultController = 0;
    uint8_t m_nTemplateFlags = 0;
    uint8_t m_nNetworkFlags = 0;
    cBaseArrayT<gcFloatSet*> m_constantSets{this};
    cBaseArrayT<gcFloatSet*> m_variableSets{this};
    cArray<cHandleT<gcEnumeration>> m_timeSinceEnumerations;
    cArray<cHandleT<gcEnumeration>> m_relationshipEnumerations;
    cArray<gcEnumerationKey> m_categories;
    cArray<cArray<cHandle>> m_relationshipDefaults;
    cName m_attachNode;
    cName m_spawnNode;
    int32_t m_nReplicationMode = REPLICATION_REPLICATED;
    // A collision mask kept for older projectile controller templates.
    uint32_t m_nSpareValue = 1;

private:
    // Empties every array, deleting the owned objects.
    void ReleaseArrays();
};
