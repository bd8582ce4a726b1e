/*
 * Keeps a cast's geometries to pass through in a small fixed array, then copies them into the
 * walk's own ignore list.
 */
#include "physics/dynamics/eSweptTest.h"

#include "physics/dynamics/eCollisionIgnore.h"

void eSweptTest::AddIgnoreGeom(eDynamicGeom const* pGeom)
{
    if (m_nIgnoreCount >= kMaxIgnores)
        return;
    m_ignoreGeoms[m_nIgnoreCount++] = pGeom;
}

void eSweptTest::CopyIgnores(eCollisionIgnore* pIgnore) const
{
    for (int i = 0; i < m_nIgnoreCount && i < kMaxIgnores; ++i)
        pIgnore->Add(m_ignoreGeoms[i], -1, true);
}
