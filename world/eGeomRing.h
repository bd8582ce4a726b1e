#pragma once
// The ring rules that every ring of geometry follows (the world's geometry
// ring and bins through m_pPrev and m_pNext, the update list through the
// update links): append inserts at the tail, a first member becoming the
// head and its own neighbours; remove leaves a member with a null link
// alone, moves the head on when it is the member, clears both links and
// empties a ring of one.
#include "world/eGeom.h"

template <eGeom* eGeom::*pPrev, eGeom* eGeom::*pNext>
void eGeomRingAppend(eGeom*& rpHead, eGeom* pGeom)
{
    if (!rpHead) {
        rpHead = pGeom;
        pGeom->*pPrev = pGeom;
        pGeom->*pNext = pGeom;
        return;
    }
    eGeom* pTail = rpHead->*pPrev;
    pGeom->*pPrev = pTail;
    pGeom->*pNext = rpHead;
    pTail->*pNext = pGeom;
    rpHead->*pPrev = pGeom;
}

template <eGeom* eGeom::*pPrev, eGeom* eGeom::*pNext>
void eGeomRingRemove(eGeom*& rpHead, eGeom* pGeom)
{
    if (!pGeom || !(pGeom->*pPrev) || !(pGeom->*pNext))
        return;
    if (rpHead == pGeom)
        rpHead = pGeom->*pNext;
    (pGeom->*pPrev)->*pNext = pGeom->*pNext;
    (pGeom->*pNext)->*pPrev = pGeom->*pPrev;
    pGeom->*pPrev = nullptr;
    pGeom->*pNext = nullptr;
    if (rpHead == pGeom)
        rpHead = nullptr;
}
