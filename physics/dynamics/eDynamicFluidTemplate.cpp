/*
 * Carries the size, density and added drag of a fluid box through files and copies. Write and Read
 * put the five floats after the base template's block, and AssignCopy takes them over after the
 * base part. GetInstanceType names the geometry class whose Reset turns these values into a fluid
 * volume.
 */
#include "physics/dynamics/eDynamicFluidTemplate.h"

#include "physics/dynamics/eDynamicFluid.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kFluidTemplateVersion = 1;
} // namespace

C_TYPE_DEFINE(eDynamicFluidTemplate, eDynamicGeomTemplate, .m_nTypeId = 600);

eDynamicFluidTemplate::eDynamicFluidTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) { m_fFadeDistance = 50.0f; }

eDynamicFluidTemplate::~eDynamicFluidTemplate() = default;

void eDynamicFluidTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kFluidTemplateVersion, [&](cWriteBlock& block) {
        eDynamicGeomTemplate::Write(file);
        // Read takes the floats back in this same order; swapping two on one side would not fail,
        // only exchange their meaning.
        block.Write(m_fSizeX);
        block.Write(m_fSizeY);
        block.Write(m_fSizeZ);
        block.Write(m_fDensity);
        block.Write(m_fAddedDrag);
    });
}

bool eDynamicFluidTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kFluidTemplateVersion, [&](cReadBlock& block) {
        if (!eDynamicGeomTemplate::Read(file, pPool))
            return false;
        // Taken after the base block, so the comparison below covers just the five reads. The
        // values wait in locals until then, which keeps a short block from changing some fields
        // and not others.
        uint32_t const nFailures = file.GetFailureCount();
        float fSizeX = 0.0f, fSizeY = 0.0f, fSizeZ = 0.0f, fDensity = 0.0f, fAddedDrag = 0.0f;
        block.Read(fSizeX);
        block.Read(fSizeY);
        block.Read(fSizeZ);
        block.Read(fDensity);
        block.Read(fAddedDrag);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_fSizeX = fSizeX;
        m_fSizeZ = fSizeZ;
        m_fSizeY = fSizeY;
        m_fDensity = fDensity;
        m_fAddedDrag = fAddedDrag;
        return true;
    });
}

void eDynamicFluidTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eDynamicFluidTemplate const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeomTemplate::operator=(*pFrom);
    m_fSizeX = pFrom->m_fSizeX;
    m_fSizeZ = pFrom->m_fSizeZ;
    m_fSizeY = pFrom->m_fSizeY;
    m_fDensity = pFrom->m_fDensity;
    m_fAddedDrag = pFrom->m_fAddedDrag;
}

cType const* eDynamicFluidTemplate::GetInstanceType() const { return eDynamicFluid::Type(); }
