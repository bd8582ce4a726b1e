// Seeds of the action-list target, from the family tables: for every
// class, a list of one new action at each version its reader accepts and
// one at the version past them; and a list of every class, the second of
// each disabled; and a console action whose text arguments are of other
// classes than the string values it holds as a rule: a resource (a path)
// and a widget.
#include "fuzz/support/FuzzSupport.h"

#include "actions/gcActionPattern.h"
#include "actions/gcDoConsoleOp.h"
#include "core/cFile.h"
#include "core/cGUID.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "script/gcEvent.h"
#include "script/values/gcValue.h"
#include "ui/gcUIMarqueeControl.h"
#include "world/ePath.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Member = std::pair<gcActionClass const*, unsigned int>;

// An event's block (version 2) around a list block (version 1) holding
// the actions, each written at its version.
FuzzBytes EventOf(std::vector<Member> const& members, std::vector<gcAction*> const& actions)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock event(file, 2);
        {
            cWriteBlock list(file, 1);
            list.Write(static_cast<int>(members.size()));
            for (size_t i = 0; i < members.size(); ++i) {
                list.Write(static_cast<unsigned int>(members[i].first->m_pType()->GetTypeId()));
                members[i].first->m_pWriteAt(*actions[i], file, members[i].second);
            }
        }
        event.Write(cGUID(0x5EED, 0xAC7));
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Action seeds", 1u << 20, 0);
    std::vector<Member> all;
    std::vector<gcAction*> allActions;
    for (gcActionClass const* pEntry : gcActionClass::All()) {
        auto* const pAction = static_cast<gcAction*>(pEntry->m_pType()->GetNewFunc()(&pool, nullptr));
        for (unsigned int nVersion = pEntry->m_nReadFrom; nVersion <= pEntry->m_nReadTo + 1; ++nVersion)
            seeds.Add(std::string(pEntry->m_pName) + "-v" + std::to_string(nVersion),
                      EventOf({{pEntry, nVersion}}, {pAction}));
        all.push_back({pEntry, pEntry->m_nVersion});
        allActions.push_back(pAction);
        auto* const pDisabled = static_cast<gcAction*>(pEntry->m_pType()->GetNewFunc()(&pool, nullptr));
        pDisabled->SetDisabled(true);
        all.push_back({pEntry, pEntry->m_nVersion});
        allActions.push_back(pDisabled);
    }
    seeds.Add("every-class", EventOf(all, allActions));

    gcActionClass const* pConsole = nullptr;
    for (gcActionClass const* pEntry : gcActionClass::All())
        if (pEntry->m_pType() == gcDoConsoleOp::Type())
            pConsole = pEntry;
    FuzzCheck(pConsole != nullptr, "the console action is not in the family tables");
    auto* const pConsoleOp = static_cast<gcDoConsoleOp*>(gcDoConsoleOp::New(&pool, nullptr));
    pConsoleOp->m_nOp = gcDoConsoleOp::SetLanguage;
    pConsoleOp->m_nTextFlag = 1;
    pConsoleOp->m_firstText.Set(ePath::New(&pool, pConsoleOp));
    pConsoleOp->m_secondText.Set(gcUIMarqueeControl::New(&pool, pConsoleOp));
    seeds.Add("console-path-and-widget", EventOf({{pConsole, pConsole->m_nVersion}}, {pConsoleOp}));
    delete pConsoleOp;
    for (gcAction* pAction : allActions)
        delete pAction;
}
