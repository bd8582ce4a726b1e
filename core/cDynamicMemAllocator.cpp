#include "core/cDynamicMemAllocator.h"

#include "core/cAssert.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "sdk/mem.h"
#include "sdk/os.h"

#include <algorithm>
#include <bit>
#include <iterator>

#if ENGINE_DEBUG
#include <unordered_set>
#endif

namespace {

// Size-word flags.
constexpr uint32_t kShifted = 0x1;
constexpr uint32_t kPrevFree = 0x2;
constexpr uint32_t kFree = 0x4;

constexpr uintptr_t kNoThread = ~uintptr_t(0);

static_assert(std::bit_cast<uint32_t>(1.05f) == 0x3F866666);

uint8_t* Bytes(cDynamicMemTag* pTag) { return reinterpret_cast<uint8_t*>(pTag); }
uint8_t const* Bytes(cDynamicMemTag const* pTag) { return reinterpret_cast<uint8_t const*>(pTag); }

uint32_t SizeOf(cDynamicMemTag const* pTag) { return (pTag->m_nSizeWord >> 1) & ~3u; }

void SetSize(cDynamicMemTag* pTag, uint32_t nSize) { pTag->m_nSizeWord = (nSize << 1) | (pTag->m_nSizeWord & 7); }

// The next tag begins 4 + size bytes after this one.
cDynamicMemTag* NextTag(cDynamicMemTag* pTag)
{
    return reinterpret_cast<cDynamicMemTag*>(Bytes(pTag) + 4 + SizeOf(pTag));
}

cDynamicMemTag const* NextTag(cDynamicMemTag const* pTag)
{
    return reinterpret_cast<cDynamicMemTag const*>(Bytes(pTag) + 4 + SizeOf(pTag));
}

// The payload follows the previous-size and size words.
uint8_t* PayloadOf(cDynamicMemTag* pTag) { return Bytes(pTag) + 8; }

uint32_t& WordAt(uint8_t* p) { return *reinterpret_cast<uint32_t*>(p); }
uint32_t WordAt(uint8_t const* p) { return *reinterpret_cast<uint32_t const*>(p); }

// The chunk of a block handed out: a shifted block has (offset << 1) | 1 in
// the word before it, an unshifted one its own size word, bit 0 clear.
cDynamicMemTag* TagOfBlock(void* pBlock)
{
    uint8_t* const p = static_cast<uint8_t*>(pBlock);
    uint32_t const nWord = WordAt(p - 4);
    uint8_t* const pPayload = (nWord & 1) != 0 ? p - (nWord >> 1) : p;
    return reinterpret_cast<cDynamicMemTag*>(pPayload - 8);
}

// The size of the free chunk before pTag, from pTag's previous-size word.
// An 8-byte free chunk has no room for its back link: it keeps the link in
// that word instead, with bit 0 set (links and sizes are multiples of 4).
uint32_t PrevFreeSize(cDynamicMemTag const* pTag)
{
    uint32_t const nWord = pTag->m_nPrevSize;
    return (nWord & 1) != 0 ? 8 : nWord;
}

// The size classes, one band a row: sizes above m_nFrom (up to the next
// row's m_nFrom) count m_nFirst + (size - m_nFrom) / m_nStep. The count is
// continuous across the bands, and sizes from 45,312 up count 96.
struct SizeBand {
    uint32_t m_nFrom;
    unsigned int m_nFirst;
    uint32_t m_nStep;
};
constexpr SizeBand kSizeBands[] = {{0, 0, 8}, {256, 32, 128}, {4352, 64, 512}, {12544, 80, 2048}};
constexpr uint32_t kLastBandEnd = 45312;
constexpr unsigned int kTopCount = 96;

constexpr unsigned int BandCount(uint32_t n)
{
    if (n >= kLastBandEnd)
        return kTopCount;
    SizeBand const* pBand = kSizeBands;
    while (pBand + 1 != std::end(kSizeBands) && n > pBand[1].m_nFrom)
        ++pBand;
    return pBand->m_nFirst + (n - pBand->m_nFrom) / pBand->m_nStep;
}

// Above 256 bytes every band starts and steps at a multiple of 128, so the
// count is one byte per 128-byte step.
constexpr uint32_t kStepShift = 7;
struct StepTable {
    uint8_t m_nCount[(kLastBandEnd >> kStepShift) + 1];
};
constexpr StepTable kSteps = [] {
    StepTable table{};
    for (uint32_t i = 0; i <= (kLastBandEnd >> kStepShift); ++i)
        table.m_nCount[i] = uint8_t(BandCount(i << kStepShift));
    return table;
}();

constexpr unsigned int FastBandCount(uint32_t n)
{
    if (n <= 256)
        return n / 8;
    if (n >= kLastBandEnd)
        return kTopCount;
    return kSteps.m_nCount[n >> kStepShift];
}

constexpr bool StepTableAgrees()
{
    for (uint32_t n = 0; n <= kLastBandEnd + 8; ++n)
        if (FastBandCount(n) != BandCount(n))
            return false;
    return true;
}
static_assert(StepTableAgrees());
static_assert(BandCount(256) == 32 && BandCount(257) == 32 && BandCount(4352) == 64 && BandCount(4353) == 64);
static_assert(BandCount(12544) == 80 && BandCount(12545) == 80 && BandCount(45311) == 95 && BandCount(45312) == 96);

// The list a free chunk of nSize bytes is filed in.
inline unsigned int ChunkClass(uint32_t nSize) { return FastBandCount(nSize) - 1; }

// The list whose every chunk (below list 95) holds a rounded request of nSize.
inline unsigned int RequestClass(uint32_t nSize)
{
    unsigned int const j = FastBandCount(nSize - 1);
    return j < kTopCount ? j : kTopCount - 1;
}

uintptr_t CallingThread() { return reinterpret_cast<uintptr_t>(OSGetCurrentThread()); }

uintptr_t AlignUp(uintptr_t n, uintptr_t nAlign) { return (n + nAlign - 1) / nAlign * nAlign; }

} // namespace

