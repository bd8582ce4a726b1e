/*
 * Saves, loads and copies a static point light plus its extra words, nesting the base light's
 * block inside an outer one so that each level carries its own version.
 */
#include "effects/eDynamicPointLight.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kPointLightVersion = 2;
} // namespace

C_TYPE_DEFINE(eDynamicPointLight, eStaticPointLight, .m_nTypeId = 632);

eDynamicPointLight::~eDynamicPointLight() = default;

void eDynamicPointLight::Write(cFile& file) const
{
    eWriteNestedBlock(file, kPointLightVersion, [&](cWriteBlock& block) {
        eStaticPointLight::Write(file);
        for (uint32_t nValue : m_nExtraValues)
            block.Write(static_cast<unsigned int>(nValue));
    });
}

bool eDynamicPointLight::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kPointLightVersion, [&](cReadBlock& block) {
        if (!eStaticPointLight::Read(file, pPool))
            return false;
        // Taken after the base read, so the comparison below covers the extra words alone.
        uint32_t const nFailures = file.GetFailureCount();
        // The words go to a local array first, so a read that fails among them leaves
        // m_nExtraValues as it was; the base light's fields have already been replaced by then.
        unsigned int values[s_nNumExtraValues] = {};
        for (unsigned int& nValue : values)
            block.Read(nValue);
        if (file.GetFailureCount() != nFailures)
            return false;
        for (int i = 0; i < s_nNumExtraValues; ++i)
            m_nExtraValues[i] = values[i];
        return true;
    });
}

void eDynamicPointLight::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eDynamicPointLight const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    CopyLight(*pFrom);
    for (int i = 0; i < s_nNumExtraValues; ++i)
        m_nExtraValues[i] = pFrom->m_nExtraValues[i];
}
