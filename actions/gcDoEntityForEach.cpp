#include "actions/gcDoEntityForEach.h"

#include "camera/gcCamera.h"
#include "camera/gcViewport.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcPlayer.h"
#include "platform/eColor.h"
#include "platform/eInputMouse.h"

C_TYPE_DEFINE(gcDoEntityForEach, gcAction, .m_nTypeId = 310);
C_TYPE_DEFINE(gcDoEntityFindAttachedBase, gcAction, .m_nTypeId = 343);
C_TYPE_DEFINE(gcDoEntityFindAttached, gcDoEntityFindAttachedBase, .m_nTypeId = 345);
C_TYPE_DEFINE(gcDoEntityForEachAttached, gcDoEntityFindAttachedBase, .m_nTypeId = 346);

namespace {

using ForEach = gcDoEntityForEach;
using Base = gcDoEntityFindAttachedBase;
using Find = gcDoEntityFindAttached;
using ForEachAttached = gcDoEntityForEachAttached;

// A key list: read with each key of an indexed enumeration in the indexed
// form; walked through the keys' enumerations.
template <class A, cArray<gcEnumerationKey> A::*M>
constexpr gcActionField<A> KeysField()
{
    return {0,
            ~0u,
            [](A const& action, cWriteBlock& block) { (action.*M).Write(block); },
            [](A& action, cReadBlock& block) {
                cArray<gcEnumerationKey>& keys = action.*M;
                keys.Read(block);
                for (int i = 0; i < keys.GetSize(); ++i)
                    gcEnumeration::NormaliseReadKey(keys[i]);
            },
            [](A& action, A const& source) { action.*M = source.*M; },
            [](A& action, unsigned int nMask, gcVisitor pVisitor, void* pData, unsigned int nFlags) {
                cArray<gcEnumerationKey> const& keys = action.*M;
                for (int i = 0; i < keys.GetSize(); ++i)
                    cVisitReference(nMask, &action, keys[i].Get(), pVisitor, pData, nFlags);
            }};
}

constexpr gcActionField<ForEach> s_forEachFields[] = {
    gcField<&ForEach::m_nFilter>(),
    gcField<&ForEach::m_nSelection>(),
    gcField<&ForEach::m_template>(),
    gcField<&ForEach::m_body>(),
    KeysField<ForEach, &ForEach::m_categories>(),
};
constexpr gcActionField<Base> s_baseFields[] = {
    gcField<&Base::m_entity>(),
    gcField<&Base::m_nRing>(),
    gcField<&Base::m_nFilter>(),
    gcField<&Base::m_nActivity>(),
    gcField<&Base::m_nDirection>(),
    gcField<&Base::m_template>(),
    KeysField<Base, &Base::m_categories>(),
};
constexpr gcActionField<Find> s_findFields[] = {gcField<&Find::m_nSlot>()};
constexpr gcActionField<ForEachAttached> s_forEachAttachedFields[] = {gcField<&ForEachAttached::m_body>()};

// Whether pEntity passes filter codes 0 to 2; other codes pass every
// entity. An empty key list matches none.
bool PassesFilter(gcEntity const& entity, int32_t nFilter, gcDesiredEntityTemplate const& templateReference,
                  cArray<gcEnumerationKey> const& keys)
{
    switch (nFilter) {
    case gcEntityFilter_AnyCategory: return entity.HasAnyCategory(keys.GetSize(), keys.GetData());
    case gcEntityFilter_AllCategories: return entity.HasAllCategories(keys.GetSize(), keys.GetData());
    case gcEntityFilter_Template: return entity.GetTemplate().Get() == templateReference.Get(true);
    default: return true;
    }
}

// The filter's text: the keys ("categories = { a or b }"), the template,
// or "<???>" for the other codes (bOthers; else nothing).
void AppendFilterText(char* pBuffer, int32_t nFilter, gcDesiredEntityTemplate const& templateReference,
                      cArray<gcEnumerationKey> const& keys, char const* pKeysOpen, char const* pKeysClose,
                      char const* pTemplate, bool bOthers)
{
    if (nFilter == gcEntityFilter_AnyCategory || nFilter == gcEntityFilter_AllCategories) {
        gcExpression::AppendText(pBuffer, pKeysOpen);
        for (int i = 0; i < keys.GetSize(); ++i) {
            char key[gcExpression::s_nTextCapacity] = "";
            gcAppendKeyText(key, keys[i], "<none>");
            key[s_nActionArgumentText - 1] = '\0';
            if (i > 0)
                gcExpression::AppendText(pBuffer, nFilter == gcEntityFilter_AnyCategory ? "or " : "and ");
            gcExpression::AppendTextF(pBuffer, "%s ", key);
        }
        gcExpression::AppendText(pBuffer, pKeysClose);
    } else if (nFilter == gcEntityFilter_Template) {
        char name[gcExpression::s_nTextCapacity] = "";
        templateReference.GetName(name);
        name[s_nActionArgumentText - 1] = '\0';
        gcExpression::AppendText(pBuffer, pTemplate);
        gcExpression::AppendText(pBuffer, name);
    } else if (bOthers) {
        gcExpression::AppendText(pBuffer, "<\?\?\?>");
    }
}

} // namespace

