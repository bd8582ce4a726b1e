// An enumeration loaded through cObject::Load from its own file, in the
// pool of a factory that holds it and a second enumeration (clear magic,
// two entries, forwarding to the first), so that forward handles and keys
// can name either; then a members file read against them.
//
// Input: the enumeration's object file, then (FuzzParts) the members file
// (FuzzEnumerations.h). What was read is exercised: every index's key and
// its lookups with offsets inside and far outside, names, replication, an
// entry added, the reference walk, a copy and the enumeration written and
// read back as the same bytes; a forward ring must end. Each member read is
// exercised too: the named set sized to its enumeration, the reference
// resolved outside and inside a running script (whose event carries both
// enumerations) and printed, the entry value evaluated and printed, each
// copied and written and read back. Everything is deleted: the pool must be
// as it was.
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcEvent.h"
#include "script/gcNamedSet.h"

#include <climits>
#include <cstring>

namespace {

constexpr char const* kMembersPath = "Enumerations/fuzz_members.bin";
// The indexes asked beyond the first ones: past the end of any file.
constexpr int kMaxAskedIndex = 80;
// The most values a set is checked to take from its enumeration (a larger
// count may not fit the pool).
constexpr int kMaxCheckedSetSize = 4096;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz enumerations", 1u << 20, 0);
    return s_pool;
}

