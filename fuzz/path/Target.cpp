// Paths, points and path controllers as the system receives them: a path or
// a point read from its file, or a controller read from a replication
// stream over a registered path.
//
// Input: a byte that picks the reader (0 path, 1 point, 2 controller; the
// byte modulo 3), then the file or the stream. What was read is exercised:
// a path is sampled at parameters inside and far outside its range, searched
// for units and closest points, and followed by a controller; a controller
// read from the stream is updated, and every parameter that indexes a point
// must then lie on the path. What read is written and read back to the same
// bytes. A file that does not open leaves the path as constructed, with no
// points: its queries are exercised as they are, then it is Reset.
// Everything is deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "world/ePath.h"
#include "world/ePoint.h"

#include <cmath>

namespace {

constexpr char const* kInputPath = "Paths/fuzz.pth";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz paths", 1u << 20, 0);
    return s_pool;
}

bool OnPath(ePath const& path, float t) { return t >= 0.0f && t <= static_cast<float>(path.GetNumPoints() - 1); }

// A parameter from a search is on the path unless the data made it NaN.
void CheckParameter(ePath const& path, float t, char const* pWhat)
{
    FuzzCheck(std::isnan(t) || OnPath(path, t), pWhat);
}

// The queries over a path as constructed, which has no points: they must
// answer without touching a point.
void ExerciseEmptyPath(ePath& path)
{
    mVec3 pos;
    mBasis basis;
    float fDistanceSquared = 1.0f;
    for (float t : {-1.0f, 0.0f, 0.5f, 600.0f, NAN}) {
        path.GetPosAt(t, &pos);
        path.GetBasisAt(t, &basis, false);
        path.GetBasisAt(t, &basis, true);
        path.PathT2Units(t);
        path.Units2PathT(t, 0.0f, t);
        path.FindClosestPoint(pos, t, 0.0f, true, 10.0f, &fDistanceSquared);
        FuzzCheck(fDistanceSquared == 0.0f, "a search over no points reports a distance");
    }
}

// bReadRan: the path's Read ran (whether or not it succeeded), which ends
// with Reset and so leaves at least one point. A file that does not open
// leaves the path as constructed, with no points, until Reset.
void ExercisePath(ePath& path, bool bReadRan, cMemPool& pool)
{
    if (!bReadRan) {
        ExerciseEmptyPath(path);
        path.Reset(&pool, false);
        FuzzCheck(path.GetNumPoints() >= 1, "a path reset with no points");
    }
    FuzzCheck(path.GetNumPoints() >= 1, "a path read with no points");
    float const fLast = static_cast<float>(path.GetNumPoints() - 1);
    float const params[] = {-600.0f, -1.0f, 0.0f, 0.5f, fLast * 0.5f, fLast, fLast + 0.5f, 600.0f, NAN};
    for (float t : params) {
        mVec3 pos;
        path.GetPosAt(t, &pos);
        mBasis basis;
        path.GetBasisAt(t, &basis, false);
        path.GetBasisAt(t, &basis, true);
        float const fUnits = path.PathT2Units(t);
        CheckParameter(path, path.Units2PathT(fUnits, 0.0f, fLast), "a forward unit search leaves the path");
        CheckParameter(path, path.Units2PathT(fUnits, fLast, t), "a backward unit search leaves the path");
        float fDistanceSquared = 0.0f;
        CheckParameter(path, path.FindClosestPoint(pos, t, 0.0f, true, path.m_fTotalLength, &fDistanceSquared),
                       "a closest point leaves the path");
        CheckParameter(path, path.FindClosestPoint(pos, 0.0f, t, false, 1.0f, &fDistanceSquared),
                       "a closest point leaves the path");
    }

    path.SetGUID(cGUID(0x50A70001, 0x24));
    path.SetFlags(cObject::FLAG_LOADED);
    FuzzCheck(cManager::Add(&path), "the path cannot be registered");
    ePathController controller;
    controller.Reset(cHandleT<ePath>(&path), mVec3{1.0f, 2.0f, 0.0f}, 0.25f, 1.0f, true, false);
    for (int i = 0; i < 4; ++i)
        controller.Update(cTimeValue(60), 5.0f, mVec3{static_cast<float>(i), 1.0f, 0.0f}, i & 1, 0.5f);
    CheckParameter(path, controller.m_fCurrent, "a follower leaves the path");
    CheckParameter(path, controller.m_fLead, "a lead leaves the path");
    cManager::Remove(&path);
}

