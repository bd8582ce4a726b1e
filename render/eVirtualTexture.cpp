/*
 * Saves, loads, copies and walks the one thing a derived texture adds here, the handle of the
 * object it is produced from. Write and Read mirror each other: the parent's block comes first,
 * then the handle, all inside one enclosing block, so a change to either order must be made in
 * both.
 */
#include "render/eVirtualTexture.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"

namespace {
constexpr unsigned int kVirtualTextureVersion = 1;
} // namespace

C_TYPE_DEFINE(eVirtualTexture, eTexture, .m_nTypeId = 309);

eVirtualTexture::eVirtualTexture(cBase* pOwner) : eTexture(pOwner) {}

void eVirtualTexture::Write(cFile& file) const
{
    cWriteBlock block(file, kVirtualTextureVersion);
    eTexture::Write(file);
    m_hSource.Write(block, this);
    block.End();
}

bool eVirtualTexture::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kVirtualTextureVersion, true);
    // The version is tested first, so the parent's Read does not run on a block of another
    // version. After either failure the rest of the block is skipped and m_hSource keeps its old
    // value.
    if (block.GetVersion() != kVirtualTextureVersion || !eTexture::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    cHandle source;
    source.Read(block, cMemPool::GetPoolFromPtrOrFallback(this));
    m_hSource = source;
    return true;
}

void eVirtualTexture::AssignCopy(cBase const* pSource)
{
    auto const* pTexture = dcast<eVirtualTexture const*>(pSource);
    if (!pTexture)
        return;
    eTexture::AssignCopy(pTexture);
    m_hSource = pTexture->m_hSource;
}

void eVirtualTexture::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                      void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    if (cObject* pSource = m_hSource.Get())
        cVisitReference(nMask, this, pSource, pVisitor, pData, nFlags);
}
