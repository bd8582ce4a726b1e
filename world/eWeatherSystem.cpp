/*
 * Runs the wind and owns the effects that it blows about. Read fills the settings and ends in
 * Reset, which makes an effect for each template index and sets the wind to its centre. AddToWorld
 * then hands the effects to a world, Update steps the wind and passes one shared displacement to
 * them all, and RemoveFromWorld unlinks them again. The effects and the templates are matched by
 * index, and empty slots are skipped throughout.
 */
#include "world/eWeatherSystem.h"

#include "core/cAssert.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "math/mIRand.h"
#include "render/eNestedBlock.h"
#include "world/eWeatherEffect.h"
#include "world/eWeatherEffectTemplate.h"
#include "world/eWorld.h"

#include <algorithm>

namespace {

constexpr unsigned int kWeatherSystemVersion = 2;
// The share of the wind kept per update; the rest moves toward the target.
constexpr float kWindBlend = 0.98f;

} // namespace

C_TYPE_DEFINE(eWeatherSystem, cBase, .m_nTypeId = 405);

eWeatherSystem* eWeatherSystem::s_pWeatherSystem = nullptr;

eWeatherSystem::eWeatherSystem(cBase* pOwner) : cBase(pOwner), m_effects(this) { s_pWeatherSystem = this; }

eWeatherSystem::~eWeatherSystem()
{
    // A copy deleted while the map's own system lives must not take the
    // wind away from the particle systems.
    if (s_pWeatherSystem == this)
        s_pWeatherSystem = nullptr;
    m_effects.RemoveAll();
}

void eWeatherSystem::Write(cFile& file) const
{
    // The order here is the file format: Read takes the handles, six floats, the period and its
    // variation in this same sequence, so a change to one needs the same change to the other.
    eWriteNestedBlock(file, kWeatherSystemVersion, [&](cWriteBlock& block) {
        m_effectTemplates.Write(block);
        for (float f : {m_fWindHeading, m_fWindHeadingRange, m_fWindPitch, m_fWindPitchRange, m_fWindSpeed,
                        m_fWindSpeedVariation})
            block.Write(f);
        block.Write(m_nWindChangePeriod);
        block.Write(m_fWindPeriodVariation);
    });
}

bool eWeatherSystem::Read(cFile& file, cMemPool* pPool)
{
    // The wind values go through locals and are stored once the whole block has read well. The
    // template handles are read straight into their member.
    bool const bRead = eReadNestedBlock(file, kWeatherSystemVersion, [&](cReadBlock& block) {
        // Comparing the count before and after lets one test cover all the reads below, and
        // ignores failures that the file had already counted.
        uint32_t const nFailures = file.GetFailureCount();
        float f[6] = {};
        int nPeriod = 0;
        float fPeriodVariation = 0.0f;
        m_effectTemplates.Read(block);
        for (float& v : f)
            block.Read(v);
        block.Read(nPeriod);
        block.Read(fPeriodVariation);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_fWindHeading = f[0];
        m_fWindHeadingRange = f[1];
        m_fWindPitch = f[2];
        m_fWindPitchRange = f[3];
        m_fWindSpeed = f[4];
        m_fWindSpeedVariation = f[5];
        m_nWindChangePeriod = nPeriod;
        m_fWindPeriodVariation = fPeriodVariation;
        return true;
    });
    // Reset needs the new handles to size and fill the effects, so it waits for a successful read.
    if (bRead)
        Reset(pPool, false);
    return bRead;
}

void eWeatherSystem::Reset(cMemPool* pPool, bool)
{
    int const nTemplates = m_effectTemplates.GetSize();
    // When the resize fails no effects are made, but the wind is still set up below.
    if (m_effects.SetSize(nTemplates)) {
        for (int i = 0; i < nTemplates; ++i) {
            // Only a weather effect template makes an effect: anything else
            // the handle names leaves the slot empty.
            eWeatherEffectTemplate const* pTemplate =
                dcast<eWeatherEffectTemplate const*>(static_cast<cHandle const&>(m_effectTemplates[i]).Get());
            cBase*& rSlot = const_cast<cBase*&>(static_cast<cBaseArray&>(m_effects)[i]);
            eGeom* pInstance = static_cast<eGeom*>(rSlot);
            // The slot's present instance goes in by address and whatever pointer comes back is
            // stored, so the slot is written last, after the type test.
            eGeomTemplate::CreateAndResetInstance(pPool, this, pTemplate, &pInstance);
            // The other methods use the slots as eWeatherEffect without a test, so an instance of
            // another type has to be stopped here.
            if (pInstance && !pInstance->IsA(eWeatherEffect::Type())) {
                delete pInstance;
                pInstance = nullptr;
            }
            rSlot = pInstance;
        }
    }
    m_nTimeToNextChange = 0;
    m_windDirection.SetHP(m_fWindHeading, m_fWindPitch);
    m_targetWindDirection = m_windDirection;
    m_fCurWindSpeed = m_fWindSpeed;
    m_fTargetWindSpeed = m_fWindSpeed;
}

void eWeatherSystem::AssignCopy(cBase const* pSource)
{
    // A source of the wrong type leaves this object unchanged if the assert lets execution
    // continue.
    eWeatherSystem const* pSystem = dcast<eWeatherSystem const*>(pSource);
    cAssert(pSystem);
    if (!pSystem)
        return;
    // Templates and effects are copied together so that equal indices still belong together.
    m_effectTemplates = pSystem->m_effectTemplates;
    m_effects = pSystem->m_effects;
    m_fWindHeading = pSystem->m_fWindHeading;
    m_fWindHeadingRange = pSystem->m_fWindHeadingRange;
    m_fWindPitch = pSystem->m_fWindPitch;
    m_fWindPitchRange = pSystem->m_fWindPitchRange;
    m_fWindSpeed = pSystem->m_fWindSpeed;
    m_fWindSpeedVariation = pSystem->m_fWindSpeedVariation;
    m_nWindChangePeriod = pSystem->m_nWindChangePeriod;
    m_fWindPeriodVariation = pSystem->m_fWindPeriodVariation;
    m_nTimeToNextChange = pSystem->m_nTimeToNextChange;
    m_windDirection = pSystem->m_windDirection;
    m_targetWindDirection = pSystem->m_targetWindDirection;
    m_fCurWindSpeed = pSystem->m_fCurWindSpeed;
    m_fTargetWindSpeed = pSystem->m_fTargetWindSpeed;
}