gcActionForm<ForEach> const gcDoEntityForEach::s_form{4, 4, 4, s_forEachFields};
gcActionForm<Base> const gcDoEntityFindAttachedBase::s_form{2, 2, 2, s_baseFields};
gcActionForm<Find> const gcDoEntityFindAttached::s_form{1, 1, 1, s_findFields};
gcActionForm<ForEachAttached> const gcDoEntityForEachAttached::s_form{1, 1, 1, s_forEachAttachedFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<ForEach>("gcDoEntityForEach"),
    gcActionClassOf<Find>("gcDoEntityFindAttached"),
    gcActionClassOf<ForEachAttached>("gcDoEntityForEachAttached"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Active entities

bool gcDoEntityForEach::EvaluateEntity(gcEvent::gcLoop& loop, gcEntity* pEntity) const
{
    if (!PassesFilter(*pEntity, m_nFilter, m_template, m_categories))
        return true;
    return loop.Update(pEntity, m_body);
}

float gcDoEntityForEach::Evaluate() const
{
    gcEvent::gcLoop loop;
    if (m_nFilter == gcEntityFilter_Players) {
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
            gcEntity* const pEntity = gcPlayer::s_players[i].GetEntity().Get();
            if (pEntity && pEntity->IsActive() && !loop.Update(pEntity, m_body))
                break;
        }
        return loop.GetResult();
    }
    // A break or a return keeps the body from running again; the walk goes
    // to the end of the table.
    bool bGoOn = true;
    if (m_nSelection == s_nMouseSelection) {
        if (!eInputMouse::IsDragging())
            return 0.0f;
        eRect rect;
        eInputMouse::GetDragRect(&rect);
        gcViewport* const pViewport = gcViewport::s_viewports ? gcViewport::Get(0) : nullptr;
        for (int i = 0; pViewport; ++i) {
            gcEntity* const pEntity = gcEntity::GetActiveEntity(i);
            if (!pEntity)
                break;
            mVec3 screen;
            if (bGoOn &&
                pViewport->m_camera.GetCamera().XformWorldToScreen(pEntity->GetModel().GetLocalToWorld().position,
                                                                   &screen, -1, -1) &&
                rect.Contains(mVec2{screen.x, screen.y}))
                bGoOn = EvaluateEntity(loop, pEntity);
        }
        return loop.GetResult();
    }
    // The count is read again at each step: entities the body adds are
    // visited too.
    for (int i = 0; gcEntity* const pEntity = gcEntity::GetActiveEntity(i); ++i)
        if (bGoOn)
            bGoOn = EvaluateEntity(loop, pEntity);
    return loop.GetResult();
}

void gcDoEntityForEach::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "ForEachActiveEntity");
    if (m_nSelection != 0)
        AppendText(pBuffer, "\?\?\?");
    AppendText(pBuffer, "( ");
    AppendFilterText(pBuffer, m_nFilter, m_template, m_categories, "categories = { ", "}", "template = ", true);
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Attachment rings

