/*
 * Sends each failed check to one process-wide handler, held in an atomic pointer whose null value
 * selects the default.
 */
#include "core/cAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void DefaultAssertHandler(char const* pExpr, char const* pFile, int nLine)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", pFile, nLine, pExpr);
    std::abort();
}

// Constant-initialised so that asserts in static initialisers of any file work.
constinit std::atomic<cAssertHandler> s_pAssertHandler{nullptr};

} // namespace

cAssertHandler cSetAssertHandler(cAssertHandler pHandler) { return s_pAssertHandler.exchange(pHandler); }

void cAssertFailed(char const* pExpr, char const* pFile, int nLine)
{
    // Loaded once, so that the null test and the call see the same handler even if another thread
    // swaps it.
    cAssertHandler pHandler = s_pAssertHandler.load();
    (pHandler ? pHandler : DefaultAssertHandler)(pExpr, pFile, nLine);
}
