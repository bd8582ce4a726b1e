/*
 * Adds two stored emission values to the one-pass material's saving, loading and copying. Each
 * method handles the base part first, so the base block comes ahead of the two values in the file.
 */
#include "render/eLightEmitModelMtl.h"

#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kLightEmitModelMtlVersion = 3;
} // namespace

C_TYPE_DEFINE(eLightEmitModelMtl, eOnePassModelMtl, .m_nTypeId = 83);

void eLightEmitModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kLightEmitModelMtlVersion, [&](cWriteBlock& block) {
        eOnePassModelMtl::Write(file);
        block.Write(m_fEmissionFactor);
        block.Write(static_cast<unsigned int>(m_emissionColor.GetValue()));
    });
}

bool eLightEmitModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kLightEmitModelMtlVersion, [&](cReadBlock& block) {
        if (!eOnePassModelMtl::Read(file, pPool))
            return false;
        // The count is taken after the base part has succeeded, so it covers just the two emission
        // values. If either fails, both members keep their old values, though the base part has
        // already been replaced.
        uint32_t const nFailures = file.GetFailureCount();
        float fFactor = 0.0f;
        unsigned int nColor = 0;
        block.Read(fFactor);
        block.Read(nColor);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_fEmissionFactor = fFactor;
        m_emissionColor = eColor(nColor);
        return true;
    });
}

void eLightEmitModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eLightEmitModelMtl const*>(pSource);
    if (!pOther || pOther == this)
        return;
    eOnePassModelMtl::AssignCopy(pOther);
    m_fEmissionFactor = pOther->m_fEmissionFactor;
    m_emissionColor = pOther->m_emissionColor;
}
