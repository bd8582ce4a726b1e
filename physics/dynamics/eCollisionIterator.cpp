#include "physics/dynamics/eCollisionIterator.h"

#include "models/eHeightmapTemplate.h"
#include "world/eSurface.h"

#include <cstdint>

namespace eCollisionWalk {

bool IsSurfaceEligible(eSurface const* pSurface, uint32_t nMask, uint32_t nFlags)
{
    if (!pSurface || (static_cast<unsigned int>(pSurface->m_collisionMask) & nMask) == 0)
        return false;
    return !(nFlags & 0x04) || (pSurface->m_nFlags & 0x01) == 0;
}

int GetQuadtreeSize(int n)
{
    int nSize = 1;
    while (nSize < n && nSize < (1 << 30))
        nSize <<= 1;
    return nSize;
}

bool HasAllTiles(eHeightmapTemplate const* pTemplate)
{
    // The tiles per side and the tile array come from the file separately;
    // the walk reads tile x + y n for every x, y below n.
    int64_t const n = pTemplate->m_nTilesPerSide;
    return n > 0 && n * n <= pTemplate->m_tiles.GetSize();
}

} // namespace eCollisionWalk
