#pragma once
// The rule by which every object that holds references walks them
// (VisitReferences, slot 11 of cBase).
//
// The walk leaves reference marks on the objects it reaches: bits
// 0x0200 to 0x8000 of the object flags (cObject::FLAG_REFERENCE_MARKS), one
// bit per user (a factory's mark mask, or a mark of the map's own). An
// object marks itself before it walks its own references, so the marks
// double as the visited set: a cycle ends at the first object met twice.
// An object that is not registered is walked but never marked. The walk is
// recursive: a chain of references n long takes n nested calls, which the
// host threads' stacks hold (the loader thread walks what it loads).
class cBase;

// Walk flags: bit 0 is set during a marking pass for cleaning.
constexpr unsigned int s_nWalkForClean = 0x1;

// Follows one reference from pFrom to pChild (nothing for null): a child
// that is an object already carrying a bit of (nMask AND the reference
// marks) is only reported to the visitor, as (pFrom, pChild, pData);
// any other child walks itself with the same mask, visitor, data and walk
// flags, reached from pFrom.
void cVisitReference(unsigned int nMask, cBase* pFrom, cBase* pChild, void (*pVisitor)(cBase*, cBase*, void*),
                     void* pData, unsigned int nFlags);
