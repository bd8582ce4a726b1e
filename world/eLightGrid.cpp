#include "world/eLightGrid.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kLightGridVersion = 2;
constexpr uint32_t kLeafKind = 3;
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