cDynamicMemAllocator::cDynamicMemAllocator(char const* pName, unsigned int nSize, unsigned int nFlags, void* pMemory)
    : cMemAllocator(pName, nFlags, 1.05f), m_pBins{}, m_nBinMap{}, m_nUsedBytes(0), m_pLastChunk(nullptr),
      m_pCurrentBlock(nullptr), m_nBlockThread(kNoThread)
{
    if (nSize != 0)
        AllocPoolMemory(nSize, pMemory);
}

cDynamicMemAllocator::~cDynamicMemAllocator() { LogAllocations(); }

void cDynamicMemAllocator::LogAllocations() const {}

unsigned int cDynamicMemAllocator::GetUsedSize() const { return m_nUsedBytes.load(std::memory_order_relaxed); }

float cDynamicMemAllocator::GetSizeScale() const { return cMemPool::GetSizeScale(); }

cDynamicMemTag* cDynamicMemAllocator::FromLink(uint32_t nLink) const
{
    return nLink == s_nNoLink ? nullptr : reinterpret_cast<cDynamicMemTag*>(m_pBase + nLink - 4);
}

uint32_t cDynamicMemAllocator::ToLink(cDynamicMemTag const* pTag) const
{
    return pTag == nullptr ? s_nNoLink : uint32_t(Bytes(pTag) + 4 - m_pBase);
}

cMemBlockAllocation* cDynamicMemAllocator::CallersBlock() const
{
    if (m_pCurrentBlock == nullptr || m_nBlockThread != CallingThread())
        return nullptr;
    return m_pCurrentBlock;
}

