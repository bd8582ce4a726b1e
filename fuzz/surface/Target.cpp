// A surface or a surface property table read from its file (the input's
// last byte chooses: even a surface, odd a table; the rest is the file) in
// the pool of a factory with surface and property-table groups holding a
// table of three properties.
//
// What was read is exercised. A surface: its table resolves to a table or
// to nothing, the walk reports the surface and that table, a copy writes
// the same bytes. A table: its pairs have the shape of its properties (row
// i of N - i entries), every lookup inside the properties finds the entry
// of row min, max - min and every lookup past them finds none, the walk
// reports the table and each property, a copy writes the same bytes. Both:
// what read writes what reads back as the same bytes. Everything is
// deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/surface/FuzzSurfaces.h"

#include "core/cMemPool.h"

#include <algorithm>

namespace {

constexpr char const* kInputPath = "Surfaces/fuzz.bin";

// The pool the input is read in, and one as large for the copy and the
// object read back, so that whatever fitted once fits again.
cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz surfaces", 4u << 20, 0);
    return s_pool;
}
cMemPool& CopyPool()
{
    static cDynamicMemPool s_pool("Fuzz surface copies", 4u << 20, 0);
    return s_pool;
}

int CountVisits(cBase& object)
{
    int nVisits = 0;
    object.VisitReferences(
        0, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    return nVisits;
}

void ExerciseSurface(eSurface& surface)
{
    eSurfacePropertyTable* pTable = surface.m_propertyTable.Get();
    FuzzCheck(!pTable || pTable->GetHandle() == surface.m_propertyTable.m_nHandle,
              "a table handle resolves to another object");
    // Mask 0 marks nothing, so the table is entered: its own walk reports
    // its properties too.
    int const nTable = pTable ? CountVisits(*pTable) : 0;
    FuzzCheck(CountVisits(surface) == 1 + nTable, "the walk reports other than the surface and its table");
}

void ExerciseTable(eSurfacePropertyTable& table)
{
    int const n = table.m_properties.GetSize();
    bool const bShaped = table.m_pairs.GetSize() == n;
    for (int i = 0; bShaped && i < n; ++i) {
        FuzzCheck(table.m_pairs[i].GetSize() == n - i, "a row is not of N - i entries");
        for (int j = 0; j < n; ++j) {
            unsigned int const a = static_cast<unsigned int>(i), b = static_cast<unsigned int>(j);
            FuzzCheck(table.GetPair(a, b) == &table.m_pairs[std::min(i, j)][std::max(i, j) - std::min(i, j)],
                      "a lookup finds another pair");
        }
    }
    for (unsigned int a : {0u, 1u, static_cast<unsigned int>(n) - 1})
        for (unsigned int b : {static_cast<unsigned int>(n), static_cast<unsigned int>(n) + 1, 0xFFFFu, 0xFFFFFFFFu})
            FuzzCheck(table.GetPair(a, b) == nullptr && table.GetPair(b, a) == nullptr,
                      "a lookup past the properties finds a pair");
    int nProperties = 0;
    for (int i = 0; i < n; ++i)
        nProperties += table.m_properties[i] != nullptr;
    FuzzCheck(CountVisits(table) == 1 + nProperties, "the walk reports other than the table and its properties");
}

cObject* NewObject(bool bTable, cMemPool& pool)
{
    cObject* pObject = bTable ? static_cast<cObject*>(eSurfacePropertyTable::New(&pool, nullptr))
                              : static_cast<cObject*>(new (&pool) FuzzSurface());
    FuzzCheck(pObject != nullptr, "the object cannot be made");
    return pObject;
}

void Copy(bool bTable, cObject& to, cObject const& from)
{
    if (bTable)
        to.AssignCopy(&from);
    else
        static_cast<eSurface&>(to) = static_cast<eSurface const&>(from);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    cMemPool& copies = CopyPool();
    bool const bTable = pData[nSize - 1] & 1;
    FuzzDisc::Put(kInputPath, pData, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck copyCheck(copies);
        TestFactory* pFactory = FuzzSurfaceTableFactory(&pool);
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        cObject* pObject = NewObject(bTable, pool);
        bool const bRead = FuzzDisc::Read(kInputPath, *pObject, &pool);
        if (bTable)
            ExerciseTable(static_cast<eSurfacePropertyTable&>(*pObject));
        else
            ExerciseSurface(static_cast<eSurface&>(*pObject));

        cObject* pCopy = NewObject(bTable, copies);
        Copy(bTable, *pCopy, *pObject);
        // A copy takes one of the object flags; the stored ones are given
        // to it so that the bytes compare the class's own fields.
        pCopy->SetFlags(pObject->GetFlags());
        FuzzBytes const written = FuzzDisc::Written(*pObject);
        FuzzCheck(FuzzDisc::Written(*pCopy) == written, "a copy writes other bytes");
        delete pCopy;
        if (bRead) {
            cObject* pBack = NewObject(bTable, copies);
            FuzzCheckReadsBack(written, *pBack, &pool);
            delete pBack;
        }
        delete pObject;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
