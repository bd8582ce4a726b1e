/*
 * Presents a render target as a texture after running a chain of filters into it. Apply runs the
 * filters only when the target does not already hold this texture's result for the current stamp,
 * then binds the target. The handle and stamp that record this live on the target, so textures
 * sharing one target notice when another has filled it.
 */
#include "render/eFilteredTexture.h"

#include "core/cReferenceWalk.h"
#include "math/mVec3.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kFilteredTextureVersion = 1;
} // namespace

C_TYPE_DEFINE(eFilteredTexture, eVirtualTexture, .m_nTypeId = 316);

eFilteredTexture::~eFilteredTexture() = default;

// Null when the source is missing or is no render target; each caller handles that case.
eRenderTarget* eFilteredTexture::GetTarget() const { return dcast<eRenderTarget*>(m_hSource.Get()); }

void eFilteredTexture::Write(cFile& file) const
{
    eWriteNestedBlock(file, kFilteredTextureVersion, [&](cWriteBlock& block) {
        eVirtualTexture::Write(file);
        m_filters.Write(block);
    });
}

bool eFilteredTexture::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadNestedBlock(file, kFilteredTextureVersion, [&](cReadBlock& block) {
        // The base part was written first and must be read first; if it fails, the filters are not
        // read.
        return eVirtualTexture::Read(file, pPool) && m_filters.Read(block);
    });
    if (!bRead)
        return false;
    // The size follows the target when there is one; otherwise width and height stay as they are.
    if (eRenderTarget const* pTarget = GetTarget()) {
        m_nWidth = pTarget->m_nWidth;
        m_nHeight = pTarget->m_nHeight;
    }
    return true;
}

void eFilteredTexture::AssignCopy(cBase const* pSource)
{
    auto const* pTexture = dcast<eFilteredTexture const*>(pSource);
    if (!pTexture)
        return;
    eVirtualTexture::AssignCopy(pTexture);
    m_filters = pTexture->m_filters;
}

void eFilteredTexture::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    eVirtualTexture::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_filters.GetSize(); ++i)
        cVisitReference(nMask, this, m_filters[i], pVisitor, pData, nFlags);
}

void eFilteredTexture::Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const
{
    eRenderTarget* pTarget = GetTarget();
    // Returning here leaves the texture slot untouched and runs no filter.
    if (!pTarget || pTarget->m_bSelected)
        return;
    if (pTarget->m_nSelectHandle != GetHandle() || pTarget->m_nSelectStamp != eRenderTarget::s_nMagicNum) {
        // Only the last filter draws into the target; the others draw into
        // their own, for the filters after them to read.
        int const nFilters = m_filters.GetSize();
        // With three filters, 0 and 1 get an empty handle and 2 gets the target. The position in
        // the array decides, so a null entry is skipped but still counts. With no filters the
        // target is bound with the content it has.
        for (int i = 0; i < nFilters; ++i)
            if (eTextureFilter const* pFilter = m_filters[i])
                pFilter->Apply(i == nFilters - 1 ? cHandleT<eTexture>(pTarget) : cHandleT<eTexture>(), pCamera, pWorld);
        // Both marks are set after the loop, so later calls with the same stamp skip the filters
        // and only bind.
        pTarget->m_nSelectHandle = GetHandle();
        pTarget->m_nSelectStamp = eRenderTarget::s_nMagicNum;
    }
    pTarget->Apply(nSlot, pCamera, pWorld);
}

void eFilteredTexture::GetFullTexCoords(mVec4* pCoords) const
{
    // Apply binds the target, so the coordinates must be the target's as well.
    if (eRenderTarget const* pTarget = GetTarget())
        pTarget->GetFullTexCoords(pCoords);
    else
        eVirtualTexture::GetFullTexCoords(pCoords);
}
