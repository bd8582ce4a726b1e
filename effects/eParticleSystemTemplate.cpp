/*
 * Stores, copies and resets the settings that particle systems share, along with the one particle
 * array used when the simulation is shared. Write and ReadFields are mirror images: the file holds
 * no field names, so both must keep the same order. Read checks the version, lets the base class
 * read its nested block, fills the fields and then calls Reset, which sizes the shared array from
 * the values just read. AssignCopy takes the settings through CopyParameters and then the state of
 * the running shared simulation. A new stored setting therefore needs a line in Write, ReadFields
 * and CopyParameters, and a new version.
 */
#include "effects/eParticleSystemTemplate.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "render/eMaterial.h"

namespace {

// Write stores this version and Read refuses anything above it, so it has to grow whenever a field
// is added to the block.
constexpr unsigned int kTemplateVersion = 7;
// Versions 5 to 7 are read; the two constants below mark the fields that the older ones lack.
constexpr unsigned int kOldestTemplateVersion = 5;
// The first version with the width scale.
constexpr unsigned int kWidthScaleVersion = 6;
// The first version with the near fade distance.
constexpr unsigned int kNearFadeVersion = 7;

// Any non-zero byte is true.
bool ReadBool(cReadBlock& block)
{
    unsigned char nByte = 0;
    block.Read(nByte);
    return nByte != 0;
}

// The order x, y, z must match WriteVec.
void ReadVec(cReadBlock& block, mVec3* pVec)
{
    block.Read(pVec->x);
    block.Read(pVec->y);
    block.Read(pVec->z);
}

void WriteVec(cWriteBlock& block, mVec3 const& vec)
{
    block.Write(vec.x);
    block.Write(vec.y);
    block.Write(vec.z);
}

// Times are stored as plain int ticks, matching the casts to int in Write.
void ReadTime(cReadBlock& block, cTimeValue* pTime)
{
    int nTicks = 0;
    block.Read(nTicks);
    *pTime = cTimeValue(nTicks);
}

// A colour is one unsigned word, the value that GetValue gave when it was written.
void ReadColor(cReadBlock& block, eColor* pColor)
{
    unsigned int nWord = 0;
    block.Read(nWord);
    *pColor = eColor(nWord);
}

} // namespace

C_TYPE_DEFINE(eParticleSystemTemplate, eDynamicGeomTemplate, .m_nTypeId = 49);

eParticleSystemTemplate::eParticleSystemTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner)
{
    // This value is neither stored nor copied by the methods below that handle this class's own
    // settings.
    m_fFadeDistance = 300.0f;
}

eParticleSystemTemplate::~eParticleSystemTemplate() { m_sharedParticles.RemoveAll(); }

void eParticleSystemTemplate::Write(cFile& file) const
{
    // The outer block is opened before the base class writes, so the base block lies nested inside
    // it, ahead of this class's fields. Read opens them in the same order.
    cWriteBlock block(file, kTemplateVersion);
    eDynamicGeomTemplate::Write(file);
    block.Write(m_bLocalSpace);
    block.Write(m_bSharedSimulation);
    // The casts fix the type that goes into the file, whatever the member's own type is;
    // ReadFields reads an int back for each of them.
    block.Write(static_cast<int>(m_nMaxParticles));
    block.Write(static_cast<int>(m_emitterDuration));
    WriteVec(block, m_emissionBox);
    m_material.Write(block);
    block.Write(m_bTextureFrames);
    block.Write(m_bRandomStartFrame);
    block.Write(static_cast<int>(m_nFrameColumns));
    block.Write(static_cast<int>(m_nFrameRows));
    block.Write(static_cast<int>(m_nFramesPerSecond));
    block.Write(static_cast<int>(m_nFirstFrame));
    block.Write(static_cast<int>(m_nLastFrame));
    block.Write(static_cast<int>(m_nFacingMode));
    block.Write(m_bRotateToVelocity);
    block.Write(m_fSpareAngle);
    block.Write(m_fStreakScale);
    block.Write(m_fStreakMinLength);
    block.Write(m_fStreakMaxLength);
    block.Write(static_cast<int>(m_particleLife));
    block.Write(m_fLifeTolerance);
    block.Write(static_cast<int>(m_nEmissionRate));
    block.Write(m_fRateTolerance);
    block.Write(m_fHeadingSpread);
    block.Write(m_fPitchSpread);
    block.Write(m_fGravityScale);
    block.Write(m_fWindScale);
    block.Write(m_fStartSpeed);
    block.Write(m_fSpeedTolerance);
    block.Write(m_fEndSpeed);
    block.Write(m_fMaxSpeed);
    block.Write(m_bRandomStartAngle);
    block.Write(m_fSpinRate);
    block.Write(m_fSpinTolerance);
    block.Write(static_cast<int>(m_nSpinDirection));
    block.Write(static_cast<int>(m_blinkPeriod));
    block.Write(static_cast<int>(m_blinkRamp));
    block.Write(static_cast<unsigned int>(m_startColor.GetValue()));
    block.Write(static_cast<unsigned int>(m_endColor.GetValue()));
    block.Write(m_fStartSize);
    block.Write(m_fSizeTolerance);
    block.Write(m_fEndSize);
    block.Write(m_fWidthScale);
    block.Write(static_cast<int>(m_fadeInTime));
    block.Write(static_cast<int>(m_fadeOutTime));
    block.Write(m_bJitter);
    WriteVec(block, m_jitterAmount);
    block.Write(static_cast<int>(m_jitterPeriod));
    block.Write(m_bAttractor);
    block.Write(m_fAttractorStrength);
    WriteVec(block, m_attractorPos);
    block.Write(m_fNearFadeDistance);
    block.End();
}

