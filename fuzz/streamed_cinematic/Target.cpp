// A streamed cinematic's package file (gcStreamedCinematic::Read, versions
// 1 and 2: the factory record, the 27 groups, the embedded cinematic) read
// into a cinematic pool of its own, the package the pool's factory; what
// read is walked and written and read back as the same bytes by a second
// package; both are deleted with their groups' objects and the pool must
// be as it was, both slots empty.
#include "fuzz/support/FuzzSupport.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cFile.h"
#include "core/cMemPool.h"

namespace {

constexpr char const* kInputPath = "Cinematics/fuzz_streamed.cin";
constexpr unsigned int kWalkMark = 0x4000;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz streamed cinematics", 1u << 21, 0);
    return s_pool;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        auto* pPackage = new (&pool) gcStreamedCinematic(nullptr, false);
        FuzzCheck(pPackage != nullptr, "a package cannot be made");
        bool bRead = false;
        cFile file;
        if (file.Open(kInputPath)) {
            bRead = pPackage->Read(file, &pool) && !file.HasFailed();
            file.Close(false);
        }
        pPackage->VisitReferences(
            kWalkMark, nullptr, [](cBase*, cBase*, void*) {}, nullptr, 0);
        int nGroups = 0;
        pPackage->GetGroups(&nGroups);
        FuzzCheck(nGroups == gcStreamedCinematic::s_nNumGroups, "a package has another number of groups");
        if (bRead) {
            auto* pBack = new (&pool) gcStreamedCinematic(nullptr, false);
            FuzzCheck(pBack != nullptr, "a package cannot be made");
            FuzzCheckReadsBack(FuzzDisc::Written(*pPackage), *pBack, &pool);
            delete pBack;
        }
        delete pPackage;
        pool.SetFactory(nullptr);
    }
    FuzzCheck(!gcStreamedCinematic::s_pStreamedCinematics[0] && !gcStreamedCinematic::s_pStreamedCinematics[1],
              "a deleted package is left in a slot");
    return 0;
}
