#pragma once
// The owning array of persistent objects, cBaseArray, and its typed face
// cBaseArrayT<T*>.
//
// Two words: the address of the first of count cBase pointers (null when
// empty), with the count as a full 32-bit word immediately before it, and
// the owner, the object that embeds the array; every element the array
// holds has that owner. The array owns its elements: an element that is
// dropped, replaced or removed is deleted through its virtual destructor.
// Null slots are allowed everywhere.
//
// Host layout: the count word ends a prefix as long as a pointer, so the
// pointers after it stay aligned. Storage comes from the pool that owns the
// array object, or from the fallback pool (cMemPool::GetFallbackPool) when
// no pool owns it, and is freed to the pool that owns it.
//
// Block form, inside the block of the embedding object: the count (s32,
// big-endian), then each slot as a polymorphic member (cWriteBlock::
// WriteBase: the type id, all ones for an empty slot, then the object's own
// block). A negative count, one that the rest of the enclosing block cannot
// hold (every slot takes at least its four-byte type id), or one whose
// storage cannot be had fails the file and skips the rest of the enclosing
// block, leaving the array as it was.
#include <cstdint>

class cBase;
class cMemPool;
class cReadBlock;
class cType;
class cWriteBlock;

class cBaseArray {
public:
    // An empty array whose elements will be owned by pOwner (the embedding
    // object passes itself).
    explicit cBaseArray(cBase* pOwner) : m_ppData(nullptr), m_pOwner(pOwner) {}
    // Deletes every element (RemoveAll).
    ~cBaseArray();
    // An array has an owner of its own: construct one, then assign.
    cBaseArray(cBaseArray const&) = delete;

    // The number of slots; 0 without storage. Inline: walks over arrays
    // read it every step.
    int GetSize() const
    {
        return m_ppData ? static_cast<int>(*reinterpret_cast<uint32_t const*>(
                              reinterpret_cast<unsigned char const*>(m_ppData) - sizeof(uint32_t)))
                        : 0;
    }
    // Slot i (read only: Set stores), unchecked: the caller keeps
    // 0 <= i < GetSize().
    cBase* const& operator[](int i) const { return m_ppData[i]; }
    cBase* GetOwner() const { return m_pOwner; }

    // Makes the array hold n slots (n <= 0: none): slot i keeps its object
    // below the old count, new slots are null, objects at or beyond n are
    // deleted. Equal size changes nothing. False, changing nothing, when
    // the storage cannot be had.
    bool SetSize(int n);
    // Stores pObject in slot i: nothing when the slot holds it already;
    // otherwise the object there is deleted, pObject takes its place and
    // gets this array's owner.
    void Set(int i, cBase* pObject);
    // Gives up slot i's object without deleting it (the caller takes it
    // over); the slot becomes null. Unchecked, as operator[].
    cBase* Release(int i);
    // Appends pObject in a new last slot (SetSize, then Set). False when
    // the array cannot grow: pObject is then not stored and stays the
    // caller's.
    bool Add(cBase* pObject);
    // Deletes every element and frees the storage.
    void RemoveAll();
    // A deep copy: every element of this array is deleted, and slot i gets
    // source's object's Copy, made in the pool that owns this array object
    // and owned by this array's owner (null stays null). Without storage for
    // source's count the array stays empty.
    cBaseArray& operator=(cBaseArray const& source);

    // Block form (see the top of this file).
    void Write(cWriteBlock& block) const;
    // Sizes the array to the stored count (deleting elements beyond it,
    // keeping the others in their slots), then reads each slot as a
    // polymorphic member into the pool that owns this array object, owned
    // by this array's owner; an element of the stored class is read in
    // place.
    void Read(cReadBlock& block);
    // The same for elements held as class pElementType (see
    // cReadBlock::ReadBase): false when a slot's object is of another class
    // (the slot is then null) or fails its read, or the file fails.
    bool Read(cReadBlock& block, cType const* pElementType);

    // Calls each element's Reset with pPool and true.
    void Reset(cMemPool* pPool);

private:
    // Room for the count word and n pointers from the pool that owns this
    // array object, count set, slots not yet filled; null when n <= 0 or
    // the pool gives no memory.
    cBase** Allocate(int n) const;
    // Frees storage that Allocate gave; null is ignored.
    static void Free(cBase** ppData);

    cBase** m_ppData;
    cBase* m_pOwner;
};

// Typed access to an array of objects of class T (derived from cBase).
template <class TPtr>
class cBaseArrayT;

template <class T>
class cBaseArrayT<T*> : public cBaseArray {
public:
    explicit cBaseArrayT(cBase* pOwner) : cBaseArray(pOwner) {}

    // The object in slot i, unchecked.
    T* operator[](int i) const { return static_cast<T*>(cBaseArray::operator[](i)); }
    cBaseArrayT& operator=(cBaseArrayT const& source)
    {
        cBaseArray::operator=(source);
        return *this;
    }
    bool Add(T* pObject) { return cBaseArray::Add(pObject); }
    // Reads the slots as members of class T (see cBaseArray::Read).
    bool Read(cReadBlock& block) { return cBaseArray::Read(block, T::Type()); }
};