void eWeatherSystem::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_effectTemplates.GetSize(); ++i)
        cVisitReference(nMask, this, static_cast<cHandle const&>(m_effectTemplates[i]).Get(), pVisitor, pData, nFlags);
}

void eWeatherSystem::AddToWorld(eWorld* pWorld)
{
    // The arrays can differ in length, for example after a failed resize in Reset; the shorter one
    // bounds the walk.
    int const n = std::min(m_effects.GetSize(), m_effectTemplates.GetSize());
    for (int i = 0; i < n; ++i) {
        eWeatherEffect* pEffect = m_effects[i];
        if (!pEffect)
            continue;
        // Effects made as the loader read the map take their cRand draws
        // here, on the main thread.
        pEffect->ScatterIfDeferred();
        if (pEffect->m_pWorld != pWorld) {
            // Setting the world first lets the flag put the effect on the
            // update list; a flag left set off the list is switched on anew
            // so that it joins too.
            pEffect->m_pWorld = pWorld;
            if (!pEffect->IsOnUpdateList())
                pEffect->m_nGeomFlags &= static_cast<uint8_t>(~eGeom::FLAG_NEEDS_UPDATE);
            pEffect->SetGeomFlagsOnOff(eGeom::FLAG_NEEDS_UPDATE, 0);
            pEffect->OnAddedToWorld();
        }
        if (pWorld)
            pWorld->AddBinGeom(pEffect, eWorld::BIN_WEATHER);
        pEffect->SetGeomFlagsOnOff(eGeom::FLAG_WITH_CAMERA, 0);
    }
}

void eWeatherSystem::RemoveFromWorld()
{
    for (int i = 0; i < m_effects.GetSize(); ++i) {
        eWeatherEffect* pEffect = m_effects[i];
        if (!pEffect)
            continue;
        // The bin is reached through the effect's own world pointer, so that pointer is cleared
        // last; OnRemovedFromWorld also still finds it set.
        if (pEffect->m_pWorld)
            pEffect->m_pWorld->RemoveBinGeom(pEffect, eWorld::BIN_WEATHER);
        pEffect->OnRemovedFromWorld();
        pEffect->m_pWorld = nullptr;
    }
}

void eWeatherSystem::Update(cTimeValue step)
{
    if (m_nTimeToNextChange <= 0) {
        // The period is worked out in seconds, at 600 ticks each. With 1200 ticks, a variation of
        // 50 and a draw of 0.5 this gives 2 s plus 0.5 s, so 1500 ticks. A negative extra counts
        // as 0. A period of 0 draws a new target on every update.
        float const fPeriod = static_cast<float>(m_nWindChangePeriod) / 600.0f;
        float const fExtra = fPeriod * m_fWindPeriodVariation / 100.0f * mIRandTol();
        m_nTimeToNextChange = cTruncSat<int>((fPeriod + std::max(0.0f, fExtra)) * 600.0f);
        // The limits hold the angle rather than wrapping it: a heading of 170 with a range of 45
        // and a draw of 1 gives 215, which becomes 180.
        float const fPitch = std::clamp(m_fWindPitch + m_fWindPitchRange * mIRandTol(), -90.0f, 90.0f);
        float const fHeading = std::clamp(m_fWindHeading + m_fWindHeadingRange * mIRandTol(), -180.0f, 180.0f);
        m_targetWindDirection.SetHP(fHeading, fPitch);
        // A base speed of 5 with a variation of 20 and a draw of 0.5 gives a target of 5.5; a
        // negative draw leaves it at 5.
        m_fTargetWindSpeed = m_fWindSpeed + std::max(0.0f, m_fWindSpeed * m_fWindSpeedVariation / 100.0f * mIRandTol());
    }
    // The blend is per update, not per second.
    m_windDirection.AddScaled(m_windDirection, kWindBlend, m_targetWindDirection, 1.0f - kWindBlend);
    // Mixing two unit vectors shortens the result, which would otherwise slow the wind while it
    // turns. Even opposite directions leave a length of 0.96, so there is always something to
    // normalize.
    m_windDirection.Normalize();
    // From 5 toward 10 the speed goes to 5.1, then 5.198, closing in without overshooting.
    m_fCurWindSpeed = kWindBlend * m_fCurWindSpeed + (1.0f - kWindBlend) * m_fTargetWindSpeed;
    // Wrapping as the console's 32-bit arithmetic does, not overflowing.
    m_nTimeToNextChange =
        static_cast<int>(static_cast<uint32_t>(m_nTimeToNextChange) - static_cast<uint32_t>(static_cast<int>(step)));

    mVec3 wind = m_windDirection;
    // This turns the velocity into the distance covered in this step: speed 5 over 0.1 s moves the
    // particles 0.5 units.
    wind.Scale(m_fCurWindSpeed * step.GetSeconds());
    int const n = std::min(m_effects.GetSize(), m_effectTemplates.GetSize());
    for (int i = 0; i < n; ++i)
        if (eWeatherEffect* pEffect = m_effects[i])
            pEffect->Update(step, wind);
}
