/*
 * Stores, loads and copies the three colours and three vectors that the light adds to its point
 * light, whose own part is handled first in each of the three operations.
 */
#include "world/e3WayLight.h"

#include "render/eNestedBlock.h"
#include "world/eWorldBlocks.h"

namespace {
constexpr unsigned int k3WayLightVersion = 1;
} // namespace

C_TYPE_DEFINE(e3WayLight, eStaticPointLight, .m_nTypeId = 633);

void e3WayLight::Write(cFile& file) const
{
    eWriteNestedBlock(file, k3WayLightVersion, [&](cWriteBlock& block) {
        eStaticPointLight::Write(file);
        for (uint32_t nColor : m_nColors)
            block.Write(static_cast<unsigned int>(nColor));
        for (mVec3 const& v : m_vectors)
            eWriteVec3(block, v);
    });
}

bool e3WayLight::Read(cFile& file, cMemPool* pPool)
{
    // Values land in locals first, so a refused or short block leaves the light's colours and
    // vectors as they were.
    unsigned int nColors[3] = {};
    mVec3 vectors[3];
    if (!eReadNestedBlock(file, k3WayLightVersion, [&](cReadBlock& block) {
            if (!eStaticPointLight::Read(file, pPool))
                return false;
            // Counted after the point light's part, so the comparison below covers only reads of
            // the colours and vectors.
            uint32_t const nFailures = file.GetFailureCount();
            for (unsigned int& nColor : nColors)
                block.Read(nColor);
            for (mVec3& v : vectors)
                eReadVec3(block, v);
            return file.GetFailureCount() == nFailures;
        }))
        return false;
    for (int i = 0; i < 3; ++i) {
        m_nColors[i] = nColors[i];
        m_vectors[i] = vectors[i];
    }
    return true;
}

void e3WayLight::AssignCopy(cBase const* pSource)
{
    auto const* pLight = dcast<e3WayLight const*>(pSource);
    // The cast gives null for a null source or one of another type, and the light then stays
    // unchanged.
    if (!pLight || pLight == this)
        return;
    eStaticPointLight::AssignCopy(pLight);
    for (int i = 0; i < 3; ++i)
        m_nColors[i] = pLight->m_nColors[i];
    for (int i = 0; i < 3; ++i)
        m_vectors[i] = pLight->m_vectors[i];
}