bool eParticleSystemTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so for an unknown one, such as 4 or 8, the base class reads
    // nothing. On either failure this class's own fields keep their former values and Reset is not
    // called.
    if (nVersion < kOldestTemplateVersion || nVersion > kTemplateVersion || !eDynamicGeomTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    ReadFields(block, nVersion, pPool);
    block.Skip();
    // This must follow ReadFields, because Reset works from the shared flag, the maximum and the
    // attractor just read.
    Reset(pPool, false);
    return true;
}

// Reads the fields in exactly the order Write stores them. A field that the file's version lacks
// is not touched, so it keeps the value the template had before the read.
void eParticleSystemTemplate::ReadFields(cReadBlock& block, unsigned int nVersion, cMemPool* pPool)
{
    int nValue = 0;
    m_bLocalSpace = ReadBool(block);
    m_bSharedSimulation = ReadBool(block);
    block.Read(nValue);
    m_nMaxParticles = nValue;
    ReadTime(block, &m_emitterDuration);
    ReadVec(block, &m_emissionBox);
    // The handle is emptied first, so the former material cannot linger if the read leaves the
    // handle alone.
    m_material = cHandleT<eMaterial>();
    m_material.Read(block, pPool);
    m_bTextureFrames = ReadBool(block);
    m_bRandomStartFrame = ReadBool(block);
    // The table's order is the file order; rearranging it would put values into the wrong members.
    int32_t* const pFrameInts[] = {&m_nFrameColumns, &m_nFrameRows, &m_nFramesPerSecond,
                                   &m_nFirstFrame,   &m_nLastFrame, &m_nFacingMode};
    for (int32_t* pInt : pFrameInts) {
        block.Read(nValue);
        *pInt = nValue;
    }
    m_bRotateToVelocity = ReadBool(block);
    block.Read(m_fSpareAngle);
    block.Read(m_fStreakScale);
    block.Read(m_fStreakMinLength);
    block.Read(m_fStreakMaxLength);
    ReadTime(block, &m_particleLife);
    block.Read(m_fLifeTolerance);
    block.Read(nValue);
    m_nEmissionRate = nValue;
    // File order again, with the end speed after the speed tolerance; CopyParameters lists these
    // differently, which does no harm there.
    float* const pMotionFloats[] = {&m_fRateTolerance,  &m_fHeadingSpread, &m_fPitchSpread,
                                    &m_fGravityScale,   &m_fWindScale,     &m_fStartSpeed,
                                    &m_fSpeedTolerance, &m_fEndSpeed,      &m_fMaxSpeed};
    for (float* pFloat : pMotionFloats)
        block.Read(*pFloat);
    m_bRandomStartAngle = ReadBool(block);
    block.Read(m_fSpinRate);
    block.Read(m_fSpinTolerance);
    block.Read(nValue);
    m_nSpinDirection = nValue;
    ReadTime(block, &m_blinkPeriod);
    ReadTime(block, &m_blinkRamp);
    ReadColor(block, &m_startColor);
    ReadColor(block, &m_endColor);
    block.Read(m_fStartSize);
    block.Read(m_fSizeTolerance);
    block.Read(m_fEndSize);
    // In a version 5 block the fade-in time follows the end size directly. Reading a width there
    // would take those ticks as a float and shift every later field.
    if (nVersion >= kWidthScaleVersion)
        block.Read(m_fWidthScale);
    ReadTime(block, &m_fadeInTime);
    ReadTime(block, &m_fadeOutTime);
    m_bJitter = ReadBool(block);
    ReadVec(block, &m_jitterAmount);
    ReadTime(block, &m_jitterPeriod);
    m_bAttractor = ReadBool(block);
    block.Read(m_fAttractorStrength);
    ReadVec(block, &m_attractorPos);
    // Being the newest field, it comes last in the block, so versions 5 and 6 simply end before
    // it.
    if (nVersion >= kNearFadeVersion)
        block.Read(m_fNearFadeDistance);
}

