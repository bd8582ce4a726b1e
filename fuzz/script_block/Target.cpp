// A script block: an event read from its data file, its statements and the
// values and operators inside them created by type id through the registry.
//
// What read is walked (every child and branch: each list member a
// statement, each node owned by its holder), rendered statement by
// statement, run with events on (unless loops nest, whose passes multiply
// beyond a fuzz run's time), copied (the copy renders the same), and written
// and read back as the same bytes. The pool's factory holds two
// enumerations (FuzzEnumerations.h; the first named, the second forwarding
// to it) that the block's entry references can name, and the run's event
// and stack data carry both. Everything is deleted: the pool must be as it
// was.
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "script/gcDoEvaluation.h"
#include "script/gcEvent.h"

#include <string>

namespace {

constexpr char const* kInputPath = "Scripts/fuzz.evt";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz script blocks", 4u << 20, 0);
    return s_pool;
}

// Walks a node: its children are owned by it, its branches are lists of
// statements owned by it. The deepest nesting of while loops met on the way.
int Walk(gcExpression const& node, int nWhiles)
{
    bool const bWhile = node.IsA(gcDoWhile::Type());
    int const nHere = nWhiles + (bWhile ? 1 : 0);
    int nDeepest = nHere;
    for (int i = 0; i < node.GetMaxChildren(); ++i)
        if (gcExpression const* pChild = node.GetChild(i)) {
            FuzzCheck(pChild->GetOwner() == &node, "a child has another owner");
            nDeepest = std::max(nDeepest, Walk(*pChild, nHere));
        }
    for (int i = 0; i < node.GetMaxBranches(); ++i)
        for (gcExpression const* p = node.GetBranch(i); p; p = p->GetNext()) {
            FuzzCheck(p->IsA(gcAction::Type()), "a list holds something that is not a statement");
            FuzzCheck(p->GetOwner() == &node, "a branch statement has another owner");
            nDeepest = std::max(nDeepest, Walk(*p, nHere));
        }
    return nDeepest;
}

std::string Render(gcEvent const& event)
{
    std::string text;
    for (gcExpression const* p = event.GetActions().GetFirst(); p; p = p->GetNext()) {
        char buffer[gcExpression::s_nTextCapacity] = {};
        p->GetTextRecursive(buffer);
        text += buffer;
        text += '\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        gcEnumeration* pNamed = nullptr;
        gcEnumeration* pForward = nullptr;
        TestFactory* pFactory = FuzzNamedEnumerationFactory(&pool, &pNamed, &pForward);
        auto* pEvent = static_cast<gcEvent*>(gcEvent::New(&pool, nullptr));
        FuzzCheck(pEvent != nullptr, "the event cannot be made");
        if (FuzzDisc::Read(kInputPath, *pEvent, &pool)) {
            int nDeepest = 0;
            for (gcExpression const* p = pEvent->GetActions().GetFirst(); p; p = p->GetNext()) {
                FuzzCheck(p->IsA(gcAction::Type()), "the event holds something that is not a statement");
                FuzzCheck(p->GetOwner() == pEvent, "a statement has another owner");
                nDeepest = std::max(nDeepest, Walk(*p, 0));
            }
            std::string const text = Render(*pEvent);

            if (nDeepest <= 1) {
                gcEvent::s_nEnableEvents = 1;
                gcEventParams params;
                params.m_bHandled = true;
                params.m_pInitiator = pNamed;
                params.m_pParticipants[0] = pForward;
                gcEventStackData data;
                data.m_enumParams[0] = pNamed->Get(0);
                data.m_enumParams[1] = pForward->Get(1);
                data.m_pTempObjects[0] = pForward;
                pEvent->Run(&params, data);
                FuzzCheck(gcEvent::gcStack::s_pCurStackItem == nullptr, "a run left its frame current");
            }

            auto* pCopy = static_cast<gcEvent*>(gcEvent::New(&pool, nullptr));
            *pCopy = *pEvent;
            FuzzCheck(Render(*pCopy) == text, "a copy renders otherwise");
            delete pCopy;

            auto* pBack = static_cast<gcEvent*>(gcEvent::New(&pool, nullptr));
            FuzzCheckReadsBack(FuzzDisc::Written(*pEvent), *pBack, &pool);
            FuzzCheck(Render(*pBack) == text, "an event read back renders otherwise");
            delete pBack;
        }
        delete pEvent;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