cDynamicMemAllocator::Reservation const* cDynamicMemAllocator::FindReservation(void const* p) const
{
    if (m_reservations.empty())
        return nullptr;
    uintptr_t const n = reinterpret_cast<uintptr_t>(p);
    auto it = std::upper_bound(m_reservations.begin(), m_reservations.end(), n,
                               [](uintptr_t nAddress, Reservation const& r) { return nAddress < r.m_nStart; });
    if (it == m_reservations.begin())
        return nullptr;
    --it;
    return n < it->m_nEnd ? &*it : nullptr;
}

void cDynamicMemAllocator::AddReservation(void* pMemory)
{
    cDynamicMemTag const* pTag = TagOfBlock(pMemory);
    Reservation const reservation{reinterpret_cast<uintptr_t>(pMemory),
                                  reinterpret_cast<uintptr_t>(Bytes(pTag) + 8 + SizeOf(pTag))};
    auto it = std::upper_bound(m_reservations.begin(), m_reservations.end(), reservation.m_nStart,
                               [](uintptr_t nAddress, Reservation const& r) { return nAddress < r.m_nStart; });
    m_reservations.insert(it, reservation);
}

void cDynamicMemAllocator::ReleaseReservation(Reservation const* pReservation)
{
    Reservation const reservation = *pReservation;
    m_reservations.erase(m_reservations.begin() + (pReservation - m_reservations.data()));
    for (cMemBlockAllocation* pScope = m_pCurrentBlock; pScope != nullptr; pScope = pScope->m_pPrevious) {
        uintptr_t const n = reinterpret_cast<uintptr_t>(pScope->m_pMemory);
        if (n >= reservation.m_nStart && n < reservation.m_nEnd)
            pScope->m_pMemory = nullptr;
    }
    FreeData(reinterpret_cast<void*>(reservation.m_nStart));
}

bool cDynamicMemAllocator::IsHeld(Reservation const& reservation, cMemBlockAllocation const* pExcept) const
{
    for (cMemBlockAllocation const* pScope = m_pCurrentBlock; pScope != nullptr; pScope = pScope->m_pPrevious) {
        uintptr_t const n = reinterpret_cast<uintptr_t>(pScope->m_pMemory);
        if (pScope != pExcept && n >= reservation.m_nStart && n < reservation.m_nEnd)
            return true;
    }
    return false;
}

void cDynamicMemAllocator::Reset()
{
    if (m_nNominalSize == 0)
        return;
    cLockRef lock(m_lock, IsThreadSafe());
    for (cDynamicMemTag*& pBin : m_pBins)
        pBin = nullptr;
    m_nBinMap[0] = m_nBinMap[1] = m_nBinMap[2] = 0;
    m_pCurrentBlock = nullptr;
    m_nBlockThread = kNoThread;
    m_nFlags.fetch_and(~FLAG_RETIRED, std::memory_order_relaxed);
    m_nUsedBytes.store(0, std::memory_order_relaxed);
    m_pLastChunk = nullptr;
    m_reservations.clear();
    if (m_pBase == nullptr)
        return;
    // One free chunk whose size word is the arena's first word (its
    // previous-size word lies before the arena and is never read: the
    // previous-free bit is clear), and the arena's last word as the size
    // word of a sentinel chunk of size 0 that is never free.
    MEMUnpoisonRange(m_pBase, m_nCapacity);
    cDynamicMemTag* pFirst = reinterpret_cast<cDynamicMemTag*>(m_pBase - 4);
    pFirst->m_nSizeWord = (m_nCapacity - 8) << 1;
    WordAt(m_pBase + m_nCapacity - 4) = 0;
    MEMPoisonRange(m_pBase + 4, m_nCapacity - 8);
    AddToBin(pFirst);
}

uint32_t cDynamicMemAllocator::BackLinkOf(cDynamicMemTag const* pTag) const
{
    if (SizeOf(pTag) >= 12)
        return WordAt(Bytes(pTag) + 12);
    uint32_t const nWord = NextTag(pTag)->m_nPrevSize;
    return nWord == s_nNoLink ? s_nNoLink : nWord & ~1u;
}