void eParticleSystemTemplate::Reset(cMemPool*, bool)
{
    // With sharing on and a maximum of 200, the template asks for 200 records; with sharing off it
    // asks for none, since each instance then owns its particles.
    int const nWanted = m_bSharedSimulation ? m_nMaxParticles : 0;
    // A size the pool cannot give (a huge maximum) leaves the array as it
    // was: the simulation works within the records the array holds.
    m_sharedParticles.SetSize(nWanted, eParticle{});
    // A live count of zero makes any records kept by SetSize count as unused.
    m_sharedUpdateInfo.Clear();
    // Clear leaves the attractor alone, so it is set here from the template.
    m_sharedUpdateInfo.attractorPos = m_attractorPos;
    // A shared simulation overrides two settings for good: a stored duration of 5000 becomes 0 and
    // local space is switched on, and a later Write stores these changed values.
    if (m_bSharedSimulation) {
        m_emitterDuration = 0;
        m_bLocalSpace = true;
    }
}

// Copies settings only; the shared particles, their counters, bound and update frame are left to
// AssignCopy.
void eParticleSystemTemplate::CopyParameters(eParticleSystemTemplate const& s)
{
    m_fNearFadeDistance = s.m_fNearFadeDistance;
    m_bSharedSimulation = s.m_bSharedSimulation;
    m_bLocalSpace = s.m_bLocalSpace;
    m_nMaxParticles = s.m_nMaxParticles;
    m_emitterDuration = s.m_emitterDuration;
    m_emissionBox = s.m_emissionBox;
    m_fGravityScale = s.m_fGravityScale;
    m_fWindScale = s.m_fWindScale;
    m_material = s.m_material;
    m_bTextureFrames = s.m_bTextureFrames;
    m_bRandomStartFrame = s.m_bRandomStartFrame;
    m_nFrameColumns = s.m_nFrameColumns;
    m_nFrameRows = s.m_nFrameRows;
    m_nFramesPerSecond = s.m_nFramesPerSecond;
    m_nFirstFrame = s.m_nFirstFrame;
    m_nLastFrame = s.m_nLastFrame;
    m_bAttractor = s.m_bAttractor;
    m_fAttractorStrength = s.m_fAttractorStrength;
    m_attractorPos = s.m_attractorPos;
    m_nFacingMode = s.m_nFacingMode;
    m_bRotateToVelocity = s.m_bRotateToVelocity;
    m_fSpareAngle = s.m_fSpareAngle;
    m_fStreakScale = s.m_fStreakScale;
    m_fStreakMinLength = s.m_fStreakMinLength;
    m_fStreakMaxLength = s.m_fStreakMaxLength;
    m_particleLife = s.m_particleLife;
    m_fLifeTolerance = s.m_fLifeTolerance;
    m_nEmissionRate = s.m_nEmissionRate;
    m_fRateTolerance = s.m_fRateTolerance;
    m_fHeadingSpread = s.m_fHeadingSpread;
    m_fPitchSpread = s.m_fPitchSpread;
    m_fStartSpeed = s.m_fStartSpeed;
    m_fEndSpeed = s.m_fEndSpeed;
    m_fSpeedTolerance = s.m_fSpeedTolerance;
    m_fMaxSpeed = s.m_fMaxSpeed;
    m_bRandomStartAngle = s.m_bRandomStartAngle;
    m_fSpinRate = s.m_fSpinRate;
    m_fSpinTolerance = s.m_fSpinTolerance;
    m_nSpinDirection = s.m_nSpinDirection;
    m_blinkPeriod = s.m_blinkPeriod;
    m_blinkRamp = s.m_blinkRamp;
    m_startColor = s.m_startColor;
    m_endColor = s.m_endColor;
    m_fStartSize = s.m_fStartSize;
    m_fEndSize = s.m_fEndSize;
    m_fSizeTolerance = s.m_fSizeTolerance;
    m_fWidthScale = s.m_fWidthScale;
    m_fadeInTime = s.m_fadeInTime;
    m_fadeOutTime = s.m_fadeOutTime;
    m_bJitter = s.m_bJitter;
    m_jitterAmount = s.m_jitterAmount;
    m_jitterPeriod = s.m_jitterPeriod;
}

// A null source, one of another type or the template itself changes nothing. Reset is not called:
// the copy takes over the source's shared simulation as it stands instead of starting empty.
void eParticleSystemTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pFrom = dcast<eParticleSystemTemplate const*>(pSource);
    if (!pFrom || pFrom == this)
        return;
    eDynamicGeomTemplate::operator=(*pFrom);
    CopyParameters(*pFrom);
    // The array copies into this template's pool (the pool that owns it).
    m_sharedParticles = pFrom->m_sharedParticles;
    m_sharedUpdateInfo = pFrom->m_sharedUpdateInfo;
    // The bound and the update frame belong to the particles just copied, so they go along with
    // them.
    m_fSharedBound = pFrom->m_fSharedBound;
    m_nSharedUpdateFrame = pFrom->m_nSharedUpdateFrame;
}

void eParticleSystemTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                              void* pData, unsigned int nFlags)
{
    // The base class gets the caller's pFrom, whereas the material below is reported with this
    // template as the one that refers to it.
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_material.Get(), pVisitor, pData, nFlags);
}

// Ties this template to the class of the effects placed from it.
cType const* eParticleSystemTemplate::GetInstanceType() const { return eParticleSystem::Type(); }
