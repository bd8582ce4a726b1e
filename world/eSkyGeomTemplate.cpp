/*
 * Stores, loads and copies the settings of one sky piece: a template handle, a placed flag, a
 * position, two angles and a scale. Write and Read handle the fields in the same order, which is
 * what keeps the block readable. The piece builds no geometry itself; it only keeps the values and
 * reports its template to reference walks.
 */
#include "world/eSkyGeomTemplate.h"

#include "core/cAssert.h"
#include "core/cReferenceWalk.h"
#include "models/eGeomTemplate.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kSkyGeomTemplateVersion = 1;
} // namespace

C_TYPE_DEFINE(eSkyGeomTemplate, cBase, .m_nTypeId = 443);

eSkyGeomTemplate::eSkyGeomTemplate(cBase* pOwner) : cBase(pOwner) {}

eSkyGeomTemplate::~eSkyGeomTemplate() = default;

void eSkyGeomTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSkyGeomTemplateVersion, [&](cWriteBlock& block) {
        // The fields carry no tags, so a change of order or type here needs the same change in
        // Read and a new version.
        m_template.Write(block);
        block.Write(m_bPlaced);
        block.Write(m_position.x);
        block.Write(m_position.y);
        block.Write(m_position.z);
        block.Write(m_fHeading);
        block.Write(m_fPitch);
        block.Write(m_fScale);
    });
}

bool eSkyGeomTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSkyGeomTemplateVersion, [&](cReadBlock& block) {
        // The single reads below are not checked one by one; comparing this count afterwards
        // detects a failure in any of them.
        uint32_t const nFailures = file.GetFailureCount();
        cHandleT<eGeomTemplate> hTemplate;
        bool bPlaced = false;
        mVec3 position(0.0f, 0.0f, 0.0f);
        // These starting values never reach the piece after a failed read, so a scale of 0 here
        // does not replace the member's default of 1.
        float fHeading = 0.0f, fPitch = 0.0f, fScale = 0.0f;
        hTemplate.Read(block, pPool);
        block.Read(bPlaced);
        block.Read(position.x);
        block.Read(position.y);
        block.Read(position.z);
        block.Read(fHeading);
        block.Read(fPitch);
        block.Read(fScale);
        if (file.GetFailureCount() != nFailures)
            return false;
        // Committed only after every field has read, so a failure leaves the piece unchanged.
        m_template = hTemplate;
        m_bPlaced = bPlaced;
        m_position = position;
        m_fHeading = fHeading;
        m_fPitch = fPitch;
        m_fScale = fScale;
        return true;
    });
}

void eSkyGeomTemplate::AssignCopy(cBase const* pSource)
{
    eSkyGeomTemplate const* pPiece = dcast<eSkyGeomTemplate const*>(pSource);
    cAssert(pPiece);
    if (!pPiece)
        return;
    m_template = pPiece->m_template;
    m_bPlaced = pPiece->m_bPlaced;
    m_position = pPiece->m_position;
    m_fHeading = pPiece->m_fHeading;
    m_fPitch = pPiece->m_fPitch;
    m_fScale = pPiece->m_fScale;
}

void eSkyGeomTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, static_cast<cHandle const&>(m_template).Get(), pVisitor, pData, nFlags);
}