void cDynamicMemAllocator::SetBackLink(cDynamicMemTag* pTag, uint32_t nLink)
{
    if (SizeOf(pTag) >= 12)
        WordAt(Bytes(pTag) + 12) = nLink;
    else
        NextTag(pTag)->m_nPrevSize = nLink | 1;
}

void cDynamicMemAllocator::AddToBin(cDynamicMemTag* pTag) { FileChunk(pTag, nullptr); }

void cDynamicMemAllocator::FileChunk(cDynamicMemTag* pTag, cDynamicMemTag const* pHint)
{
    uint32_t const nSize = SizeOf(pTag);
    unsigned int const n = ChunkClass(nSize);
    m_nBinMap[n / 32] |= 1u << (n % 32);
    MEMUnpoisonRange(&pTag->m_nNextFree, nSize >= 12 ? 8 : 4);
    pTag->m_nSizeWord = (pTag->m_nSizeWord & ~kShifted) | kFree;
    cDynamicMemTag* pAfter = NextTag(pTag);
    MEMUnpoisonRange(&pAfter->m_nPrevSize, 4);
    pAfter->m_nPrevSize = nSize; // an 8-byte chunk's back link replaces it below
    pAfter->m_nSizeWord |= kPrevFree;
    // Lists 0 to 31 hold one size range of 8 bytes or less apart and are
    // last-in, first-out; the others are kept in size order, a new chunk
    // before older ones of its size: before the first chunk of at least its
    // size. In a sorted list that place is found from any chunk of the list
    // as well as from the head, and a hint (a neighbour of a chunk that has
    // just left, usually near the place) is nearer.
    cDynamicMemTag* pPrev = nullptr;
    cDynamicMemTag* pNext = m_pBins[n];
    if (n >= 32) {
        if (pHint != nullptr && ChunkClass(SizeOf(pHint)) == n) {
            cDynamicMemTag* const pFrom = const_cast<cDynamicMemTag*>(pHint);
            if (SizeOf(pFrom) >= nSize) {
                pNext = pFrom;
                pPrev = FromLink(BackLinkOf(pNext));
                while (pPrev != nullptr && SizeOf(pPrev) >= nSize) {
                    pNext = pPrev;
                    pPrev = FromLink(BackLinkOf(pPrev));
                }
            } else {
                pPrev = pFrom;
                pNext = FromLink(pPrev->m_nNextFree);
            }
        }
        while (pNext != nullptr && SizeOf(pNext) < nSize) {
            pPrev = pNext;
            pNext = FromLink(pNext->m_nNextFree);
        }
    }
    pTag->m_nNextFree = ToLink(pNext);
    SetBackLink(pTag, ToLink(pPrev));
    if (pPrev != nullptr)
        pPrev->m_nNextFree = ToLink(pTag);
    else
        m_pBins[n] = pTag;
    if (pNext != nullptr)
        SetBackLink(pNext, ToLink(pTag));
}

cDynamicMemTag* cDynamicMemAllocator::Unlink(cDynamicMemTag* pTag)
{
    unsigned int const n = ChunkClass(SizeOf(pTag));
    cDynamicMemTag* const pPrev = FromLink(BackLinkOf(pTag));
    cDynamicMemTag* const pNext = FromLink(pTag->m_nNextFree);
    if (pPrev != nullptr)
        pPrev->m_nNextFree = pTag->m_nNextFree;
    else
        m_pBins[n] = pNext;
    if (pNext != nullptr)
        SetBackLink(pNext, ToLink(pPrev));
    if (m_pBins[n] == nullptr)
        m_nBinMap[n / 32] &= ~(1u << (n % 32));
    return pNext != nullptr ? pNext : pPrev;
}

