// A surface set read from its file in the pool of a factory with a surface
// group (holding a few surfaces under known GUIDs) and a surface-set group,
// so that its handle records resolve there (objects of other classes load
// from their own files or become placeholders).
//
// Input: the set's file. What was read is exercised: every handle resolves
// to a surface registered under it or to nothing, the reference walk reports
// the set and every surface that resolves, a copy holds the same handles,
// and a set that read writes what reads back as the same list. Everything
// is deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/surface_set/FuzzSurfaceSets.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "world/eSurfaceSet.h"

namespace {

constexpr char const* kInputPath = "SurfaceSets/fuzz.ss";
constexpr char const* kWrittenPath = "SurfaceSets/fuzz_written.ss";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz surface sets", 1u << 20, 0);
    return s_pool;
}

bool ReadSet(eSurfaceSet& set, char const* pPath) { return FuzzDisc::Read(pPath, set, &Pool()); }

bool SameList(eSurfaceSet const& a, eSurfaceSet const& b)
{
    if (a.m_surfaces.GetSize() != b.m_surfaces.GetSize())
        return false;
    for (int i = 0; i < a.m_surfaces.GetSize(); ++i)
        if (!(a.m_surfaces[i] == b.m_surfaces[i]))
            return false;
    return true;
}

void Exercise(eSurfaceSet& set, cMemPool& pool)
{
    int nResolved = 0;
    for (int i = 0; i < set.m_surfaces.GetSize(); ++i) {
        if (eSurface* pSurface = set.m_surfaces[i].Get()) {
            FuzzCheck(pSurface->GetHandle() == set.m_surfaces[i].m_nHandle, "a handle resolves to another object");
            ++nResolved;
        }
    }
    // Mask 0 marks nothing, so every surface that resolves is entered and
    // reported, each time it is named.
    int nVisits = 0;
    set.VisitReferences(
        0, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    FuzzCheck(nVisits == 1 + nResolved, "the walk reports other than the set and its surfaces");
    auto* pCopy = static_cast<eSurfaceSet*>(eSurfaceSet::New(&pool, nullptr));
    FuzzCheck(pCopy != nullptr, "the copy cannot be made");
    pCopy->AssignCopy(&set);
    FuzzCheck(SameList(*pCopy, set), "a copy holds other handles");
    delete pCopy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = FuzzSurfaceFactory(&pool);
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        auto* pSet = static_cast<eSurfaceSet*>(eSurfaceSet::New(&pool, nullptr));
        FuzzCheck(pSet != nullptr, "the set cannot be made");
        bool const bRead = ReadSet(*pSet, kInputPath);
        Exercise(*pSet, pool);
        if (bRead) {
            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pSet->Write(file); });
            auto* pBack = static_cast<eSurfaceSet*>(eSurfaceSet::New(&pool, nullptr));
            FuzzCheck(pBack != nullptr, "the set cannot be made");
            FuzzCheck(ReadSet(*pBack, kWrittenPath), "a set that read does not read back as written");
            FuzzCheck(SameList(*pBack, *pSet), "a set read back holds other handles");
            delete pBack;
            FuzzDisc::Remove(kWrittenPath);
        }
        delete pSet;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
