/*
 * Saves, loads and copies the fields that all meshes have in common, as one versioned block around
 * the cObject block. Values are stored bare, so Write and Read must keep the same order. Read
 * collects into locals and commits them only at the end, which is what leaves the six fields
 * untouched when a block is refused.
 */
#include "models/eMesh.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

namespace {

constexpr unsigned int kMeshVersion = 5;
constexpr unsigned int kOldestMeshVersion = 3;
// The version that adds the instance-colour flag.
constexpr unsigned int kFlagVersion = 4;

} // namespace

C_TYPE_DEFINE(eMesh, cObject, .m_nTypeId = 14, .m_pDataDir = "Meshes", .m_pFileExt = "msh", .m_nFlags = 1);

eMesh::eMesh(cBase* pOwner, float fPosScale, float fInvPosScale)
    : cObject(pOwner), m_fPosScale(fPosScale), m_fInvPosScale(fInvPosScale)
{
}

eMesh::~eMesh() = default;

void eMesh::Write(cFile& file) const
{
    cWriteBlock block(file, kMeshVersion);
    cObject::Write(file);
    block.Write(static_cast<int>(m_nSlotCount));
    block.Write(m_fRadius);
    block.Write(m_fPosScale);
    block.Write(m_fInvPosScale);
    block.Write(m_bInstanceColors);
    // Last, so that a version 3 or 4 layout is a prefix of this one and Read can simply stop
    // early.
    block.Write(static_cast<unsigned int>(m_nReserved));
    block.End();
}

bool eMesh::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kMeshVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The range is tested first, so the object part is not read from a block of a refused version.
    if (nVersion < kOldestMeshVersion || nVersion > kMeshVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Read whole or not at all: the values are kept only when the block
    // held every field of its version.
    uint32_t const nFailures = file.GetFailureCount();
    int nSlotCount = 0;
    float fRadius = 0.0f, fPosScale = 0.0f, fInvPosScale = 0.0f;
    // Seeded with the current value: a version 3 block skips the read, and the commit then stores
    // the old flag back.
    bool bInstanceColors = m_bInstanceColors;
    unsigned int nReserved = m_nReserved;
    block.Read(nSlotCount);
    block.Read(fRadius);
    block.Read(fPosScale);
    block.Read(fInvPosScale);
    if (nVersion >= kFlagVersion)
        block.Read(bInstanceColors);
    if (nVersion >= kMeshVersion)
        block.Read(nReserved);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_nSlotCount = nSlotCount;
    m_fRadius = fRadius;
    m_fPosScale = fPosScale;
    m_fInvPosScale = fInvPosScale;
    m_bInstanceColors = bInstanceColors;
    m_nReserved = nReserved;
    return true;
}

eMesh& eMesh::operator=(eMesh const& source)
{
    cObject::operator=(source);
    m_nSlotCount = source.m_nSlotCount;
    m_nReserved = source.m_nReserved;
    m_fRadius = source.m_fRadius;
    m_fPosScale = source.m_fPosScale;
    m_fInvPosScale = source.m_fInvPosScale;
    m_bInstanceColors = source.m_bInstanceColors;
    return *this;
}
