#pragma once
// The ring rules that every ring of geometry follows (the world's geometry
// ring and bins through m_pPrev and m_pNext, the update list through the
// update links): those of every ring of the world (world/eWorldRing.h).
#include "world/eGeom.h"
#include "world/eWorldRing.h"

template <eGeom* eGeom::*pPrev, eGeom* eGeom::*pNext>
void eGeomRingAppend(eGeom*& rpHead, eGeom* pGeom)
{
    eWorldRingAppend<eGeom, pPrev, pNext>(rpHead, pGeom);
}

template <eGeom* eGeom::*pPrev, eGeom* eGeom::*pNext>
void eGeomRingRemove(eGeom*& rpHead, eGeom* pGeom)
{
    eWorldRingRemove<eGeom, pPrev, pNext>(rpHead, pGeom);
}
