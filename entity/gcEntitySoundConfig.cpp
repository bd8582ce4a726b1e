/*
 * Stores, loads, copies and walks the sound and rumble records of an entity template. Each Write
 * puts its fields into one versioned nested block and the matching Read takes them back in the
 * same order, so the two must change together, and a new layout needs a new version number.
 * AssignCopy takes a source of its own class only, and the sound record also reports its sound
 * data to reference walks.
 */
#include "entity/gcEntitySoundConfig.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/gcHandleName.h"
#include "render/eNestedBlock.h"

#include <cstring>

namespace {
constexpr unsigned int kSoundVersion = 2;
constexpr unsigned int kRumbleVersion = 1;
} // namespace

C_TYPE_DEFINE(gcEntitySoundConfig, cBase, .m_nTypeId = 161);
C_TYPE_DEFINE(gcEntityRumbleConfig, cBase, .m_nTypeId = 162);

void gcEntitySoundConfig::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSoundVersion, [&](cWriteBlock& block) {
        m_soundData.Write(block);
        m_node.Write(block);
        block.Write(m_nStartTime);
        block.Write(m_nSoundFlags);
    });
}

bool gcEntitySoundConfig::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kSoundVersion, [&](cReadBlock& block) {
        // Failures are counted for the whole file, so the count on entry is the baseline: 3 before
        // and 3 after the fields is a success despite the earlier failures, 3 before and 4 after
        // is not.
        uint32_t const nFailures = file.GetFailureCount();
        m_soundData = cHandleT<eSoundData>();
        // The pool is found from this record's own address; the pool argument of Read is not used.
        m_soundData.Read(block, cMemPool::GetPoolFromPtrOrFallback(this));
        m_node.Read(block);
        block.Read(m_nStartTime);
        block.Read(m_nSoundFlags);
        return file.GetFailureCount() == nFailures;
    });
}

void gcEntitySoundConfig::GetName(char* pBuffer) const { std::strcpy(pBuffer, gcHandleName(m_soundData)); }

void gcEntitySoundConfig::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<gcEntitySoundConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    m_soundData = pConfig->m_soundData;
    m_node = pConfig->m_node;
    m_nStartTime = pConfig->m_nStartTime;
    m_nSoundFlags = pConfig->m_nSoundFlags;
}

void gcEntitySoundConfig::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                          void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The record names itself as the holder here; pFrom goes to the base walk alone.
    cVisitReference(nMask, this, m_soundData.Get(), pVisitor, pData, nFlags);
}

void gcEntityRumbleConfig::Write(cFile& file) const
{
    eWriteNestedBlock(file, kRumbleVersion, [&](cWriteBlock& block) {
        block.Write(m_nRumbleStart);
        block.Write(m_nEndTime);
        block.Write(m_fRadius);
        block.Write(m_fRumbleStrength);
        block.Write(m_fShakeStrength);
    });
}

bool gcEntityRumbleConfig::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kRumbleVersion, [&](cReadBlock& block) {
        uint32_t const nFailures = file.GetFailureCount();
        block.Read(m_nRumbleStart);
        block.Read(m_nEndTime);
        block.Read(m_fRadius);
        block.Read(m_fRumbleStrength);
        block.Read(m_fShakeStrength);
        return file.GetFailureCount() == nFailures;
    });
}

void gcEntityRumbleConfig::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<gcEntityRumbleConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    m_nRumbleStart = pConfig->m_nRumbleStart;
    m_nEndTime = pConfig->m_nEndTime;
    m_fRadius = pConfig->m_fRadius;
    m_fRumbleStrength = pConfig->m_fRumbleStrength;
    m_fShakeStrength = pConfig->m_fShakeStrength;
    // The listener is copied although Write and Read leave it out, so a copy keeps the run-time
    // restriction.
    m_listener = pConfig->m_listener;
}
