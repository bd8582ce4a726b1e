/*
 * Ends a reference walk at marked children and continues it through others, setting no marks
 * itself.
 */
#include "core/cReferenceWalk.h"

#include "core/cObject.h"

void cVisitReference(unsigned int nMask, cBase* pFrom, cBase* pChild, void (*pVisitor)(cBase*, cBase*, void*),
                     void* pData, unsigned int nFlags)
{
    if (!pChild)
        return;
    cObject const* pObject = dcast<cObject const*>(pChild);
    // A child that fails the cast is walked each time it is met.
    if (pObject && pObject->WasReferenceVisited(nMask)) {
        if (pVisitor)
            pVisitor(pFrom, pChild, pData);
        return;
    }
    pChild->VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
}