unsigned int cDynamicMemAllocator::LowestListFrom(unsigned int k) const
{
    // First the lowest bitmap word with such a bit, then the bit in it.
    for (unsigned int w = k / 32; w < 3; ++w) {
        uint32_t nBits = m_nBinMap[w];
        if (w == k / 32)
            nBits &= ~0u << (k % 32);
        if (nBits != 0)
            return w * 32 + unsigned(std::countr_zero(nBits));
    }
    return s_nBinCount;
}

cDynamicMemTag* cDynamicMemAllocator::FindChunk(uint32_t a, unsigned int j) const
{
    // Up to 256 bytes: the head of the request's own list.
    if (j < 32 && m_pBins[j] != nullptr)
        return m_pBins[j];
    // Continue right after the previous allocation.
    if (m_pLastChunk != nullptr) {
        cDynamicMemTag* pAfterLast = NextTag(m_pLastChunk);
        if ((pAfterLast->m_nSizeWord & kFree) != 0 && SizeOf(pAfterLast) >= a)
            return pAfterLast;
    }
    // The first chunk large enough in the request's list, and nothing else
    // when the list has one but none fits.
    if (m_pBins[j] != nullptr) {
        for (cDynamicMemTag* p = m_pBins[j]; p != nullptr; p = FromLink(p->m_nNextFree))
            if (SizeOf(p) >= a)
                return p;
        return nullptr;
    }
    // The head of the next list, else of the lowest non-empty list above
    // (nothing beyond list 95).
    if (j < 95 && m_pBins[j + 1] != nullptr)
        return m_pBins[j + 1];
    unsigned int const k = LowestListFrom(j + 2);
    return k < unsigned(s_nBinCount) ? m_pBins[k] : nullptr;
}

void cDynamicMemAllocator::TakeChunk(cDynamicMemTag* pChunk, uint32_t a)
{
    cDynamicMemTag const* pHint = Unlink(pChunk);
    uint32_t const nSize = SizeOf(pChunk);
    // Split when the rest holds a chunk of 8 bytes or more.
    if (nSize >= a + 12) {
        SetSize(pChunk, a);
        cDynamicMemTag* pRest = NextTag(pChunk);
        MEMUnpoisonRange(&pRest->m_nSizeWord, 4);
        pRest->m_nSizeWord = (nSize - a - 4) << 1;
        FileChunk(pRest, pHint);
    }
    pChunk->m_nSizeWord &= ~kFree;
    NextTag(pChunk)->m_nSizeWord &= ~kPrevFree;
}

uint8_t* cDynamicMemAllocator::PlaceBlock(cDynamicMemTag* pChunk, uintptr_t nAlignment)
{
    uint8_t* const pPayload = PayloadOf(pChunk);
    uintptr_t const nPayload = reinterpret_cast<uintptr_t>(pPayload);
    uint32_t const nOffset = uint32_t(AlignUp(nPayload, nAlignment) - nPayload);
    uint8_t* const pBlock = pPayload + nOffset;
    if (nOffset != 0) {
        pChunk->m_nSizeWord |= kShifted;
        MEMUnpoisonRange(pBlock - 4, 4);
        WordAt(pPayload) = (nOffset << 1) | 1;
        WordAt(pBlock - 4) = (nOffset << 1) | 1;
    } else {
        pChunk->m_nSizeWord &= ~kShifted;
    }
    return pBlock;
}

void* cDynamicMemAllocator::MallocData(unsigned int nRequest, int nAlign, char const*, int)
{
    if (m_pBase == nullptr || nRequest > m_nCapacity)
        return nullptr;
    // The engine honours the alignment it is given (4 or more): its callers,
    // Malloc and BeginBlock, have already raised it to the host's and put
    // alignment - 4 bytes of slack into the request.
    uintptr_t const nAlignment = nAlign <= 4 ? 4 : uintptr_t(nAlign);
    uint32_t const a = (nRequest + 7) & ~7u;
    cDynamicMemTag* const pChunk = FindChunk(a, RequestClass(a));
    if (pChunk == nullptr)
        return nullptr;
    TakeChunk(pChunk, a);
    uint8_t* const pBlock = PlaceBlock(pChunk, nAlignment);
    AddUsed(SizeOf(pChunk) + 4);
    m_pLastChunk = pChunk;
    return pBlock;
}

