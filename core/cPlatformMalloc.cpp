#include "core/cPlatformMalloc.h"

#include "core/cSaveRegion.h"
#include "sdk/mem.h"
#include "sdk/os.h"

#include <cstdint>
#include <limits>

namespace {

constinit MEMHeapHandle s_hMainHeap = MEM_HEAP_INVALID_HANDLE; // over the MEM2 arena
constinit MEMHeapHandle s_hAuxHeap = MEM_HEAP_INVALID_HANDLE;  // over the MEM1 arena

// Every heap block is asked for with alignment 4; the kit's heaps align
// each block for any type whatever the request.
constexpr int kHeapAlign = 4;

// One expanded heap over the whole free part of an arena, which then belongs
// to the heap (lo moves up to hi).
MEMHeapHandle CreateArenaHeap(void* pLo, void* pHi, void (*pSetLo)(void*))
{
    uintptr_t const nLo = (reinterpret_cast<uintptr_t>(pLo) + 31) & ~uintptr_t(31);
    uintptr_t const nHi = reinterpret_cast<uintptr_t>(pHi) & ~uintptr_t(31);
    if (pLo == nullptr || nHi <= nLo)
        return MEM_HEAP_INVALID_HANDLE;
    MEMHeapHandle hHeap = MEMCreateExpHeapEx(reinterpret_cast<void*>(nLo), uint32_t(nHi - nLo), 0);
    pSetLo(reinterpret_cast<void*>(nHi));
    return hHeap;
}

bool CreateHeaps()
{
    OSInit();
    // Before any heap covers the memory that the console keeps over a restart.
    cSaveRegion::HandleRestoreSaveRegion();
    s_hAuxHeap = CreateArenaHeap(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi(), OSSetMEM1ArenaLo);
    s_hMainHeap = CreateArenaHeap(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi(), OSSetMEM2ArenaLo);
    return true;
}

} // namespace

void cHandleMemInit()
{
    // A function-local static: created once even if two threads get here first.
    static bool const s_bInitialized = CreateHeaps();
    (void)s_bInitialized;
}

void* cPlatformMalloc(unsigned long nSize, bool bMEM1)
{
    cHandleMemInit();
    MEMHeapHandle const hHeap = bMEM1 ? s_hAuxHeap : s_hMainHeap;
    if (nSize == 0 || nSize > std::numeric_limits<uint32_t>::max() || hHeap == MEM_HEAP_INVALID_HANDLE)
        return nullptr;
    return MEMAllocFromExpHeapEx(hHeap, uint32_t(nSize), kHeapAlign);
}

void cPlatformFree(void* pMemory, bool bMEM1)
{
    if (pMemory == nullptr)
        return;
    cHandleMemInit();
    MEMFreeToExpHeap(bMEM1 ? s_hAuxHeap : s_hMainHeap, pMemory);
}
