// A string table loaded through cObject::Load from its own file, in the
// pool of a factory that holds it and a second table that links may name.
//
// Input: the table's object file. What was read is exercised: every index
// and every offset from -2 to size + 1 looked up both ways (by the string's
// own sub-handle and by the bare index), each text ending inside its array
// and named in at most 79 characters, the reference walk, a copy, and what
// read written and read back as the same bytes; then Set with an empty, an
// existing and a new text. Everything is deleted: the pool must be as it
// was.
#include "fuzz/string_table/StringTableFactory.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cStr.h"

#include <cstring>

namespace {

// The indexes and offsets asked at most: past the end of any small table.
constexpr int kMaxAsked = 64;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz string tables", 1u << 20, 0);
    return s_pool;
}

void CheckString(gcString const& string)
{
    int const nSize = string.m_text.GetSize();
    FuzzCheck(nSize == 0 || string.m_text[nSize - 1] == u'\0', "a text does not end inside its array");
    int const nSecond = string.m_secondText.GetSize();
    FuzzCheck(nSecond == 0 || string.m_secondText[nSecond - 1] == u'\0', "a second text does not end inside its array");
    char name[96];
    std::memset(name, '#', sizeof name);
    string.GetName(name);
    FuzzCheck(std::memchr(name, '\0', 80) != nullptr, "a name runs past 79 characters");
}

void Look(gcStringTable const& table, uint32_t nWord, int nOffset)
{
    cSubHandleT<gcString> const word{nWord};
    gcString const* pFound = table.GetSubObject(word, nOffset);
    FuzzCheck((pFound != nullptr) == table.IsValid(word, nOffset), "a lookup and its validity differ");
    gcStringKey const key = table.GetSubObjectHandle(word, nOffset);
    FuzzCheck(key.m_handle.Get() == &table, "a key names another table");
    if (pFound)
        FuzzCheck(key.m_subHandle == pFound->GetHandle(), "a found string's key is not its sub-handle");
}

void ExerciseLookups(gcStringTable const& table)
{
    int const nSize = table.m_strings.GetSize();
    int const nLast = nSize < kMaxAsked ? nSize : kMaxAsked;
    for (int i = -2; i <= nLast + 1; ++i) {
        gcString const* pString = i >= 0 && i < nSize ? table.m_strings[i] : nullptr;
        if (pString)
            CheckString(*pString);
        for (int nOffset = -2; nOffset <= nLast + 1; ++nOffset) {
            Look(table, static_cast<uint32_t>(i), nOffset);
            if (pString)
                Look(table, pString->GetHandle().m_nSubHandle, nOffset);
        }
    }
}

void ExerciseSet(gcStringTable& table)
{
    int const nSize = table.m_strings.GetSize();
    if (nSize == 0)
        return;
    table.Set(0, u"");
    FuzzCheck(table.m_strings[0] == nullptr, "an empty text leaves a string");
    int nPresent = -1;
    int nEmpty = -1;
    for (int i = 0; i < nSize; ++i) {
        if (table.m_strings[i] && nPresent < 0)
            nPresent = i;
        if (!table.m_strings[i] && nEmpty < 0)
            nEmpty = i;
    }
    if (nPresent >= 0) {
        cSubHandleT<gcString> const before = table.m_strings[nPresent]->GetHandle();
        table.Set(nPresent, u"existing");
        FuzzCheck(table.m_strings[nPresent]->GetHandle() == before, "an existing string changes its sub-handle");
    }
    if (nEmpty >= 0) {
        table.Set(nEmpty, u"new");
        if (gcString const* pNew = table.m_strings[nEmpty])
            FuzzCheck(table.IsValid(pNew->GetHandle(), 0) && table.GetSubObject(pNew->GetHandle(), 0) == pNew,
                      "a new string is not found by its sub-handle");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    cStr path;
    {
        FuzzPoolCheck check(pool);
        gcStringTable* pLoaded = nullptr;
        gcStringTable* pOther = nullptr;
        TestFactory* pFactory = FuzzStringTableFactory(&pool, &pLoaded, &pOther);
        FuzzCheck(pFactory && pLoaded && pOther, "the factory cannot be made");
        pLoaded->GetFilename(&path);
        FuzzDisc::Put(path.Get(), pData, nSize);
        bool const bLoaded = pLoaded->Load();

        ExerciseLookups(*pLoaded);
        int nVisits = 0;
        pLoaded->VisitReferences(
            0x0200, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
        pLoaded->SetFlags(static_cast<uint16_t>(pLoaded->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
        pOther->SetFlags(static_cast<uint16_t>(pOther->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));

        auto* pCopy = static_cast<gcStringTable*>(gcStringTable::New(&pool, nullptr));
        FuzzCheck(pCopy != nullptr, "the copy cannot be made");
        pCopy->AssignCopy(pLoaded);
        FuzzCheck(pCopy->m_strings.GetSize() == pLoaded->m_strings.GetSize() &&
                      pCopy->m_bTableFlag == pLoaded->m_bTableFlag,
                  "a copy holds other fields");
        for (int i = 0; i < pCopy->m_strings.GetSize(); ++i) {
            gcString const* pA = pCopy->m_strings[i];
            gcString const* pB = pLoaded->m_strings[i];
            FuzzCheck((pA == nullptr) == (pB == nullptr), "a copy's slot differs");
            if (pA)
                FuzzCheck(pA != pB && pA->GetHandle() == pB->GetHandle() &&
                              cStrCompare(pA->GetText() ? pA->GetText() : u"", pB->GetText() ? pB->GetText() : u"",
                                          false) == 0,
                          "a copied string differs");
        }
        delete pCopy;

        if (bLoaded)
            FuzzCheckReadsBackAsNew(*pLoaded, &pool);
        ExerciseSet(*pLoaded);

        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(path.Get());
    return 0;
}
