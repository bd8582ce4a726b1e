/*
 * Holds the settings that weather effects share, and stores, loads and copies them. Effects reach
 * back here for their particle count, motion, fades and material, and GetInstanceType ties the two
 * classes together. Read and AssignCopy both end in AssignFields, so a new setting must be added
 * there as well as to Write and Read.
 */
#include "world/eWeatherEffectTemplate.h"

#include "core/cAssert.h"
#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"
#include "render/eWeatherEffectMtl.h"
#include "world/eWeatherEffect.h"

namespace {
constexpr unsigned int kWeatherEffectTemplateVersion = 4;
} // namespace

C_TYPE_DEFINE(eWeatherEffectTemplate, eGeomTemplate, .m_nTypeId = 401);

eWeatherEffectTemplate::eWeatherEffectTemplate(cBase* pOwner) : eGeomTemplate(pOwner) {}

eWeatherEffectTemplate::~eWeatherEffectTemplate() = default;

void eWeatherEffectTemplate::Write(cFile& file) const
{
    // The order of these writes is the format, and Read repeats it value by value. Changing it
    // calls for a new version number.
    eWriteNestedBlock(file, kWeatherEffectTemplateVersion, [&](cWriteBlock& block) {
        eGeomTemplate::Write(file);
        m_material.Write(block);
        block.Write(m_nParticleCount);
        for (float f : {m_fBoxSize, m_fFallHeading, m_fFallPitch, m_fFallSpeed, m_fNearDistance, m_fFarFade,
                        m_fNearFade, m_fParticleSize, m_fWindFactor, m_fWindVariation})
            block.Write(f);
        block.Write(static_cast<unsigned char>(m_bStreaks ? 1 : 0));
        for (float f : {m_fStreakScale, m_fStreakMin, m_fStreakFull, m_fStreakMax})
            block.Write(f);
    });
}

bool eWeatherEffectTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kWeatherEffectTemplateVersion, [&](cReadBlock& block) {
        if (!eGeomTemplate::Read(file, pPool))
            return false;
        // Counted after the base part, so the check below concerns the fields read here. The base
        // part goes straight into this object and is not covered by the temporary copy.
        uint32_t const nFailures = file.GetFailureCount();
        // Read into a copy of the fields, kept only when the block held them
        // all.
        eWeatherEffectTemplate read(nullptr);
        read.m_material.Read(block, pPool);
        block.Read(read.m_nParticleCount);
        for (float* p :
             {&read.m_fBoxSize, &read.m_fFallHeading, &read.m_fFallPitch, &read.m_fFallSpeed, &read.m_fNearDistance,
              &read.m_fFarFade, &read.m_fNearFade, &read.m_fParticleSize, &read.m_fWindFactor, &read.m_fWindVariation})
            block.Read(*p);
        unsigned char nStreaks = 0;
        block.Read(nStreaks);
        // Any nonzero byte means streaks; Write stores it again as 1.
        read.m_bStreaks = nStreaks != 0;
        for (float* p : {&read.m_fStreakScale, &read.m_fStreakMin, &read.m_fStreakFull, &read.m_fStreakMax})
            block.Read(*p);
        if (file.GetFailureCount() != nFailures)
            return false;
        AssignFields(read);
        return true;
    });
}

// Nothing to prepare: the template keeps no particles, and each effect sizes its own array in its
// Reset.
void eWeatherEffectTemplate::Reset(cMemPool*, bool) {}

void eWeatherEffectTemplate::AssignCopy(cBase const* pSource)
{
    eWeatherEffectTemplate const* pTemplate = dcast<eWeatherEffectTemplate const*>(pSource);
    cAssert(pTemplate);
    if (!pTemplate)
        return;
    // Copies the cObject part directly, so a field added to eGeomTemplate would have to be copied
    // here by hand.
    cObject::operator=(*pTemplate);
    AssignFields(*pTemplate);
}

// Takes every weather setting but leaves the base part alone, which lets Read pass a temporary
// that has no owner or identity worth copying. A field left out here would keep its old value
// after both a load and a copy.
void eWeatherEffectTemplate::AssignFields(eWeatherEffectTemplate const& source)
{
    m_nParticleCount = source.m_nParticleCount;
    m_fFallHeading = source.m_fFallHeading;
    m_fFallPitch = source.m_fFallPitch;
    m_fFallSpeed = source.m_fFallSpeed;
    m_fParticleSize = source.m_fParticleSize;
    m_fNearDistance = source.m_fNearDistance;
    m_fNearFade = source.m_fNearFade;
    m_fBoxSize = source.m_fBoxSize;
    m_fFarFade = source.m_fFarFade;
    m_fWindFactor = source.m_fWindFactor;
    m_fWindVariation = source.m_fWindVariation;
    m_material = source.m_material;
    m_bStreaks = source.m_bStreaks;
    m_fStreakScale = source.m_fStreakScale;
    m_fStreakMin = source.m_fStreakMin;
    m_fStreakFull = source.m_fStreakFull;
    m_fStreakMax = source.m_fStreakMax;
}

void eWeatherEffectTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                             void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // Visits whatever object the handle yields, even when it is not a weather material.
    cVisitReference(nMask, this, static_cast<cHandle const&>(m_material).Get(), pVisitor, pData, nFlags);
}

cType const* eWeatherEffectTemplate::GetInstanceType() const { return eWeatherEffect::Type(); }

eWeatherEffectMtl const* eWeatherEffectTemplate::GetWeatherMaterial() const
{
    // Goes through the untyped handle so that dcast checks the real class. With a material of
    // another class the result is null: the effect's Reset then clears its cull mask and Cull
    // queues nothing.
    return dcast<eWeatherEffectMtl const*>(static_cast<cHandle const&>(m_material).Get());
}
