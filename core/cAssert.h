#pragma once
// Programmer-error checks. A failed cAssert calls the installed handler;
// the default one prints the condition and aborts. Tests install their own
// handler so that they can expect an assert without dying. Outside data
// (files, saves, packets, the command line) is never checked with cAssert.

using cAssertHandler = void (*)(char const* pExpr, char const* pFile, int nLine);

// Installs a handler and returns the previous one; null restores the default.
cAssertHandler cSetAssertHandler(cAssertHandler pHandler);

// Reports a failed check through the current handler.
void cAssertFailed(char const* pExpr, char const* pFile, int nLine);

#if ENGINE_DEBUG
#define cAssert(expr) ((expr) ? (void)0 : cAssertFailed(#expr, __FILE__, __LINE__))
#else
#define cAssert(expr) ((void)0)
#endif
