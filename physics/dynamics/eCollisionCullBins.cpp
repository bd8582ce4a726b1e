/*
 * Files each cull candidate in the static or the dynamic array, which fill independently of each
 * other.
 */
#include "physics/dynamics/eCollisionCullBins.h"

bool eCollisionCullBins::Add(eGeom const* pGeom, eShape const* pShape, unsigned short nSurface, unsigned short nElement,
                             unsigned short nSubObject, bool bStatic)
{
    int& rnCount = bStatic ? m_nStaticCount : m_nDynamicCount;
    // Checked before the increment below, so the last slot ever written is index 999.
    if (rnCount >= kMaxInfos)
        return false;
    eCollisionInfo& info = (bStatic ? m_staticInfos : m_dynamicInfos)[rnCount++];
    info.m_pGeom = pGeom;
    info.m_pShape = pShape;
    info.m_nElement = nElement;
    info.m_nSubObject = nSubObject;
    info.m_nSurface = nSurface;
    return true;
}