// Reads the object from the disc file like FuzzDisc::Read, also telling
// whether the object's Read ran at all (the file opened).
bool ReadFromDisc(char const* pDiscPath, cBase& object, cMemPool& pool, bool* pbRan)
{
    cFile file;
    bool bRead = false;
    *pbRan = file.Open(pDiscPath);
    if (*pbRan)
        bRead = object.Read(file, &pool);
    file.Close(false);
    return bRead;
}

template <class T>
void ReadAndRoundTrip(cMemPool& pool, void (*exercise)(T&, bool, cMemPool&))
{
    auto* pObject = static_cast<T*>(T::New(&pool, nullptr));
    FuzzCheck(pObject != nullptr, "the object cannot be made");
    bool bRan = false;
    bool const bRead = ReadFromDisc(kInputPath, *pObject, pool, &bRan);
    if (bRead) {
        auto* pBack = static_cast<T*>(T::New(&pool, nullptr));
        FuzzCheck(pBack != nullptr, "the object cannot be made");
        FuzzCheckReadsBack(FuzzDisc::Written(*pObject), *pBack, &pool);
        delete pBack;
    }
    if (exercise)
        exercise(*pObject, bRan, pool);
    delete pObject;
}

// The controller stream over a registered three-point path whose key the
// seeds carry.
void ReadController(cMemPool& pool, uint8_t const* pData, size_t nSize)
{
    auto* pPath = static_cast<ePath*>(ePath::New(&pool, nullptr));
    FuzzCheck(pPath != nullptr, "the path cannot be made");
    pPath->m_points.SetSize(3, ePathPoint());
    for (int i = 0; i < 3; ++i) {
        pPath->m_points[i].m_position = mVec3{static_cast<float>(i), 0.0f, 0.0f};
        pPath->m_points[i].m_fDistance = static_cast<float>(i);
    }
    pPath->m_fTotalLength = 2.0f;
    pPath->SetGUID(cGUID(0x50A70002, 0x24));
    pPath->SetFlags(cObject::FLAG_LOADED);
    FuzzCheck(cManager::Add(pPath), "the path cannot be registered");

    cInStream in(pData, static_cast<int>(nSize));
    ePathController controller;
    controller.Read(in);
    FuzzCheck(!controller.m_path.m_nHandle || controller.m_path.Get() == pPath, "a key resolves to another path");
    controller.CalcLead(controller.m_path.Get(), 0.5f, 0.0f);
    bool const bFinished = controller.Update(cTimeValue(30), 1.0f, mVec3{1.0f, 0.5f, 0.0f}, false, 0.1f);
    if (controller.m_path.Get()) {
        CheckParameter(*pPath, controller.m_fCurrent, "a replicated follower leaves the path");
        CheckParameter(*pPath, controller.m_fLead, "a replicated lead leaves the path");
        CheckParameter(*pPath, controller.m_fEnd, "a replicated end leaves the path");
    } else {
        FuzzCheck(bFinished, "a controller without a path is not finished");
    }
    delete pPath;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    int const nKind = pData[0] % 3;
    {
        FuzzPoolCheck check(pool);
        if (nKind == 2) {
            ReadController(pool, pData + 1, nSize - 1);
        } else {
            FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
            if (nKind == 0)
                ReadAndRoundTrip<ePath>(pool, ExercisePath);
            else
                ReadAndRoundTrip<ePoint>(pool, nullptr);
            FuzzDisc::Remove(kInputPath);
        }
    }
    return 0;
}
