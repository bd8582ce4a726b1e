// Seeds of the path target: paths and points written by their own writers
// (one point, an L of three with rolls, a damaged path whose distances fall,
// a point with a turned frame), and controller streams written by the
// controller's writer over the target's registered path, with parameters
// inside it and far outside (lead 500, end -300).
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "world/ePath.h"
#include "world/ePoint.h"

#include <initializer_list>

namespace {

FuzzBytes PathFile(std::initializer_list<ePathPoint> points, float fTotal)
{
    ePath path(nullptr);
    path.m_points.SetSize(static_cast<int>(points.size()), ePathPoint());
    int i = 0;
    for (ePathPoint const& p : points)
        path.m_points[i++] = p;
    path.m_fTotalLength = fTotal;
    return FuzzPrefixed(0, FuzzSeeds::WriteFile([&](cFile& file) { path.Write(file); }));
}

// A controller's stream naming the path the target registers (its key is
// the GUID's two words XORed).
FuzzBytes ControllerStream(cObjectKey key, float fLead, float fEnd, float fCurrent)
{
    uint8_t bytes[32] = {};
    cOutStream out(bytes, sizeof bytes);
    key.Write(out);
    out.Write(fLead, 10, 10, true);
    out.Write(fEnd, 10, 10, true);
    out.Write(fCurrent, 10, 10, true);
    return FuzzPrefixed(2, FuzzBytes(bytes, bytes + (out.m_nBitPos + 7) / 8));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("path_one", PathFile({{{1, 2, 3}, 0, 0}}, 0));
    seeds.Add("path_l", PathFile({{{0, 0, 0}, 10, 0}, {{10, 0, 0}, -170, 10}, {{10, 5, 0}, 170, 15}}, 15));
    seeds.Add("path_falling", PathFile({{{0, 0, 0}, 0, 0}, {{4, 0, 0}, 0, 10}, {{8, 0, 0}, 0, 4}}, 10));
    ePoint point(nullptr);
    point.m_frame.position = mVec3{5, -5, 2};
    point.m_frame.right = mVec3{0, 1, 0};
    point.m_frame.forward = mVec3{-1, 0, 0};
    point.m_nWord = 0xDEADBEEF;
    seeds.Add("point", FuzzPrefixed(1, FuzzSeeds::WriteFile([&](cFile& file) { point.Write(file); })));
    cObjectKey const key(cGUID(0x50A70002, 0x24));
    seeds.Add("controller", ControllerStream(key, 2.0f, 2.0f, 0.5f));
    seeds.Add("controller_outside", ControllerStream(key, 500.0f, -300.0f, 1.5f));
    seeds.Add("controller_no_path", ControllerStream(cObjectKey(), 1.0f, 0.0f, 1.0f));
}
