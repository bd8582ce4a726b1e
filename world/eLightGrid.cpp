#include "world/eLightGrid.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mVec3.h"
#include "render/eNestedBlock.h"

#include <algorithm>

namespace {
constexpr unsigned int kLightGridVersion = 2;
constexpr uint32_t kLeafKind = 3;
// Stored coordinates are world units times 7.
constexpr float kCoordinateScale = 7.0f;

// One nearest-sample search. The grid comes from a data file, so every
// index is checked against its array, and the search is bounded twice: in
// depth, which ends a cycle of splits, and in the nodes it enters, which a
// sound tree reaches once each (without that bound, damaged splits that
// share their children would be searched exponentially often).
struct LocateSearch {
    cArray<eLightGridNode> const& m_nodes;
    cArray<eLightGridSample> const& m_samples;
    mVec3 const& m_position;
    float* m_pBestDistanceSquared;
    int* m_pBestSample;
    int m_nNodesLeft;

    void Search(unsigned int nNode, int nDepth)
    {
        if (nNode >= static_cast<unsigned int>(m_nodes.GetSize()) || nDepth > eLightGrid::s_nMaxLocateDepth ||
            m_nNodesLeft <= 0)
            return;
        --m_nNodesLeft;
        uint32_t const nWord = m_nodes[static_cast<int>(nNode)].m_nWord;
        uint32_t const nKind = nWord >> 30;
        if (nKind == kLeafKind) {
            // At most 2^24 - 1 + 63: no overflow. A leaf running past the
            // samples keeps the ones that exist.
            uint32_t const nFirst = nWord & 0xFFFFFF;
            uint32_t const nEnd = std::min(nFirst + ((nWord >> 24) & 0x3F), static_cast<uint32_t>(m_samples.GetSize()));
            for (uint32_t i = nFirst; i < nEnd; ++i) {
                eLightGridSample const& sample = m_samples[static_cast<int>(i)];
                float const dx = m_position.x - sample.m_position[0] / kCoordinateScale;
                float const dy = m_position.y - sample.m_position[1] / kCoordinateScale;
                float const dz = m_position.z - sample.m_position[2] / kCoordinateScale;
                float const fDistanceSquared = dx * dx + dy * dy + dz * dz;
                if (fDistanceSquared < *m_pBestDistanceSquared) {
                    *m_pBestDistanceSquared = fDistanceSquared;
                    *m_pBestSample = static_cast<int>(i);
                }
            }
            return;
        }
        float const t = m_position[static_cast<int>(nKind)] - static_cast<int16_t>(nWord & 0xFFFF) / kCoordinateScale;
        // The first child lies below the split, the second above it: the
        // position's side first, the other only while it may hold a closer
        // sample (after the near side has narrowed the best distance).
        unsigned int const nBelow = (nWord >> 16) & 0x3FFF;
        bool const bBelow = t < 0.0f;
        Search(bBelow ? nBelow : nBelow + 1, nDepth + 1);
        if (t * t < *m_pBestDistanceSquared)
            Search(bBelow ? nBelow + 1 : nBelow, nDepth + 1);
    }
};
} // namespace

C_TYPE_DEFINE(eLightGrid, cBase, .m_nTypeId = 442);

void eLightGridNode::Write(cWriteBlock& block) const
{
    unsigned int const nKind = m_nWord >> 30;
    block.Write(nKind);
    if (nKind == kLeafKind) {
        block.Write(static_cast<unsigned int>((m_nWord >> 24) & 0x3F));
        block.Write(static_cast<unsigned int>(m_nWord & 0xFFFFFF));
    } else {
        block.Write(static_cast<unsigned int>((m_nWord >> 16) & 0x3FFF));
        block.Write(static_cast<int>(static_cast<int16_t>(m_nWord & 0xFFFF)));
    }
}

void eLightGridNode::Read(cReadBlock& block)
{
    unsigned int nKind = 0, nFirst = 0;
    block.Read(nKind);
    block.Read(nFirst);
    // Each stored value keeps only the bits of its field, so a damaged one
    // cannot spill into its neighbours.
    if ((nKind & 3) == kLeafKind) {
        unsigned int nSample = 0;
        block.Read(nSample);
        m_nWord = (kLeafKind << 30) | ((nFirst & 0x3F) << 24) | (nSample & 0xFFFFFF);
    } else {
        int nSplit = 0;
        block.Read(nSplit);
        m_nWord = ((nKind & 3) << 30) | ((nFirst & 0x3FFF) << 16) | (static_cast<uint32_t>(nSplit) & 0xFFFF);
    }
}

void eLightGridSample::Write(cWriteBlock& block) const
{
    for (int16_t n : m_position)
        block.Write(static_cast<short>(n));
    block.Write(static_cast<unsigned short>(m_nColor >> 11));
    block.Write(static_cast<unsigned short>((m_nColor >> 5) & 0x3F));
    block.Write(static_cast<unsigned short>(m_nColor & 0x1F));
}

void eLightGridSample::Read(cReadBlock& block)
{
    for (int16_t& n : m_position) {
        short nValue = 0;
        block.Read(nValue);
        n = nValue;
    }
    unsigned short r = 0, g = 0, b = 0;
    block.Read(r);
    block.Read(g);
    block.Read(b);
    m_nColor = static_cast<uint16_t>(((r & 0x1F) << 11) | ((g & 0x3F) << 5) | (b & 0x1F));
}

eLightGrid::eLightGrid(cBase* pOwner) : cBase(pOwner) {}

eLightGrid::~eLightGrid() = default;

void eLightGrid::Write(cFile& file) const
{
    eWriteNestedBlock(file, kLightGridVersion, [&](cWriteBlock& block) {
        m_nodes.Write(block);
        m_samples.Write(block);
    });
}

bool eLightGrid::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kLightGridVersion, [&](cReadBlock& block) {
        uint32_t const nFailures = file.GetFailureCount();
        m_nodes.Read(block);
        if (file.GetFailureCount() == nFailures)
            m_samples.Read(block);
        return file.GetFailureCount() == nFailures;
    });
}

void eLightGrid::AssignCopy(cBase const* pSource)
{
    auto const* pGrid = dcast<eLightGrid const*>(pSource);
    if (!pGrid)
        return;
    m_nodes = pGrid->m_nodes;
    m_samples = pGrid->m_samples;
}

void eLightGrid::Locate(unsigned int nNode, mVec3 const& position, float* pBestDistanceSquared, int* pBestSample) const
{
    LocateSearch search{m_nodes, m_samples, position, pBestDistanceSquared, pBestSample, m_nodes.GetSize()};
    search.Search(nNode, 0);
}
