// Seeds of the UI geometry template target, written by the template's own
// writer: the default panel, a tall and a wide one, a near fade and an
// added event with statements.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "script/gcDoEvaluation.h"
#include "ui/gcUIGeom.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz UI geometry seeds", 256 * 1024, 0);
    struct Seed {
        char const* pName;
        int nWidth, nHeight;
        float fPanel, fFade;
        bool bStatements;
    } const list[] = {
        {"default", 640, 480, 1.0f, 1000.0f, false},   {"tall", 320, 1280, 2.0f, 1000.0f, false},
        {"wide", 1280, 64, 8.0f, 1000.0f, false},      {"near_fade", 640, 480, 1.0f, 2.0f, false},
        {"statements", 640, 480, 1.0f, 1000.0f, true},
    };
    for (Seed const& s : list) {
        auto* p = static_cast<gcUIGeomTemplate*>(gcUIGeomTemplate::New(&pool, nullptr));
        p->m_nUIWidth = s.nWidth;
        p->m_nUIHeight = s.nHeight;
        p->m_fPanelSize = s.fPanel;
        p->m_fFadeDistance = s.fFade;
        if (s.bStatements) {
            gcExpressionList& actions = p->m_addedEvent.GetActions();
            auto* pBreak = static_cast<gcExpression*>(gcDoBreak::New(&pool, &p->m_addedEvent));
            actions.SetFirst(pBreak);
        }
        seeds.Add(s.pName, FuzzSeeds::WriteFile([&](cFile& f) { p->Write(f); }));
        delete p;
    }
}