void cDynamicMemAllocator::FreeData(void* pBlock)
{
    cDynamicMemTag* pTag = TagOfBlock(pBlock);
    AddUsed(0u - (SizeOf(pTag) + 4));
    m_pLastChunk = nullptr;
    MEMPoisonRange(PayloadOf(pTag), SizeOf(pTag));

    // A neighbour left in the list of the last chunk absorbed: where the
    // merged chunk is filed from, when it goes to that list.
    cDynamicMemTag const* pHint = nullptr;
    cDynamicMemTag* pNext = NextTag(pTag);
    if ((pNext->m_nSizeWord & kFree) != 0) {
        pHint = Unlink(pNext);
        SetSize(pTag, SizeOf(pTag) + SizeOf(pNext) + 4);
        // Its size word and links now lie inside this chunk.
        MEMPoisonRange(&pNext->m_nSizeWord, 12);
    }
    if ((pTag->m_nSizeWord & kPrevFree) != 0) {
        cDynamicMemTag* pPrev = reinterpret_cast<cDynamicMemTag*>(Bytes(pTag) - (PrevFreeSize(pTag) + 4));
        pHint = Unlink(pPrev);
        SetSize(pPrev, SizeOf(pPrev) + SizeOf(pTag) + 4);
        // This tag's previous-size and size words now lie inside pPrev.
        MEMPoisonRange(pTag, 8);
        pTag = pPrev;
    }
    FileChunk(pTag, pHint);
}

void* cDynamicMemAllocator::Malloc(unsigned int nSize, int nAlign, char const* pFile, int nLine)
{
    if (nSize == 0)
        return nullptr;
    unsigned int const nAlignment = BlockAlignment(nAlign);
    // The slack of alignment - 4 bytes leaves at least the size rounded up
    // to 16 after the aligned block, wherever the payload starts.
    uint64_t const nRequest64 = uint64_t(nAlignment) + ((uint64_t(nSize) + 15) & ~uint64_t(15)) - 4;
    if (nRequest64 > m_nCapacity)
        return nullptr;
    uint32_t const nRequest = uint32_t(nRequest64);

    cLockRef lock(m_lock, IsThreadSafe());
    void* pResult = nullptr;
    cMemBlockAllocation* pBlock = CallersBlock();
    if (pBlock != nullptr && pBlock->m_nStopCount == 0) {
        // Carve only from a chunk this scope reserved, never from an address
        // form's object nor from a null block; past the reservation's end the
        // request takes an ordinary chunk and is still counted.
        uint8_t* const pMemory = static_cast<uint8_t*>(pBlock->m_pMemory);
        if (pMemory != nullptr && !pBlock->m_bFromAddress) {
            cDynamicMemTag* pReserved = TagOfBlock(pMemory);
            uintptr_t const nStart = reinterpret_cast<uintptr_t>(pMemory) + pBlock->m_nSize;
            uintptr_t const nEnd = reinterpret_cast<uintptr_t>(PayloadOf(pReserved)) + SizeOf(pReserved);
            if (nStart + nRequest <= nEnd) {
                pBlock->m_nSize += nRequest;
                pResult = reinterpret_cast<void*>(AlignUp(nStart, nAlignment));
                MEMUnpoisonRange(pResult, nSize);
                return pResult;
            }
            if (pBlock->m_nSize == 0) {
                // Nothing will ever be carved: the object itself does not fit.
                Reservation const* pReservation = FindReservation(pMemory);
                cAssert(pReservation != nullptr);
                ReleaseReservation(pReservation);
            }
        }
        pResult = MallocData(nRequest, int(nAlignment), pFile, nLine);
        if (pResult != nullptr)
            pBlock->m_nSize += nRequest;
    } else {
        pResult = MallocData(nRequest, int(nAlignment), pFile, nLine);
    }
    MEMUnpoisonRange(pResult, pResult != nullptr ? nSize : 0);
    return pResult;
}