int gcDoEntityFindAttachedBase::BuildAttachedList(gcEntity* pStart, gcEntity** ppList, int nCapacity) const
{
    int nCount = 0;
    gcEntity* pEntity = pStart;
    while (pEntity && nCount < nCapacity) {
        bool const bActive = pEntity->IsActive();
        bool const bSkipped = (bActive && m_nActivity == 1) || (!bActive && m_nActivity == 0) ||
            (pEntity->m_nFlags & gcEntity::FLAG_DESTROYING);
        if (!bSkipped && PassesFilter(*pEntity, m_nFilter, m_template, m_categories))
            ppList[nCount++] = pEntity;
        // An entity not attached has no sibling links: the walk ends after
        // it.
        gcEntity* const pNext = m_nDirection == 0 ? pEntity->m_pNextSibling : pEntity->m_pPrevSibling;
        pEntity = pNext == pStart ? nullptr : pNext;
    }
    return nCount;
}

void gcDoEntityFindAttachedBase::Iterate(gcEvent::gcLoop& loop) const
{
    gcEntity* const pEntity = m_entity.Get(true);
    gcEntity* pStart = nullptr;
    if (pEntity && m_nRing == RingChildren)
        pStart = pEntity->GetFirstChild();
    else if (m_nRing == RingSiblings)
        pStart = pEntity;
    if (!pStart)
        return;
    gcEntity* list[s_nMaxAttached];
    int const nCount = BuildAttachedList(pStart, list, s_nMaxAttached);
    for (int i = 0; i < nCount; ++i)
        if (!Iterate(loop, list[i], pStart))
            return;
}

void gcDoEntityFindAttachedBase::GetBaseText(char* pBuffer, char const* pName, bool bDirection) const
{
    AppendTextF(pBuffer, "%s( ", pName);
    AppendText(pBuffer, m_nRing == RingChildren ? "parent = " : "start = ");
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ", ");
    if (bDirection)
        AppendText(pBuffer, "direction = \?\?\?, ");
    AppendText(pBuffer, "activeFilter = \?\?\?");
    AppendFilterText(pBuffer, m_nFilter, m_template, m_categories, ", categories = { ", "} ", ", template = ", false);
    AppendText(pBuffer, " )");
}

bool gcDoEntityFindAttached::Iterate(gcEvent::gcLoop&, gcEntity* pEntity, gcEntity* pStart) const
{
    if (m_nRing == RingSiblings && pEntity == pStart)
        return true;
    gcStoreTempObject(m_nSlot, pEntity);
    return false;
}

float gcDoEntityFindAttached::Evaluate() const
{
    gcEventStackData* const pData = gcEvent::GetCurStackData();
    gcStoreTempObject(m_nSlot, nullptr);
    gcEvent::gcLoop loop;
    gcDoEntityFindAttachedBase::Iterate(loop);
    bool const bFound = pData && m_nSlot >= 0 && m_nSlot < 5 && pData->m_pTempObjects[m_nSlot];
    return bFound ? 0.0f : 1.0f;
}

void gcDoEntityFindAttached::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "\?\?\? = ");
    GetBaseText(pBuffer, "FindAttachedEntity", m_nRing == RingSiblings);
}

bool gcDoEntityForEachAttached::Iterate(gcEvent::gcLoop& loop, gcEntity* pEntity, gcEntity*) const
{
    return loop.Update(pEntity, m_body);
}

float gcDoEntityForEachAttached::Evaluate() const
{
    gcEvent::gcLoop loop;
    gcDoEntityFindAttachedBase::Iterate(loop);
    return loop.GetResult();
}

void gcDoEntityForEachAttached::GetText(char* pBuffer) const { GetBaseText(pBuffer, "ForEachAttachedEntity", true); }
