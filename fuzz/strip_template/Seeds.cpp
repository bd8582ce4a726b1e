// Seeds of the ribbon template target: a curve, a trail and a wake template
// written by their own writers, in several set-ups each: the defaults; a
// tapered, jittering, wandering curve; a trail drawn from recorded edges
// with a fade-in; a wake of few wide segments probing far; and the edges
// the readers must survive (negative counts and capacities, inserts past
// the capacity, subdivisions outside their range, huge sizes).
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "effects/eGeomCurve.h"
#include "effects/eGeomTrail.h"
#include "effects/eGeomWake.h"

#include <functional>

namespace {

FuzzBytes Seed(std::function<void(eGeomCurveTemplate&)> const& curve,
               std::function<void(eGeomTrailTemplate&)> const& trail,
               std::function<void(eGeomWakeTemplate&)> const& wake)
{
    eGeomCurveTemplate curveTemplate(nullptr);
    curve(curveTemplate);
    eGeomTrailTemplate trailTemplate(nullptr);
    trail(trailTemplate);
    eGeomWakeTemplate wakeTemplate(nullptr);
    wake(wakeTemplate);
    return FuzzParts::Join({FuzzSeeds::WriteFile([&](cFile& file) { curveTemplate.Write(file); }),
                            FuzzSeeds::WriteFile([&](cFile& file) { trailTemplate.Write(file); }),
                            FuzzSeeds::WriteFile([&](cFile& file) { wakeTemplate.Write(file); })});
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("defaults", Seed([](eGeomCurveTemplate&) {}, [](eGeomTrailTemplate&) {}, [](eGeomWakeTemplate&) {}));
    seeds.Add("busy",
              Seed(
                  [](eGeomCurveTemplate& t) {
                      t.m_nSubdivisions = 25;
                      t.m_bTileByLength = false;
                      t.m_fTextureLength = 3.0f;
                      t.m_fJitter = 0.1f;
                      t.m_fWanderAmplitude = 0.5f;
                      t.m_nWanderPeriod = 30;
                      t.m_bTaper = true;
                      t.m_fTaperPercent = 20.0f;
                      t.m_nNarrowEnd = 0;
                  },
                  [](eGeomTrailTemplate& t) {
                      t.m_nEdgeMode = 1;
                      t.m_nCapacity = 16;
                      t.m_nSubdivisions = 5;
                      t.m_bTexturePerPoint = false;
                      t.m_nFadeInTime = 40;
                  },
                  [](eGeomWakeTemplate& t) {
                      t.m_nSegmentCount = 3;
                      t.m_nCapacity = 8;
                      t.m_nInserts = 4;
                      t.m_fWidth = 1.0f;
                      t.m_fOpaqueFraction = 0.9f;
                      t.m_fProbeHeight = 2.0f;
                      t.m_fProbeLength = 5.0f;
                  }));
    seeds.Add("edges",
              Seed(
                  [](eGeomCurveTemplate& t) {
                      t.m_nSubdivisions = 5000;
                      t.m_fTextureLength = 0.0f;
                      t.m_nWanderPeriod = -1;
                  },
                  [](eGeomTrailTemplate& t) {
                      t.m_nEdgeMode = 7;
                      t.m_nCapacity = -1;
                      t.m_nSubdivisions = 0;
                      t.m_fFadeFraction = 0.0f;
                  },
                  [](eGeomWakeTemplate& t) {
                      t.m_nSegmentCount = -2;
                      t.m_nCapacity = 3;
                      t.m_nInserts = 40;
                  }));
    seeds.Add("huge",
              Seed([](eGeomCurveTemplate& t) { t.m_nSubdivisions = -7; },
                   [](eGeomTrailTemplate& t) {
                       t.m_nCapacity = 0x7FFFFFFF;
                       t.m_nSubdivisions = 0x7FFFFFFF;
                   },
                   [](eGeomWakeTemplate& t) {
                       t.m_nSegmentCount = 0x7FFFFFFF;
                       t.m_nCapacity = 0x7FFFFFFF;
                       t.m_nInserts = -5;
                   }));
}
