#include "world/eLightGrid.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mVec3.h"
#include "render/eNestedBlock.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {
constexpr unsigned int kLightGridVersion = 2;
constexpr uint32_t kLeafKind = 3;
// Stored coordinates are world units times 7.
constexpr float kCoordinateScale = 7.0f;

// The largest value of each node field.
constexpr uint32_t kMaxChild = 0x3FFF;
constexpr uint32_t kMaxLeafSamples = 0x3F;
constexpr uint32_t kMaxFirstSample = 0xFFFFFF;
// The bytes a stored node and a stored sample take: three words; six
// 16-bit values.
constexpr unsigned int kStoredNodeSize = 12;
constexpr unsigned int kStoredSampleSize = 12;

// Reads a stored count and that many records into array; false when the
// count is refused (the file has failed), there is no storage (the file
// fails) or a record that checks its fields refuses them.
template <class T>
bool ReadRecords(cReadBlock& block, cArray<T>& array, unsigned int nStoredSize)
{
    int nCount = 0;
    if (!cArrayReadCount(block, nStoredSize, cArray<T>::s_nMaxSize, &nCount))
        return false;
    if (!array.SetSize(nCount, T())) {
        cArrayFailRead(block);
        return false;
    }
    bool bSound = true;
    for (int i = 0; i < nCount && bSound; ++i) {
        if constexpr (std::is_same_v<decltype(array[i].Read(block)), bool>)
            bSound = array[i].Read(block);
        else
            array[i].Read(block);
    }
    return bSound;
}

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
            uint32_t const nFirst = nWord & kMaxFirstSample;
            uint32_t const nEnd =
                std::min(nFirst + ((nWord >> 24) & kMaxLeafSamples), static_cast<uint32_t>(m_samples.GetSize()));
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
        unsigned int const nBelow = (nWord >> 16) & kMaxChild;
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
        block.Write(static_cast<unsigned int>((m_nWord >> 24) & kMaxLeafSamples));
        block.Write(static_cast<unsigned int>(m_nWord & kMaxFirstSample));
    } else {
        block.Write(static_cast<unsigned int>((m_nWord >> 16) & kMaxChild));
        block.Write(static_cast<int>(static_cast<int16_t>(m_nWord & 0xFFFF)));
    }
}

bool eLightGridNode::Read(cReadBlock& block)
{
    unsigned int nKind = 0, nFirst = 0, nSecond = 0;
    block.Read(nKind);
    block.Read(nFirst);
    block.Read(nSecond);
    // Each stored value must fit its field: a wider one is damage, and is
    // refused rather than cut to a value the file never meant.
    if (nKind == kLeafKind) {
        m_nWord = (kLeafKind << 30) | ((nFirst & kMaxLeafSamples) << 24) | (nSecond & kMaxFirstSample);
        return nFirst <= kMaxLeafSamples && nSecond <= kMaxFirstSample;
    }
    int const nSplit = static_cast<int>(nSecond);
    m_nWord = ((nKind & 3) << 30) | ((nFirst & kMaxChild) << 16) | (nSecond & 0xFFFF);
    return nKind < kLeafKind && nFirst <= kMaxChild && nSplit >= INT16_MIN && nSplit <= INT16_MAX;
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
        bool const bRead = ReadRecords(block, m_nodes, kStoredNodeSize) &&
            ReadRecords(block, m_samples, kStoredSampleSize) && file.GetFailureCount() == nFailures;
        if (!bRead || !IsSound()) {
            m_nodes.RemoveAll();
            m_samples.RemoveAll();
            return false;
        }
        return true;
    });
}

bool eLightGrid::IsSound() const
{
    int const nNodes = m_nodes.GetSize();
    uint32_t const nSamples = static_cast<uint32_t>(m_samples.GetSize());
    for (int i = 0; i < nNodes; ++i) {
        uint32_t const nWord = m_nodes[i].m_nWord;
        if (nWord >> 30 == kLeafKind) {
            // At most 2^24 - 1 + 63: no overflow.
            if ((nWord & kMaxFirstSample) + ((nWord >> 24) & kMaxLeafSamples) > nSamples)
                return false;
        } else if (static_cast<int>((nWord >> 16) & kMaxChild) + 1 >= nNodes) {
            return false;
        }
    }
    if (nNodes == 0)
        return true;
    // A depth-first walk from the root that marks the nodes on its path: a
    // child on the path is a cycle. A finished node is not entered again,
    // so children shared by two splits cost nothing more. Children are 14
    // bits, so only the nodes below kMaxChild + 2 can be reached.
    enum : uint8_t { kNew, kOnPath, kDone };
    int const nReachable = std::min(nNodes, static_cast<int>(kMaxChild) + 2);
    cArray<uint8_t> state;
    // Each node on the path and the next child to try (0 or 1, 2 done).
    cArray<uint32_t> path;
    if (!state.SetSize(nReachable, kNew) || !path.SetSize(nReachable, 0))
        return false;
    int nDepth = 0;
    path[nDepth++] = 0;
    state[0] = kOnPath;
    while (nDepth > 0) {
        uint32_t& top = path[nDepth - 1];
        uint32_t const nNode = top >> 2;
        uint32_t const nWord = m_nodes[static_cast<int>(nNode)].m_nWord;
        uint32_t const nNext = top & 3;
        if (nWord >> 30 == kLeafKind || nNext == 2) {
            state[static_cast<int>(nNode)] = kDone;
            --nDepth;
            continue;
        }
        ++top;
        int const nChild = static_cast<int>((nWord >> 16) & kMaxChild) + static_cast<int>(nNext);
        if (state[nChild] == kDone)
            continue;
        if (state[nChild] == kOnPath)
            return false;
        // Every node on the path is distinct, so the path never holds more
        // than the reachable nodes.
        state[nChild] = kOnPath;
        path[nDepth++] = static_cast<uint32_t>(nChild) << 2;
    }
    return true;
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