void cDynamicMemAllocator::Free(void* pBlock)
{
    cLockRef lock(m_lock, IsThreadSafe());
    if (Reservation const* pReservation = FindReservation(pBlock)) {
        // Carved memory has no tag of its own: it goes with its reservation,
        // which goes when the object at its start is freed outside every
        // scope that holds it.
        if (reinterpret_cast<uintptr_t>(pBlock) == pReservation->m_nStart && !IsHeld(*pReservation, nullptr))
            ReleaseReservation(pReservation);
        return;
    }
    cMemBlockAllocation const* pCurrent = CallersBlock();
    if (pCurrent != nullptr && pCurrent->m_bReserving && pCurrent->m_pMemory != nullptr &&
        FindReservation(pCurrent->m_pMemory) == nullptr) {
        // An address-form scope around an object in a chunk of its own.
        cDynamicMemTag* pHolder = TagOfBlock(pCurrent->m_pMemory);
        uint8_t const* p = static_cast<uint8_t const*>(pBlock);
        if (p >= Bytes(pHolder) && p < Bytes(NextTag(pHolder)))
            return;
    }
    FreeData(pBlock);
}

cMemBlockAllocation* cDynamicMemAllocator::BeginBlock(cMemBlockAllocation* pBlock)
{
    cLockRef lock(m_lock, IsThreadSafe());
    uintptr_t const nThread = CallingThread();
    if (m_nBlockThread != kNoThread && m_nBlockThread != nThread)
        return nullptr;
    if (pBlock->m_bReserving && !pBlock->m_bFromAddress && pBlock->m_nSize != 0) {
        // The recorded size comes from a data file: a size past the arena
        // gets no block rather than a wrapped request.
        uint64_t const nRequest = uint64_t(pBlock->m_nSize) + 12;
        pBlock->m_pMemory =
            nRequest <= m_nCapacity ? MallocData(uint32_t(nRequest), 16, "BlockAllocation", 0) : nullptr;
        if (pBlock->m_pMemory != nullptr)
            AddReservation(pBlock->m_pMemory);
    }
    pBlock->m_nSize = 0;
    cMemBlockAllocation* pPrevious = m_pCurrentBlock;
    // Recorded here, under the lock: other threads' frees walk the scopes.
    pBlock->m_pPrevious = pPrevious;
    m_pCurrentBlock = pBlock;
    m_nBlockThread = nThread;
    return pPrevious;
}

void cDynamicMemAllocator::EndBlock(cMemBlockAllocation* pBlock, cMemBlockAllocation* pPrevious)
{
    cLockRef lock(m_lock, IsThreadSafe());
    if (m_nBlockThread != CallingThread())
        return;
    if (pBlock->m_bReserving && pBlock->m_bFromAddress && pBlock->m_pMemory != nullptr) {
        if (Reservation const* pReservation = FindReservation(pBlock->m_pMemory)) {
            // The object that starts a reservation takes all of it; one
            // carved from a reservation leaves its memory to that.
            if (reinterpret_cast<uintptr_t>(pBlock->m_pMemory) == pReservation->m_nStart)
                ReleaseReservation(pReservation);
        } else {
            FreeData(pBlock->m_pMemory);
        }
    }
    m_pCurrentBlock = pPrevious;
    if (pPrevious == nullptr)
        m_nBlockThread = kNoThread;
}

void cDynamicMemAllocator::StopBlock(bool bStop)
{
    cLockRef lock(m_lock, IsThreadSafe());
    if (cMemBlockAllocation* pBlock = CallersBlock())
        pBlock->m_nStopCount += bStop ? 1 : -1;
}

