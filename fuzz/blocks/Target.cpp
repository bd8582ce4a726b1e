// Raw nested blocks through cReadBlock: a data file of polymorphic members,
// read as a record holding them reads its members (each registered class's
// own reader, found by the stored type id), among them FuzzBlockRecord,
// which stores every scalar, run, text, name, array, object array,
// polymorphic and nested form in any order.
//
// Input: the data file (file header, then members). Up to eight members are
// read, into objects of the target's pool. What was read is then exercised:
// each member that read soundly is written again (WriteBase), read back and
// written once more, and the two writes must be equal byte for byte; a
// FuzzBlockRecord is also copied (AssignCopy) and the copy must write the
// same bytes. Everything is deleted and the pool must be as it was.
#include "fuzz/blocks/BlockRecord.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

#include <string>

namespace {

constexpr char const* kInputPath = "Fuzz/blocks.bin";
constexpr char const* kRoundTripPath = "Fuzz/again.bin";
constexpr int kMaxMembers = 8;

// The bytes WriteBase gives for the member, as a file of their own.
FuzzBytes Written(cBase const* pMember)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock block(file, 1);
        block.WriteBase(pMember);
    });
}

// Reads the member that Written stored; null when it does not read soundly.
cBase* ReadBack(FuzzBytes const& bytes)
{
    FuzzDisc::Put(kRoundTripPath, bytes.data(), bytes.size());
    cFile file;
    cBase* pMember = nullptr;
    if (file.Open(kRoundTripPath)) {
        cReadBlock block(file, 1, true);
        bool const bRead = block.ReadBase(FuzzBlockPool(), nullptr, pMember);
        FuzzCheck(bRead, "a member written by its own class does not read back");
    }
    FuzzCheck(!file.HasFailed(), "a member written by its own class fails the file");
    file.Close(true);
    return pMember;
}

void RoundTrip(cBase const* pMember)
{
    FuzzBytes const first = Written(pMember);
    cBase* pAgain = ReadBack(first);
    FuzzBytes const second = Written(pAgain);
    FuzzCheck(first == second, "a member read back writes other bytes");
    delete pAgain;

    if (auto const* pRecord = dcast<FuzzBlockRecord const*>(pMember)) {
        // Members are copied with each class's Copy, which may make nothing
        // (an object outside a factory): only a whole copy writes the same.
        auto* pCopy = static_cast<FuzzBlockRecord*>(pRecord->Copy(FuzzBlockPool(), nullptr));
        if (pCopy && pCopy->m_bCopiedWhole)
            FuzzCheck(Written(pCopy) == first, "a copy writes other bytes");
        delete pCopy;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = *FuzzBlockPool();
    FuzzPoolCheck check(pool);
    FuzzPoolCheck fallbackCheck(*cMemPool::GetFallbackPool());
    FuzzDisc::Put(kInputPath, pData, nSize);

    cBase* pMembers[kMaxMembers] = {};
    bool bSound[kMaxMembers] = {};
    {
        cFile file;
        if (file.Open(kInputPath)) {
            for (int i = 0; i < kMaxMembers && file.GetCurrentPos() < file.GetSize() && !file.HasFailed(); ++i) {
                uint32_t const nFailures = file.GetFailureCount();
                bool bRead;
                {
                    // A holder's block around each member, as the system's
                    // records hold theirs.
                    cReadBlock block(file, 1, true);
                    bRead = block.ReadBase(&pool, nullptr, pMembers[i]);
                }
                bSound[i] = bRead && file.GetFailureCount() == nFailures;
            }
        }
        file.Close(true);
    }
    for (int i = 0; i < kMaxMembers; ++i)
        if (bSound[i])
            RoundTrip(pMembers[i]);
    for (cBase* pMember : pMembers)
        delete pMember;
    return 0;
}
