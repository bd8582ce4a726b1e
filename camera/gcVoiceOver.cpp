/*
 * Stores and loads a voice-over line as sound data plus a subtitle. The eSoundData record is
 * nested in the class's own block ahead of the subtitle. Read takes the current layout or the one
 * before it, while Write makes the current one alone.
 */
#include "camera/gcVoiceOver.h"

#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "script/gcStringTable.h"

namespace {
constexpr unsigned int kVersion = 4;
// Version 3 held a handle and a word more.
constexpr unsigned int kOldestVersion = 3;
constexpr float kNewMaxDistance = 40.0f;
constexpr float kNewMinDistance = 10.0f;
constexpr float kLoadedMaxDistance = 200.0f;
} // namespace

C_TYPE_DEFINE(gcVoiceOver, eSoundData, .m_nTypeId = 354, .m_pDataDir = "VoiceOvers", .m_pFileExt = "vo", .m_nFlags = 1);

gcVoiceOver::gcVoiceOver(cBase* pOwner) : eSoundData(pOwner)
{
    m_fMaxDistance = kNewMaxDistance;
    m_fMinDistance = kNewMinDistance;
}

void gcVoiceOver::Write(cFile& file) const
{
    cWriteBlock block(file, kVersion);
    eSoundData::Write(file);
    m_subtitle.Write(block);
    block.End();
}

bool gcVoiceOver::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The base record is read only when the version is accepted. On either failure the block is
    // skipped, so the file stands after it, and the subtitle is untouched.
    if (nVersion < kOldestVersion || nVersion > kVersion || !eSoundData::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // The handles are read with the pool that holds this object; pPool goes to the base record
    // only.
    cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
    m_subtitle.Read(block, pOwnPool);
    if (nVersion == kOldestVersion) {
        cHandle().SkipRead(block, pOwnPool);
        unsigned int nRetired = 0;
        block.Read(nRetired);
    }
    // Set after the base record, whose loaded value it replaces; the minimum distance is left
    // alone.
    m_fMaxDistance = kLoadedMaxDistance;
    block.Skip();
    return true;
}

void gcVoiceOver::AssignCopy(cBase const* pSource)
{
    auto const* pVoiceOver = dcast<gcVoiceOver const*>(pSource);
    if (!pVoiceOver || pVoiceOver == this)
        return;
    cObject::operator=(*pVoiceOver);
    CopySettings(*pVoiceOver);
    m_subtitle = pVoiceOver->m_subtitle;
}

void gcVoiceOver::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                  void* pData, unsigned int nFlags)
{
    eSoundData::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_subtitle.Get(), pVisitor, pData, nFlags);
}
