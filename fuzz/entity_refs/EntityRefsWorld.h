#pragma once
// What the entity-reference target and its seeds share: a factory with
// groups of enumerations, entities and entity templates; the relationship
// enumeration "Links" (entries "A", "B", "C"); a template whose Links
// defaults name the second entity and itself, with a category; three
// entities of it (the third attached to the first, the second the third's
// originator, the first holding its own Links "A"); players 0 and 2 bound
// to the first two entities; and a running frame whose slots hold them and
// whose temporary values name players. Beside it, what the targets over
// this world (entity_refs, entity_values) do with every object they read.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzTypedMember.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcPlayer.h"
#include "script/gcEvent.h"
#include "script/gcExpression.h"
#include "tests/fixtures/TestFactory.h"

#include <cstring>
#include <initializer_list>

// What the input's first byte picks (modulo their number).
enum EntityRefsKind : int {
    EntityRefsEntity = 0,
    EntityRefsSelectors = 1,
    EntityRefsTemplate = 2,
    EntityRefsSetRelationship = 3,
    EntityRefsForEach = 4,
    EntityRefsNumKinds = 5,
};

// The block around what the input holds: a polymorphic member, or the
// selector array's count and blocks.
inline constexpr unsigned int kEntityRefsVersion = 1;

class EntityRefsWorld {
public:
    static constexpr unsigned int s_nEnumerationGroup = 172;
    static constexpr unsigned int s_nEntityGroup = 141;
    static constexpr unsigned int s_nTemplateGroup = 143;
    static constexpr int s_nEntities = 3;

    explicit EntityRefsWorld(cMemPool& pool)
    {
        m_pFactory = TestFactory::Create(&pool, {s_nEnumerationGroup, s_nEntityGroup, s_nTemplateGroup});
        FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
        m_pLinks = static_cast<gcEnumeration*>(Create(gcEnumeration::Type(), {0x454E5500, 1}));
        for (char const* pName : {"A", "B", "C"}) {
            auto* pEntry = static_cast<gcEnumerationEntry*>(gcEnumerationEntry::New(&pool, nullptr));
            FuzzCheck(pEntry != nullptr, "an entry cannot be made");
            cName name;
            name.Set("%s", pName);
            pEntry->SetName(name);
            gcEnumerationKey key;
            m_pLinks->AddNew(pEntry, &key);
        }
        cName links;
        links.Set("Links");
        m_pLinks->SetName(links);
        m_pTemplate = static_cast<gcEntityTemplate*>(Create(gcEntityTemplate::Type(), {0x54504C00, 1}));
        for (int i = 0; i < s_nEntities; ++i)
            m_pEntities[i] = static_cast<gcEntity*>(Create(gcEntity::Type(), {0x454E5400u + i, 0x140}));
        bool bSized = m_pTemplate->m_relationshipEnumerations.SetSize(1, cHandleT<gcEnumeration>(m_pLinks)) &&
            m_pTemplate->m_relationshipDefaults.SetSize(1, cArray<cHandle>()) &&
            m_pTemplate->m_relationshipDefaults[0].SetSize(3, cHandle()) &&
            m_pTemplate->m_categories.SetSize(1, m_pLinks->Get(2));
        m_pTemplate->m_nTemplateFlags |= gcEntityTemplate::TEMPLATE_RELATIONSHIP_DEFAULTS;
        m_pTemplate->m_relationshipDefaults[0][1] = cHandle(m_pEntities[1]);
        m_pTemplate->m_relationshipDefaults[0][2] = cHandle(m_pTemplate);
        for (gcEntity* pEntity : m_pEntities) {
            pEntity->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
            bSized = bSized && pEntity->m_relationshipOverrides.SetSize(1, cArray<cHandle>()) &&
                pEntity->m_relationshipOverrides[0].SetSize(3, cHandle());
        }
        FuzzCheck(bSized, "the relationship sets cannot be sized");
        m_pEntities[0]->m_relationshipOverrides[0][0] = cHandle(m_pEntities[2]);
        gcEntity& child = *m_pEntities[2];
        child.m_pParent = m_pEntities[0];
        child.m_pNextSibling = child.m_pPrevSibling = &child;
        m_pEntities[0]->m_pFirstChild = &child;
        child.SetOriginator(m_pEntities[1]);
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            m_savedEntities[i] = gcPlayer::s_players[i].m_entity;
        gcPlayer::s_players[0].m_entity = cHandleT<gcEntity>(m_pEntities[0]);
        gcPlayer::s_players[2].m_entity = cHandleT<gcEntity>(m_pEntities[1]);

        m_params.m_pInitiator = m_pEntities[0];
        m_params.m_pParticipants[0] = m_pEntities[2];
        m_params.m_pParticipants[1] = m_pLinks;
        m_params.m_pParticipants[2] = m_pTemplate;
        m_data.m_pIterator = m_pEntities[1];
        m_data.m_pTempObjects[0] = m_pTemplate;
        m_data.m_pTempObjects[2] = m_pEntities[2];
        float const temps[5] = {2.5f, -0.5f, 8.0f, -1.0f, 7.0f};
        for (int i = 0; i < 5; ++i)
            m_data.m_fTemps[i] = temps[i];
        m_data.m_enumParams[0] = m_pLinks->Get(1);
    }
    ~EntityRefsWorld()
    {
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i)
            gcPlayer::s_players[i].m_entity = m_savedEntities[i];
        // The owner's part: off the active list and the attach tree first.
        gcEntity::DestroyAll(cMemPool::GetPoolFromPtr(m_pFactory));
        m_pFactory->Clean(false);
        delete m_pFactory;
    }
    EntityRefsWorld(EntityRefsWorld const&) = delete;
    EntityRefsWorld& operator=(EntityRefsWorld const&) = delete;

    gcEnumeration* m_pLinks = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
    gcEntity* m_pEntities[s_nEntities] = {};
    // The frame's contents; a gcEvent::gcScope over them makes it run.
    gcEventParams m_params;
    gcEventStackData m_data;

private:
    cObject* Create(cType const* pType, cGUID const& guid)
    {
        cObject* pObject = m_pFactory->CreateObject(pType, guid, false, 0, true);
        FuzzCheck(pObject != nullptr, "an object cannot be made");
        pObject->SetLoadResult(true);
        return pObject;
    }

    TestFactory* m_pFactory = nullptr;
    cHandleT<gcEntity> m_savedEntities[gcPlayer::s_nNumPlayers];
};

// A text the reader's objects render stays inside its buffer.
inline void EntityRefsCheckText(char const* pText)
{
    FuzzCheck(std::strlen(pText) < static_cast<size_t>(gcExpression::s_nTextCapacity), "a text runs past its buffer");
}

// Walks mark what they reach, so that the template's default naming the
// template ends the walk there; the visitor does nothing.
inline constexpr unsigned int kEntityRefsWalkMark = 0x4000;
inline void EntityRefsNoVisit(cBase*, cBase*, void*) {}

// Reads the block of nVersion around one polymorphic member of class T,
// hands what read to exercise, then copies, reads back and deletes it.
template <class T, class F>
void EntityRefsReadMember(cFile& file, cMemPool& pool, unsigned int nVersion, F&& exercise)
{
    bool bRead = false;
    T* const pObject = FuzzReadTypedMember<T>(file, pool, nVersion, bRead);
    if (!pObject)
        return;
    exercise(*pObject);
    FuzzCheckCopyAndReadBack(*pObject, bRead, pool, kEntityRefsWalkMark);
    delete pObject;
}
