// An action list: an event's block whose statements are created by their
// stored type ids; among them the script actions of the family tables
// (gcActionClass::All), each of which is checked on its own.
//
// Every statement of the list must be a statement owned by the event. Each
// family action is copied (the copy keeps its own next link and renders
// and writes the same, unless it holds an event, whose GUID is its own, a
// widget, whose slot in a dialog is its own, or owns a resource, which only
// a factory copies),
// walked (the walk reports it first, reaches only what it holds), rendered (inside its buffer), run outside a frame (no
// reference finds anything there, so nothing may be made or changed), and
// written and read back into a new action, whose own bytes then read back
// as the same bytes; the whole event too. Everything is deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"

#include "actions/gcActionPattern.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "entity/gcEntity.h"
#include "script/gcEvent.h"
#include "ui/gcUIWidget.h"

#include <cstring>
#include <string>

namespace {

constexpr char const* kInputPath = "Scripts/actions.evt";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz actions", 4u << 20, 0);
    return s_pool;
}

bool IsFamilyAction(gcExpression const& statement)
{
    for (gcActionClass const* pEntry : gcActionClass::All())
        if (statement.GetType() == pEntry->m_pType())
            return true;
    return false;
}

std::string Render(gcExpression const& statement)
{
    char buffer[gcExpression::s_nTextCapacity] = {};
    statement.GetTextRecursive(buffer);
    FuzzCheck(std::strlen(buffer) < gcExpression::s_nTextCapacity, "a text ran past its buffer");
    return buffer;
}

struct WalkRecord {
    cBase* m_pAction;
    int m_nVisits = 0;
    bool m_bFirst = false;
    // The walk reached an event.
    bool m_bEvent = false;
    // The walk reached a resource (a cObject) owned by what it came from.
    bool m_bResource = false;
    // The walk reached a widget.
    bool m_bWidget = false;
};

void Visit(cBase* pFrom, cBase* pObject, void* pData)
{
    auto* const pRecord = static_cast<WalkRecord*>(pData);
    if (pRecord->m_nVisits++ == 0)
        pRecord->m_bFirst = pFrom == nullptr && pObject == pRecord->m_pAction;
    FuzzCheck(pObject != nullptr, "the walk reported nothing");
    if (pObject && pObject->IsA(gcEvent::Type()))
        pRecord->m_bEvent = true;
    if (pObject && pObject->IsA(cObject::Type()) && pObject->GetOwner() == pFrom)
        pRecord->m_bResource = true;
    if (pObject && pObject->IsA(gcUIWidget::Type()))
        pRecord->m_bWidget = true;
}

// What object writes reads back into a new object of its class, and what
// that writes reads back as the same bytes. An action keeps an owned member
// whose block it refused as the member's class made it (as a list keeps a
// refused statement), and a widget's Read sets run-time bits (update
// pending) that its flags word stores whole: what a widget never read
// writes gains them when read, so the bytes hold from that generation on.
void CheckReadsBackAsNew(cBase const& object, cMemPool& pool)
{
    cBase* const pOnce = object.GetType()->GetNewFunc()(&pool, nullptr);
    cBase* const pTwice = object.GetType()->GetNewFunc()(&pool, nullptr);
    FuzzCheck(pOnce && pTwice, "the class cannot be made");
    FuzzCheckReadsBack(FuzzRewritten(FuzzDisc::Written(object), *pOnce, &pool), *pTwice, &pool);
    delete pTwice;
    delete pOnce;
}

void CheckAction(gcAction& action, cMemPool& pool)
{
    std::string const text = Render(action);

    WalkRecord record{&action};
    action.VisitReferences(0, nullptr, Visit, &record, 0);
    FuzzCheck(record.m_bFirst, "the walk does not report the action first");

    auto* const pNext = static_cast<gcAction*>(action.GetType()->GetNewFunc()(&pool, nullptr));
    auto* const pCopy = static_cast<gcAction*>(action.GetType()->GetNewFunc()(&pool, nullptr));
    FuzzCheck(pNext && pCopy, "an action cannot be made");
    pCopy->SetNext(pNext);
    pCopy->AssignCopy(&action);
    FuzzCheck(pCopy->GetNext() == pNext, "a copy lost its own next link");
    FuzzCheck(pCopy->IsDisabled() == action.IsDisabled(), "a copy lost the disabled flag");
    // A resource is copied by its pool's factory, as a new resource that
    // carries its name and map-record flag only, and not at all in a pool
    // without a factory (this one): an action owning one (a console action's
    // text argument may be of any class) is checked by its copy's own round
    // trip.
    if (!record.m_bResource)
        FuzzCheck(Render(*pCopy) == text, "a copy renders otherwise");
    // A copied event is a new event with a GUID of its own, and a copied
    // widget takes a dialog slot (its sub-handle) only inside a dialog, none
    // here: an action holding one writes the same bytes but for that GUID or
    // slot, which the text and the copy's own round trip stand for.
    if (record.m_bEvent || record.m_bWidget || record.m_bResource)
        CheckReadsBackAsNew(*pCopy, pool);
    else
        FuzzCheck(FuzzDisc::Written(*pCopy) == FuzzDisc::Written(action), "a copy writes otherwise");
    delete pCopy;
    delete pNext;

    // Outside a frame no reference resolves: nothing to act on.
    gcEntity* const pFirstEntity = gcEntity::s_pFirstEntity;
    action.Evaluate();
    FuzzCheck(gcEntity::s_pFirstEntity == pFirstEntity, "an action outside a frame made an entity");

    CheckReadsBackAsNew(action, pool);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        auto* const pEvent = static_cast<gcEvent*>(gcEvent::New(&pool, nullptr));
        FuzzCheck(pEvent != nullptr, "the event cannot be made");
        if (FuzzDisc::Read(kInputPath, *pEvent, &pool)) {
            for (gcExpression* p = pEvent->GetActions().GetFirst(); p; p = p->GetNext()) {
                FuzzCheck(p->IsA(gcAction::Type()), "the list holds something that is not a statement");
                FuzzCheck(p->GetOwner() == pEvent, "a statement has another owner");
                if (IsFamilyAction(*p))
                    CheckAction(static_cast<gcAction&>(*p), pool);
            }
            CheckReadsBackAsNew(*pEvent, pool);
        }
        delete pEvent;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
