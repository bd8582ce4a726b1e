/*
 * Loads, writes and copies the fade distance on top of what the parent template holds. Write and
 * Read wrap the parent's block and the distance in one versioned block in the same order, so a
 * change to one needs the same change to the other, and a new version.
 */
#include "models/eDynamicGeomTemplate.h"

#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kDynamicGeomTemplateVersion = 2;
} // namespace

C_TYPE_DEFINE(eDynamicGeomTemplate, eGeomTemplate, .m_nTypeId = 34);

eDynamicGeomTemplate::eDynamicGeomTemplate(cBase* pOwner) : eGeomTemplate(pOwner) {}

eDynamicGeomTemplate::~eDynamicGeomTemplate() = default;

eDynamicGeomTemplate& eDynamicGeomTemplate::operator=(eDynamicGeomTemplate const& source)
{
    cObject::operator=(source);
    m_fFadeDistance = source.m_fFadeDistance;
    return *this;
}

void eDynamicGeomTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kDynamicGeomTemplateVersion, [&](cWriteBlock& block) {
        eGeomTemplate::Write(file);
        block.Write(m_fFadeDistance);
    });
}

bool eDynamicGeomTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kDynamicGeomTemplateVersion, [&](cReadBlock& block) {
        if (!eGeomTemplate::Read(file, pPool))
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        float fFade = 0.0f;
        // Read into a local and stored only once the failure count is seen unchanged, so a short
        // block keeps the previous distance.
        block.Read(fFade);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_fFadeDistance = fFade;
        return true;
    });
}