#if ENGINE_DEBUG
cDynamicMemAllocator::Census cDynamicMemAllocator::Validate() const
{
    cLockRef lock(m_lock, IsThreadSafe());
    Census census{nullptr, 0, 0, 0, 0, 0};
    if (m_pBase == nullptr)
        return census;
    auto fail = [&census](char const* pError) {
        census.m_pError = pError;
        return census;
    };

    std::unordered_set<cDynamicMemTag const*> freeChunks;
    uint8_t const* const pSentinel = m_pBase + m_nCapacity - 4;
    uint64_t nUsedBytes = 0;
    bool bPrevFree = false;
    cDynamicMemTag const* pTag = reinterpret_cast<cDynamicMemTag const*>(m_pBase - 4);
    while (Bytes(pTag) + 4 != pSentinel) {
        uint32_t const nWord = pTag->m_nSizeWord;
        uint32_t const nSize = SizeOf(pTag);
        if (nSize < 8 || Bytes(pTag) + 8 + nSize > pSentinel)
            return fail("a chunk's size leaves the arena");
        if (((nWord & kPrevFree) != 0) != bPrevFree)
            return fail("a previous-free bit disagrees with the chunk before");
        bool const bFree = (nWord & kFree) != 0;
        if (bFree) {
            if (bPrevFree)
                return fail("two free chunks are neighbours");
            if ((nWord & kShifted) != 0)
                return fail("a free chunk has its shifted bit set");
            if (PrevFreeSize(NextTag(pTag)) != nSize)
                return fail("a previous-size word differs from the free chunk's size");
            freeChunks.insert(pTag);
            census.m_nFreeBytes += nSize;
            if (nSize > census.m_nLargestFree)
                census.m_nLargestFree = nSize;
        } else {
            if ((nWord & kShifted) != 0) {
                uint32_t const nFirst = *reinterpret_cast<uint32_t const*>(Bytes(pTag) + 8);
                if ((nFirst & 1) == 0 || (nFirst >> 1) >= nSize)
                    return fail("a shifted block's offset word is wrong");
            }
            ++census.m_nUsedChunks;
            nUsedBytes += nSize + 4;
        }
        bPrevFree = bFree;
        pTag = NextTag(pTag);
    }
    if (SizeOf(pTag) != 0 || (pTag->m_nSizeWord & kFree) != 0 || ((pTag->m_nSizeWord & kPrevFree) != 0) != bPrevFree)
        return fail("the sentinel's size word is wrong");
    census.m_nTailFree = bPrevFree ? PrevFreeSize(pTag) : 0;

    std::unordered_set<cDynamicMemTag const*> filed;
    for (unsigned int n = 0; n < unsigned(s_nBinCount); ++n) {
        bool const bBit = (m_nBinMap[n / 32] & (1u << (n % 32))) != 0;
        if (bBit != (m_pBins[n] != nullptr))
            return fail("a bitmap bit disagrees with its list");
        uint32_t nLastSize = 0;
        cDynamicMemTag const* pBefore = nullptr;
        for (cDynamicMemTag const* p = m_pBins[n]; p != nullptr; pBefore = p, p = FromLink(p->m_nNextFree)) {
            if (freeChunks.count(p) == 0 || !filed.insert(p).second)
                return fail("a list holds a chunk that is not free, or one twice");
            if (BackLinkOf(p) != ToLink(pBefore))
                return fail("a back link does not name the chunk before in its list");
            if (ChunkClass(SizeOf(p)) != n)
                return fail("a chunk is filed in the wrong list");
            if (n >= 32 && SizeOf(p) < nLastSize)
                return fail("a sorted list is out of order");
            nLastSize = SizeOf(p);
        }
    }
    if (filed.size() != freeChunks.size())
        return fail("a free chunk is in no list");
    if (nUsedBytes != GetUsedSize())
        return fail("the used count differs from the chunks in use");
    census.m_nFreeChunks = unsigned(freeChunks.size());
    return census;
}
#endif
