// Seeds of the particle system target: templates written by their own
// writer (the defaults; a busy local one with frames, spin, blink, fades,
// jitter and the attractor; a shared one; rate 0 with immortal particles;
// a maximum of -1), each with an instance block written by its writer and
// an (always empty) decal system block written by its writer.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "effects/eDecalSystem.h"
#include "effects/eParticleSystem.h"
#include "effects/eParticleSystemTemplate.h"

#include <functional>

namespace {

FuzzBytes Seed(std::function<void(eParticleSystemTemplate&)> const& setUp)
{
    eParticleSystemTemplate particleTemplate(nullptr);
    setUp(particleTemplate);
    FuzzBytes const templateFile = FuzzSeeds::WriteFile([&](cFile& file) { particleTemplate.Write(file); });
    eParticleSystem const system(nullptr);
    FuzzBytes const instanceFile = FuzzSeeds::WriteFile([&](cFile& file) { system.Write(file); });
    eDecalSystem const decals(nullptr);
    FuzzBytes const decalFile = FuzzSeeds::WriteFile([&](cFile& file) { decals.Write(file); });
    return FuzzParts::Join({templateFile, instanceFile, decalFile});
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("defaults", Seed([](eParticleSystemTemplate&) {}));
    seeds.Add("busy_local", Seed([](eParticleSystemTemplate& t) {
                  t.m_bLocalSpace = true;
                  t.m_emissionBox = {1.0f, 2.0f, 0.5f};
                  t.m_fGravityScale = 0.5f;
                  t.m_fWindScale = 1.0f;
                  t.m_bTextureFrames = t.m_bRandomStartFrame = true;
                  t.m_nFrameColumns = 2;
                  t.m_nFrameRows = 2;
                  t.m_nLastFrame = 3;
                  t.m_nEmissionRate = 600;
                  t.m_fRateTolerance = 50.0f;
                  t.m_fLifeTolerance = 20.0f;
                  t.m_particleLife = 8;
                  t.m_bRandomStartAngle = true;
                  t.m_fSpinRate = 180.0f;
                  t.m_fSpinTolerance = 10.0f;
                  t.m_blinkPeriod = 4;
                  t.m_blinkRamp = 2;
                  t.m_fadeInTime = 3;
                  t.m_fadeOutTime = 3;
                  t.m_bJitter = true;
                  t.m_jitterAmount = {0.5f, 0.5f, 0.5f};
                  t.m_jitterPeriod = 5;
                  t.m_bAttractor = true;
                  t.m_fAttractorStrength = 2.0f;
                  t.m_fNearFadeDistance = 3.0f;
              }));
    seeds.Add("shared", Seed([](eParticleSystemTemplate& t) {
                  t.m_bSharedSimulation = true;
                  t.m_nEmissionRate = 0;
                  t.m_emitterDuration = 100;
              }));
    seeds.Add("immortal_top_up", Seed([](eParticleSystemTemplate& t) {
                  t.m_nEmissionRate = 0;
                  t.m_particleLife = 0;
                  t.m_nSpinDirection = 1;
              }));
    seeds.Add("negative_maximum", Seed([](eParticleSystemTemplate& t) { t.m_nMaxParticles = -1; }));
}