void ClearMarks(cObject* pObject)
{
    pObject->SetFlags(static_cast<uint16_t>(pObject->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
}

void ExerciseLookups(gcEnumeration& enumeration)
{
    int const nSize = enumeration.GetSize();
    bool const bIndexed = enumeration.IsIndexed();
    int const nLast = nSize < kMaxAskedIndex ? nSize : kMaxAskedIndex;
    for (int i = -2; i <= nLast + 1; ++i) {
        gcEnumerationKey const key = enumeration.Get(i);
        FuzzCheck(key.m_handle.m_nHandle == enumeration.GetHandle(), "a key names another enumeration");
        cSubHandleT<gcEnumerationEntry> const word = key.m_subHandle;
        gcEnumerationEntry const* pEntry = enumeration.GetSubObject(word, 0);
        bool const bValid = enumeration.IsValid(word, 0);
        FuzzCheck(!pEntry || bValid, "an entry found is not valid");
        FuzzCheck(!pEntry || !bIndexed, "an indexed enumeration gives an entry object");
        FuzzCheck(bValid == gcEnumeration::IsValidKey(key), "a key's validity differs from its word's");
        if (pEntry)
            FuzzCheck(enumeration.GetSubObjectHandle(word, 0).m_subHandle == pEntry->m_subHandle,
                      "an entry's key is not its sub-handle");
        for (int nOffset : {-1, 1, 7, INT_MAX, INT_MIN}) {
            gcEnumerationEntry const* pMoved = enumeration.GetSubObject(word, nOffset);
            FuzzCheck(!pMoved || enumeration.IsValid(word, nOffset), "an entry found by offset is not valid");
            enumeration.GetSubObjectHandle(word, nOffset);
        }
        // A name (19 characters), "<none>" or a number.
        char name[64] = "";
        enumeration.GetEntryName(i, name);
        FuzzCheck(std::strlen(name) < 20, "an entry name runs past a name");
        enumeration.IsEntryReplicated(i);
    }
    enumeration.HasReplicatedEntries();
}

void ExerciseEnumeration(gcEnumeration& enumeration, gcEnumeration& other, bool bLoaded, cMemPool& pool)
{
    ExerciseLookups(enumeration);
    ExerciseLookups(other);

    ClearMarks(&enumeration);
    ClearMarks(&other);
    int nVisits = 0;
    enumeration.VisitReferences(
        0x0200, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    FuzzCheck(nVisits >= 1, "the walk does not report the enumeration");
    ClearMarks(&enumeration);
    ClearMarks(&other);

    auto* pCopy = static_cast<gcEnumeration*>(gcEnumeration::New(&pool, nullptr));
    FuzzCheck(pCopy != nullptr, "the copy cannot be made");
    pCopy->AssignCopy(&enumeration);
    FuzzCheck(pCopy->m_entries.GetSize() == enumeration.m_entries.GetSize() &&
                  pCopy->m_nEnumFlags == enumeration.m_nEnumFlags && pCopy->m_nCount == enumeration.m_nCount &&
                  pCopy->m_forward == enumeration.m_forward,
              "a copy holds other fields");
    delete pCopy;

    if (bLoaded)
        FuzzCheckReadsBackAsNew(enumeration, &pool);

    // An entry added lands at the end of the forward chain and is valid
    // through this enumeration, unless the chain is a ring.
    int const nSizeBefore = enumeration.GetSize();
    gcEnumerationKey key;
    enumeration.AddNew(static_cast<gcEnumerationEntry*>(gcEnumerationEntry::New(&pool, nullptr)), &key);
    FuzzCheck(key.m_handle.m_nHandle == enumeration.GetHandle(), "an added entry's key names another enumeration");
    if (key.m_subHandle.m_nSubHandle != 0 && nSizeBefore < 0xFFFF && !enumeration.IsIndexed())
        FuzzCheck(gcEnumeration::IsValidKey(key), "an added entry's key is not valid");
    enumeration.Reset(&pool, false);
}

// A frame as the interpreter pushes it, whose event carries both
// enumerations and whose stack data holds keys of both.
class Frame {
public:
    Frame(gcEnumeration* pLoaded, gcEnumeration* pOther, cBase* pStranger)
    {
        m_params.m_pInitiator = pLoaded;
        m_params.m_pParticipants[0] = pOther;
        m_params.m_pParticipants[1] = pStranger;
        m_data.m_pTempObjects[0] = pOther;
        m_data.m_pTempObjects[2] = pStranger;
        m_data.m_pTempObjects[4] = pLoaded;
        m_data.m_enumParams[0] = pLoaded->Get(0);
        m_data.m_enumParams[1] = pOther->Get(1);
        m_item.m_pPrev = gcEvent::gcStack::s_pCurStackItem;
        m_item.m_pParams = &m_params;
        m_item.m_pStackData = &m_data;
        gcEvent::gcStack::s_pCurStackItem = &m_item;
    }
    ~Frame() { gcEvent::gcStack::s_pCurStackItem = m_item.m_pPrev; }
    Frame(Frame const&) = delete;
    Frame& operator=(Frame const&) = delete;

private:
    gcEventParams m_params;
    gcEventStackData m_data;
    gcEvent::gcStack m_item;
};

void CheckText(char const* pBuffer)
{
    FuzzCheck(std::strlen(pBuffer) < static_cast<size_t>(gcExpression::s_nTextCapacity), "a text runs past its buffer");
}

void ExerciseReference(gcDesiredEnumerationEntry const& reference)
{
    gcEnumerationKey key;
    reference.Get(&key);
    FuzzCheck(key.m_handle.m_nHandle == 0 || key.Get() || reference.m_source.m_nKind == 1,
              "a key names something that is not an enumeration");
    char text[gcExpression::s_nTextCapacity] = "";
    reference.GetText(text, true);
    CheckText(text);
    text[0] = 0;
    reference.GetTextEx(text, true, true);
    CheckText(text);
}

// Copies the member, checks the copy with same, and writes and reads the
// member back when it read.
template <class T, class Same>
void CopyAndReadBack(T const& member, bool bRead, cMemPool& pool, Same same)
{
    cBase* pCopy = member.Copy(&pool, nullptr);
    FuzzCheck(pCopy != nullptr && pCopy->GetType() == member.GetType(), "a copy is of another class");
    same(*static_cast<T*>(pCopy));
    delete pCopy;
    if (!bRead)
        return;
    FuzzCheckReadsBackAsNew(member, &pool);
}

void ExerciseMembers(gcEnumeration* pLoaded, gcEnumeration* pOther, cMemPool& pool)
{
    gcNamedSet* pSet = nullptr;
    gcDesiredEnumerationEntry* pReference = nullptr;
    gcValEnumerationEntry* pValue = nullptr;
    bool bSet = false, bReference = false, bValue = false;
    cFile file;
    if (!file.Open(kMembersPath))
        return;
    {
        cReadBlock block(file, kFuzzMembersVersion, true);
        if (block.GetVersion() == kFuzzMembersVersion) {
            bSet = block.ReadBaseAs(&pool, nullptr, pSet);
            bReference = block.ReadBaseAs(&pool, nullptr, pReference);
            bValue = block.ReadBaseAs(&pool, nullptr, pValue);
        } else {
            block.Skip();
        }
    }
    file.Close(false);

    if (pSet) {
        char name[64];
        pSet->GetName(name);
        FuzzCheck(std::strlen(name) < 20, "a set's name runs past a name");
        pSet->Reset(&pool, false);
        if (gcEnumeration const* pEnumeration = pSet->m_enumeration.Get()) {
            int const nSize = pEnumeration->GetSize();
            if (!(pEnumeration->GetFlags() & cObject::FLAG_NOT_LOADED) && nSize <= kMaxCheckedSetSize)
                FuzzCheck(pSet->GetSize() == (nSize > 0 ? nSize : 0), "a set does not follow its enumeration");
        }
        CopyAndReadBack(*pSet, bSet, pool, [&](gcNamedSet const& copy) {
            FuzzCheck(copy.GetSize() == pSet->GetSize() && copy.m_enumeration == pSet->m_enumeration,
                      "a set's copy holds other values");
        });
    }
    if (pReference) {
        ExerciseReference(*pReference);
        {
            Frame frame(pLoaded, pOther, pSet);
            ExerciseReference(*pReference);
        }
        CopyAndReadBack(*pReference, bReference, pool, [&](gcDesiredEnumerationEntry const& copy) {
            FuzzCheck(copy.m_source.m_nKind == pReference->m_source.m_nKind &&
                          copy.m_source.m_nSelector == pReference->m_source.m_nSelector &&
                          copy.m_source.m_key == pReference->m_source.m_key &&
                          (copy.m_offset.Get() != nullptr) == (pReference->m_offset.Get() != nullptr),
                      "a reference's copy holds other fields");
        });
    }
    if (pValue) {
        float fIndex;
        {
            Frame frame(pLoaded, pOther, pReference);
            fIndex = pValue->Evaluate();
        }
        FuzzCheck(fIndex == -1.0f || (fIndex >= 0.0f && fIndex <= 65535.0f && fIndex == static_cast<int>(fIndex)),
                  "an entry value is no index");
        char text[gcExpression::s_nTextCapacity] = "";
        pValue->GetTextRecursive(text);
        CheckText(text);
        CopyAndReadBack(*pValue, bValue, pool, [](gcValEnumerationEntry const&) {});
    }
    delete pValue;
    delete pReference;
    delete pSet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzParts const parts(pData, nSize, 2);
    cMemPool& pool = Pool();
    cStr path;
    {
        FuzzPoolCheck check(pool);
        gcEnumeration* pLoaded = nullptr;
        gcEnumeration* pOther = nullptr;
        TestFactory* pFactory = FuzzEnumerationFactory(&pool, &pLoaded, &pOther);
        FuzzCheck(pFactory && pLoaded && pOther, "the factory cannot be made");

        pLoaded->GetFilename(&path);
        FuzzDisc::Put(path.Get(), reinterpret_cast<uint8_t const*>(parts.Part(0).data()), parts.Part(0).size());
        bool const bLoaded = pLoaded->Load();
        ExerciseEnumeration(*pLoaded, *pOther, bLoaded, pool);

        FuzzDisc::Put(kMembersPath, reinterpret_cast<uint8_t const*>(parts.Part(1).data()), parts.Part(1).size());
        ExerciseMembers(pLoaded, pOther, pool);
        FuzzDisc::Remove(kMembersPath);

        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(path.Get());
    return 0;
}
