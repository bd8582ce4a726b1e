#pragma once
// What the object-loading target and its seeds share: a map, made on first
// use and kept to the end, with an entity whose key a queued request may
// name and four entity templates in its template group (two loaded at run
// time, one the map's own, one not a stored object); the two stream forms
// an input picks between.
#include "fuzz/support/FuzzSupport.h"

#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "core/cTypedGroup.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "script/gcStateMachine.h"
#include "tests/fixtures/game/MapObjects.h"
#include "tests/fixtures/game/TestGame.h"

// The requesting entity; it takes no messages.
class gcFuzzRequester : public gcEntity {
    C_TYPE(gcFuzzRequester)

public:
    explicit gcFuzzRequester(cBase* pOwner) : gcEntity(pOwner) {}
    void AssignCopy(cBase const*) override {}
    mVec3 UpdatePosition() override { return {}; }
    void QueryTriggers(mVec3 const&, mVec3 const&, unsigned int, gcTrigger const*) override {}
};

class FuzzObjectLoadMap {
public:
    FuzzObjectLoadMap() : m_pool("Fuzz object load", 1u << 20, 0)
    {
        FuzzCheck(m_game.Get() != nullptr, "the game cannot be made");
        m_pMap = cNewAligned<gcMap>(&m_pool, nullptr, gcConfig::gcMapRegionPreset_Regions);
        FuzzCheck(m_pMap != nullptr, "the map cannot be made");
        m_pRequester = static_cast<gcEntity*>(
            m_pMap->CreateObject(gcFuzzRequester::Type(), cGUID{0x4F4C0000u, 1}, false, 0, true));
        FuzzCheck(m_pRequester != nullptr, "the entity cannot be made");
        m_pRequester->SetFlags(m_pRequester->GetFlags() | cObject::FLAG_LOADED);
        int nGroups = 0;
        cGroup** ppGroups = m_pMap->GetGroups(&nGroups);
        for (int i = 0; i < nGroups && !m_pTemplates; ++i)
            m_pTemplates = dcast<gcEntityTemplateGroup*>(ppGroups[i]);
        FuzzCheck(m_pTemplates != nullptr, "the map has no template group");
        uint16_t const nStored = cObject::FLAG_MAP_RECORD;
        AddTemplate(cGUID{0x4F4C0001u, 1}, 0x200 | nStored);
        AddTemplate(cGUID{0, 1}, 0x600 | nStored);
        AddTemplate(cGUID{0x4F4C0001u, 3}, uint16_t(m_pMap->GetMarkMask() | nStored));
        AddTemplate(cGUID{0x4F4C0001u, 4}, 0x400);
    }
    ~FuzzObjectLoadMap() { delete m_pMap; }
    FuzzObjectLoadMap(FuzzObjectLoadMap const&) = delete;
    FuzzObjectLoadMap& operator=(FuzzObjectLoadMap const&) = delete;

    // Empties the queue and the request.
    void Clear()
    {
        ClearObjectQueue();
        m_pMap->ClearStateBits(gcMap::STATE_OBJECT_LOAD_REQUESTED);
        m_pMap->m_objectLoadRequester = {};
    }

    TestGame m_game;
    cStaticMemPool m_pool;
    gcMap* m_pMap = nullptr;
    gcEntity* m_pRequester = nullptr;
    cGroup* m_pTemplates = nullptr;

private:
    void AddTemplate(cGUID const& guid, uint16_t nFlags)
    {
        cObject* pObject = new (&m_pool) gcStateMachine(nullptr);
        FuzzCheck(pObject && m_pTemplates->AddObject(pObject, guid, false, true), "a template cannot be made");
        pObject->SetFlags(pObject->GetFlags() | nFlags);
    }
};

inline FuzzObjectLoadMap& FuzzMap()
{
    static FuzzObjectLoadMap s_map;
    return s_map;
}

// The input's first byte: bit 0 set the queued request (with its
// requester), clear the run-time loaded templates.
constexpr uint8_t kFuzzLoadedObjects = 0;
constexpr uint8_t kFuzzObjectsToLoad = 1;
