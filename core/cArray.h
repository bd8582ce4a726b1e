#pragma once
// The growable typed array cArrayBase<T> and its owning face cArray<T>, the
// form that objects embed for their variable-length data.
//
// An array object is one pointer wide: the address of element 0, null when
// the array is empty (an empty array has no storage at all). The storage
// block holds a 32-bit header word immediately before element 0 (the count
// in bits 0-29; bits 30 and 31 are reserved, zero, and masked off whenever
// the count is read) and then exactly count elements, each constructed in
// place. There is no spare capacity: every change of size reallocates and
// copies the kept elements.
//
// Host layout: the header word ends a prefix as long as the element's
// alignment (at least 4 bytes), so that elements of 8-byte alignment stay
// aligned on this host; the word is still the one right before element 0.
//
// Storage comes from the allocator of the pool that owns the array object,
// so an array inside a pooled object lives in that object's pool, and from
// the fallback pool (cMemPool::GetFallbackPool) for an array that no pool
// owns. A block is freed to the pool that owns the block.
//
// Block form, inside the block of the object that embeds the array: the
// count (s32, big-endian), then each element in its own block form. Stored
// counts are outside input: a negative count, one whose elements cannot fit
// in the rest of the enclosing block, or one whose storage cannot be had
// fails the file (cFile::HasFailed), skips the rest of the enclosing block
// and leaves the array as it was.
#include "core/cFile.h"
#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

#include <cstdint>
#include <new>
#include <type_traits>

template <class T>
class cArray;

// ---------------------------------------------------------------------------
// Stored counts (cArray.cpp), shared with cBaseArray.

// Reads an element count from the block. False when it is negative, above
// nMaxCount, or more elements than the rest of the block could hold at
// nMinBytes each; the file has then failed and the block is skipped.
bool cArrayReadCount(cReadBlock& block, unsigned int nMinBytes, int nMaxCount, int* pnCount);
// What a reader does when the storage for a stored count cannot be had:
// fails the file and skips the rest of the block.
void cArrayFailRead(cReadBlock& block);
// Reads an element count from a bit stream (32 bits, shortcut on). False
// when it is negative, above nMaxCount or more than the bits left (every
// element takes at least one); the stream then has overflowed and stands at
// its end.
bool cArrayReadCount(cInStream& stream, int nMaxCount, int* pnCount);
// Marks the stream overflowed and moves it to its end.
void cArrayFailRead(cInStream& stream);

// The fewest bytes one element takes in the block form: a scalar its width,
// an inner array its count word, anything else at least one byte.
template <class T>
struct cArrayStoredSize {
    static constexpr unsigned int s_nMin = std::is_arithmetic_v<T> ? sizeof(T) : 1;
};
template <class T>
struct cArrayStoredSize<cArray<T>> {
    static constexpr unsigned int s_nMin = 4;
};

// ---------------------------------------------------------------------------

template <class T>
class cArrayBase : public cPoolObject {
public:
    // The most elements an array holds: the header's 30 count bits.
    static constexpr int s_nMaxSize = 0x3FFFFFFF;

    // An empty array.
    constexpr cArrayBase() = default;
    // A base owns nothing by itself; the owning face copies (cArray).
    cArrayBase(cArrayBase const&) = delete;
    // Leaves the elements alone: the owner of a bare base calls RemoveAll.
    ~cArrayBase() = default;

    // Copies source: element by element in place when both hold as many
    // elements (no storage changes hands, so self-assignment changes
    // nothing); otherwise frees this array's block and copies source into a
    // new one from the pool that owns this array object (empty when that
    // storage cannot be had).
    cArrayBase& operator=(cArrayBase const& source);

    // The number of elements; 0 without storage.
    int GetSize() const { return m_pData ? static_cast<int>(HeaderOf(m_pData) & s_nCountMask) : 0; }
    // Element 0, null when empty.
    T* GetData() { return m_pData; }
    T const* GetData() const { return m_pData; }
    // Element i, unchecked: the caller keeps 0 <= i < GetSize().
    T& operator[](int i) { return m_pData[i]; }
    T const& operator[](int i) const { return m_pData[i]; }
    // The element type's alignment in bytes, asked of the allocator.
    int GetAlignment() const { return alignof(T); }

