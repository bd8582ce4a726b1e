// Entity references, selector arrays, entity-template references and the two
// relationship statements, read from a data file: the first input byte picks
// which (EntityRefsKind), the rest is the file, a block holding one
// polymorphic member of that class (or the selector array's count and
// blocks).
//
// What read is resolved outside a running frame (nothing) and inside one
// over the target's entities, players and template (EntityRefsWorld.h):
// an entity or nothing for an entity reference, a template or nothing for a
// template reference; its relationship and category questions are asked;
// the statements run; every text stays inside its buffer; each object is
// walked, copied and written and read back as the same bytes, and a
// selector array written and read back holds the same selectors.
// Everything is deleted: the pool must be as it was.
#include "fuzz/entity_refs/EntityRefsWorld.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzTypedMember.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "script/gcDoObjectForEachRelationship.h"
#include "script/gcDoSetObjectRelationship.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Scripts/fuzz_entity_refs.bin";
constexpr char const* kArrayPath = "Scripts/fuzz_entity_refs_array.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entity references", 4u << 20, 0);
    return s_pool;
}

void NoVisit(cBase*, cBase*, void*) {}

// Walks mark what they reach, so that the template's default naming the
// template ends the walk there.
constexpr unsigned int kWalkMark = 0x4000;

void CheckText(char const* pText)
{
    FuzzCheck(std::strlen(pText) < static_cast<size_t>(gcExpression::s_nTextCapacity), "a text runs past its buffer");
}

// Resolves and questions a reference in and out of the frame.
void ExerciseReference(gcDesiredObject const& reference, EntityRefsWorld& world)
{
    FuzzCheck(reference.GetObject(false) == nullptr, "a reference resolves outside a running frame");
    gcEvent::gcScope scope(nullptr, &world.m_params, &world.m_data);
    for (bool bValidate : {false, true}) {
        cBase const* pObject = reference.GetObject(bValidate);
        FuzzCheck(pObject == nullptr || pObject->IsA(reference.GetDesiredType()), "a reference gives another class");
    }
    cHandleT<gcEnumeration> const links(world.m_pLinks);
    for (int i = 0; i < 3; ++i) {
        gcEnumerationKey const key = world.m_pLinks->Get(i);
        reference.HasRelationship(key, false);
        reference.HasRelationship(key, true);
        reference.HasCategory(key);
    }
    cObject* objects[gcDoObjectForEachRelationship::s_nMaxObjects + 1];
    objects[gcDoObjectForEachRelationship::s_nMaxObjects] = nullptr;
    int const n = reference.GetRelationships(links, gcDoObjectForEachRelationship::s_nMaxObjects, objects);
    FuzzCheck(n >= 0 && n <= gcDoObjectForEachRelationship::s_nMaxObjects &&
                  objects[gcDoObjectForEachRelationship::s_nMaxObjects] == nullptr,
              "more relationships than asked for");
    char text[gcExpression::s_nTextCapacity] = "";
    reference.GetName(text);
    CheckText(text);
}

// Runs a statement in the frame and renders it.
void ExerciseStatement(gcExpression const& statement, EntityRefsWorld& world)
{
    {
        gcEvent::gcScope scope(nullptr, &world.m_params, &world.m_data);
        cBase* const pIterator = world.m_data.m_pIterator;
        statement.Evaluate();
        FuzzCheck(world.m_data.m_pIterator == pIterator, "a walk leaves the iterator changed");
        world.m_data.m_nFlags = 0;
    }
    char text[gcExpression::s_nTextCapacity] = "";
    statement.GetTextRecursive(text);
    CheckText(text);
}

template <class T>
void ReadMember(cFile& file, cMemPool& pool, EntityRefsWorld& world)
{
    bool bRead = false;
    T* pObject = FuzzReadTypedMember<T>(file, pool, kEntityRefsVersion, bRead);
    if (!pObject)
        return;
    if constexpr (std::is_base_of_v<gcDesiredObject, T>)
        ExerciseReference(*pObject, world);
    else
        ExerciseStatement(*pObject, world);
    FuzzCheckCopyAndReadBack(*pObject, bRead, pool, kWalkMark);
    delete pObject;
}

bool SameSelector(gcDesiredEntityHelper const& a, gcDesiredEntityHelper const& b)
{
    return a.m_nPrimary == b.m_nPrimary && a.m_nFirstHop == b.m_nFirstHop && a.m_nSecondHop == b.m_nSecondHop &&
        a.m_handle == b.m_handle;
}

void ReadSelectors(cFile& file, cMemPool& pool, EntityRefsWorld& world)
{
    using Selectors = cArray<gcDesiredEntityHelper>;
    Selectors* pArray = new (&pool) Selectors();
    FuzzCheck(pArray != nullptr, "the array cannot be made");
    {
        cReadBlock block(file, kEntityRefsVersion, true);
        if (block.GetVersion() == kEntityRefsVersion)
            pArray->Read(block);
        else
            block.Skip();
    }
    {
        gcEvent::gcScope scope(nullptr, &world.m_params, &world.m_data);
        for (int i = 0; i < pArray->GetSize(); ++i) {
            gcDesiredEntityHelper const& selector = (*pArray)[i];
            char text[gcExpression::s_nTextCapacity] = "";
            selector.GetText(text);
            CheckText(text);
            selector.Get(true);
            selector.VisitReferences(kWalkMark, nullptr, NoVisit, nullptr, 0);
        }
    }
    // Written and read back into an array of another size, it holds the
    // same selectors.
    FuzzDisc::Write(kArrayPath, [&](cFile& out) {
        cWriteBlock block(out, kEntityRefsVersion);
        pArray->Write(block);
    });
    Selectors* pBack = new (&pool) Selectors();
    FuzzCheck(pBack != nullptr && pBack->SetSize(pArray->GetSize() + 1, gcDesiredEntityHelper()),
              "the second array cannot be made");
    cFile back;
    FuzzCheck(back.Open(kArrayPath), "the written array does not open");
    {
        cReadBlock block(back, kEntityRefsVersion, true);
        pBack->Read(block);
    }
    FuzzCheck(!back.HasFailed(), "the written array does not read");
    back.Close(false);
    FuzzCheck(pBack->GetSize() == pArray->GetSize(), "the array reads back to another size");
    for (int i = 0; i < pArray->GetSize(); ++i)
        FuzzCheck(SameSelector((*pArray)[i], (*pBack)[i]), "a selector reads back otherwise");
    Selectors copy;
    copy = *pArray;
    FuzzCheck(copy.GetSize() == pArray->GetSize(), "a copy has another size");
    FuzzDisc::Remove(kArrayPath);
    delete pBack;
    delete pArray;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        EntityRefsWorld world(pool);
        cFile file;
        if (file.Open(kInputPath)) {
            switch (pData[0] % EntityRefsNumKinds) {
            case EntityRefsEntity: ReadMember<gcDesiredEntity>(file, pool, world); break;
            case EntityRefsSelectors: ReadSelectors(file, pool, world); break;
            case EntityRefsTemplate: ReadMember<gcDesiredEntityTemplate>(file, pool, world); break;
            case EntityRefsSetRelationship: ReadMember<gcDoSetObjectRelationship>(file, pool, world); break;
            default: ReadMember<gcDoObjectForEachRelationship>(file, pool, world); break;
            }
            file.Close(false);
        }
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
