/*
 * Keeps the source and target handles that filters share, and decides which render target a filter
 * draws into. The handles are saved, loaded, copied and walked in one fixed order, source before
 * target. Derived filters supply the drawing and can ask GetOutput for a usable target, treating
 * null as nothing to draw.
 */
#include "render/eTextureFilter.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kFilterVersion = 1;
} // namespace

C_TYPE_DEFINE(eTextureFilter, cBase, .m_nTypeId = 315);

void eTextureFilter::Write(cFile& file) const
{
    eWriteNestedBlock(file, kFilterVersion, [&](cWriteBlock& block) {
        m_source.Write(block, this);
        m_target.Write(block, this);
    });
}

bool eTextureFilter::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kFilterVersion, [&](cReadBlock& block) {
        // The pool comes from this filter's own address; the pool parameter is left unnamed and
        // unused.
        cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
        // Both handles are read into locals, so the members change only after both reads.
        cHandleT<eTexture> source;
        source.Read(block, pPool);
        cHandleT<eRenderTarget> target;
        target.Read(block, pPool);
        m_source = source;
        m_target = target;
        return true;
    });
}

void eTextureFilter::AssignCopy(cBase const* pSource)
{
    auto const* pFilter = dcast<eTextureFilter const*>(pSource);
    if (!pFilter)
        return;
    m_source = pFilter->m_source;
    m_target = pFilter->m_target;
}

void eTextureFilter::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_source.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_target.Get(), pVisitor, pData, nFlags);
}

eRenderTarget* eTextureFilter::GetOutput(cHandleT<eTexture> target) const
{
    eRenderTarget* pOutput = dcast<eRenderTarget*>(target.Get());
    // The fallback also covers a handle that resolves to a texture that is not a render target.
    if (!pOutput)
        pOutput = m_target.Get();
    // The pixel test comes after the choice: a named render target without pixels gives null, even
    // when the filter's own target has some.
    return pOutput && pOutput->m_pData ? pOutput : nullptr;
}