    // Element 0 of a new block for n elements from the pool that owns this
    // array object, header set to n, elements not constructed; null when n
    // is 0 or less, more than s_nMaxSize, or the pool gives no memory.
    T* Allocate(int n) const;
    // Makes the array hold n elements (n <= 0: none): kept elements are
    // copied, new ones copy fill. Equal size changes nothing (fill is not
    // applied). False when no storage was obtained; the array is then as
    // it was.
    bool SetSize(int n, T const& fill);
    // Destroys every element and frees the block; the array is then empty.
    void RemoveAll();

protected:
    // Copies every element of source into new storage; this array is empty.
    void CopyFrom(cArrayBase const& source);

private:
    static constexpr uint32_t s_nCountMask = 0x3FFFFFFF;
    // The bytes in front of element 0: a multiple of the element's alignment
    // that leaves room for the header word.
    static constexpr unsigned int s_nPrefix = alignof(T) > 4 ? alignof(T) : 4;

    static uint32_t& HeaderOf(T* pData)
    {
        return *reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(pData) - sizeof(uint32_t));
    }
    static uint32_t HeaderOf(T const* pData)
    {
        return *reinterpret_cast<uint32_t const*>(reinterpret_cast<unsigned char const*>(pData) - sizeof(uint32_t));
    }
    // Destroys the elements of a block and frees it; null is ignored.
    static void Release(T* pData);

    T* m_pData = nullptr;
};

// The owning array: constructs empty, copies deeply, and destroys its
// elements and frees its block when destroyed. An array object deleted
// itself goes back to the pool that owns it (cPoolObject).
template <class T>
class cArray : public cArrayBase<T> {
public:
    // An empty array.
    cArray() = default;
    // A copy of source in the pool that owns the new array object.
    cArray(cArray const& source) : cArrayBase<T>() { this->CopyFrom(source); }
    ~cArray() { this->RemoveAll(); }
    cArray& operator=(cArray const& source)
    {
        cArrayBase<T>::operator=(source);
        return *this;
    }

    // Block form: the count, then each element (see the top of this file).
    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block);
    // Bit-stream form, for elements that have one (characters: 8 bits with
    // the shortcut, low byte kept; inner arrays): the count as 32 bits with
    // the shortcut, then the elements.
    void Read(cInStream& stream);
};

// ---------------------------------------------------------------------------

template <class T>
T* cArrayBase<T>::Allocate(int n) const
{
    if (n <= 0 || n > s_nMaxSize)
        return nullptr;
    uint64_t const nBytes = s_nPrefix + uint64_t{sizeof(T)} * static_cast<unsigned int>(n);
    if (nBytes > UINT32_MAX)
        return nullptr;
    cMemAllocator* pAllocator = cMemPool::GetPoolFromPtrOrFallback(this)->GetAllocator();
    void* pBlock = pAllocator
        ? pAllocator->Malloc(static_cast<unsigned int>(nBytes), GetAlignment(), __FILE__, __LINE__)
        : nullptr;
    if (!pBlock)
        return nullptr;
    unsigned char* pFirst = static_cast<unsigned char*>(pBlock) + s_nPrefix;
    ::new (static_cast<void*>(pFirst - sizeof(uint32_t))) uint32_t(static_cast<uint32_t>(n));
    return reinterpret_cast<T*>(pFirst);
}

template <class T>
void cArrayBase<T>::Release(T* pData)
{
    if (!pData)
        return;
    int const n = static_cast<int>(HeaderOf(pData) & s_nCountMask);
    for (int i = 0; i < n; ++i)
        pData[i].~T();
    cMemPool::FreeToOwner(reinterpret_cast<unsigned char*>(pData) - s_nPrefix);
}

template <class T>
bool cArrayBase<T>::SetSize(int n, T const& fill)
{
    int const nOld = GetSize();
    if (n == nOld)
        return true;
    T* pNew = nullptr;
    if (n > 0) {
        pNew = Allocate(n);
        if (!pNew)
            return false;
        // Built before the old block goes: fill may be one of its elements.
        for (int i = 0; i < n; ++i)
            ::new (static_cast<void*>(pNew + i)) T(i < nOld ? m_pData[i] : fill);
    }
    T* pOld = m_pData;
    m_pData = pNew;
    Release(pOld);
    return true;
}

template <class T>
void cArrayBase<T>::RemoveAll()
{
    T* pOld = m_pData;
    m_pData = nullptr;
    Release(pOld);
}

template <class T>
void cArrayBase<T>::CopyFrom(cArrayBase const& source)
{
    int const n = source.GetSize();
    T* pNew = Allocate(n);
    if (!pNew)
        return;
    for (int i = 0; i < n; ++i)
        ::new (static_cast<void*>(pNew + i)) T(source.m_pData[i]);
    m_pData = pNew;
}

template <class T>
cArrayBase<T>& cArrayBase<T>::operator=(cArrayBase const& source)
{
    int const n = GetSize();
    if (n == source.GetSize()) {
        for (int i = 0; i < n; ++i)
            m_pData[i] = source.m_pData[i];
        return *this;
    }
    RemoveAll();
    CopyFrom(source);
    return *this;
}

// Elements whose block form is one call for the whole run (the scalars of
// cWriteBlock and cReadBlock).
template <class T>
concept cArrayRunForm = requires(cWriteBlock& w, cReadBlock& r, int n, T* p)
{
    w.Write(n, static_cast<T const*>(p));
    r.Read(n, p);
};

template <class T>
void cArray<T>::Write(cWriteBlock& block) const
{
    static_assert(!std::is_pointer_v<T>, "a pointer has no block form");
    int const n = this->GetSize();
    block.Write(n);
    if constexpr (cArrayRunForm<T>) {
        block.Write(n, this->GetData());
    } else {
        for (int i = 0; i < n; ++i) {
            T const& element = (*this)[i];
            if constexpr (requires { element.Write(block); })
                element.Write(block);
            else
                block.Write(element);
        }
    }
}

template <class T>
void cArray<T>::Read(cReadBlock& block)
{
    static_assert(!std::is_pointer_v<T>, "a pointer has no block form");
    int n;
    if (!cArrayReadCount(block, cArrayStoredSize<T>::s_nMin, cArrayBase<T>::s_nMaxSize, &n))
        return;
    if (!this->SetSize(n, T())) {
        cArrayFailRead(block);
        return;
    }
    if constexpr (cArrayRunForm<T>) {
        block.Read(n, this->GetData());
    } else {
        cFile const& file = block.GetFile();
        // The count is bounded by the block; an element that fails the file
        // ends the loop.
        uint32_t const nFailures = file.GetFailureCount();
        for (int i = 0; i < n && file.GetFailureCount() == nFailures; ++i) {
            T& element = (*this)[i];
            if constexpr (requires(cMemPool * pPool) { element.Read(block, pPool); }) {
                // Records that resolve into the pool of their slot (handles)
                // start cleared: they are assigned only when they resolve.
                element = T();
                element.Read(block, cMemPool::GetPoolFromPtrOrFallback(&element));
            } else if constexpr (requires { element.Read(block); }) {
                element.Read(block);
            } else {
                block.Read(element);
            }
        }
    }
}

template <class T>
void cArray<T>::Read(cInStream& stream)
{
    int n;
    if (!cArrayReadCount(stream, cArrayBase<T>::s_nMaxSize, &n))
        return;
    if (!this->SetSize(n, T())) {
        cArrayFailRead(stream);
        return;
    }
    bool const bFailedBefore = stream.m_bOverflow;
    for (int i = 0; i < n && (bFailedBefore || !stream.m_bOverflow); ++i) {
        if constexpr (std::is_same_v<T, char>) {
            int nValue;
            stream.Read(nValue, 8, true);
            (*this)[i] = static_cast<char>(nValue & 0xFF);
        } else {
            (*this)[i].Read(stream);
        }
    }
}
