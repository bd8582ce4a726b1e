// Reference blocks: a members file of three polymorphic members read
// through the registry into typed slots: an object reference of any class
// (with its relationship accessor), an event-parameter reference and an
// enumeration reference (only those classes kept).
//
// What read is resolved outside a running frame (nothing) and inside one
// whose slots hold the factory's two enumerations (FuzzEnumerations.h),
// rendered, the event parameters filled into a fresh frame with a text
// buffer whose end is guarded, each member walked, copied and written and
// read back as the same bytes. Everything is deleted: the pool must be as it
// was.
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "script/gcDesiredEnumeration.h"
#include "script/gcDesiredEventParams.h"
#include "script/gcEvent.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Scripts/fuzz_references.bin";
constexpr int kTextCapacity = 32;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz references", 4u << 20, 0);
    return s_pool;
}

void NoVisit(cBase*, cBase*, void*) {}

void CheckText(char const* pText)
{
    FuzzCheck(std::strlen(pText) < static_cast<size_t>(gcExpression::s_nTextCapacity), "a text runs past its buffer");
}

// A running frame whose object slots hold the two enumerations.
class Frame {
public:
    Frame(gcEnumeration* pNamed, gcEnumeration* pForward)
    {
        m_params.m_pInitiator = pNamed;
        m_params.m_pParticipants[1] = pForward;
        m_data.m_pIterator = pForward;
        m_data.m_pTempObjects[0] = pNamed;
        m_data.m_pTempObjects[4] = pForward;
        m_data.m_enumParams[0] = pNamed->Get(0);
        m_item.m_pParams = &m_params;
        m_item.m_pStackData = &m_data;
        m_item.m_pPrev = gcEvent::gcStack::s_pCurStackItem;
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

void ExerciseObject(gcDesiredObject const& reference, gcEnumeration* pNamed, gcEnumeration* pForward)
{
    FuzzCheck(reference.GetObject(false) == nullptr, "a reference resolves outside a running frame");
    Frame frame(pNamed, pForward);
    cBase const* pObject = reference.GetObject(true);
    FuzzCheck(pObject == nullptr || pObject->IsA(reference.GetDesiredType()), "a reference gives another class");
    char text[gcExpression::s_nTextCapacity] = "";
    reference.GetName(text);
    CheckText(text);
}

void ExerciseParams(gcDesiredEventParams const& params, gcEnumeration* pNamed, gcEnumeration* pForward)
{
    FuzzCheck(params.m_objects.GetSize() == gcDesiredEventParams::s_nObjects &&
                  params.m_keys.GetSize() == gcDesiredEventParams::s_nKeys,
              "the slots are not four and two");
    for (int i = 0; i < params.m_objects.GetSize(); ++i)
        FuzzCheck(params.m_objects[i] == nullptr || params.m_objects[i]->IsA(gcDesiredObject::Type()),
                  "an object slot holds no reference");
    Frame frame(pNamed, pForward);
    gcEventParams callee;
    gcEventStackData data;
    char16_t text[kTextCapacity + 1];
    text[kTextCapacity] = u'\x7FFF';
    params.Get(&callee, &data, text, kTextCapacity);
    FuzzCheck(text[kTextCapacity] == u'\x7FFF', "a text ran past its buffer");
    FuzzCheck(callee.m_pText == nullptr || callee.m_pText == text, "the text is not the caller's buffer");
    char rendered[gcExpression::s_nTextCapacity] = "";
    params.GetText(rendered, true);
    CheckText(rendered);
}

// Walks, copies and writes and reads back a member.
void CopyAndReadBack(cBase& member, bool bRead, cMemPool& pool)
{
    member.VisitReferences(0, nullptr, NoVisit, nullptr, 0);
    cBase* pCopy = member.Copy(&pool, nullptr);
    FuzzCheck(pCopy != nullptr && pCopy->GetType() == member.GetType(), "a copy is of another class");
    FuzzCheck(FuzzDisc::Written(*pCopy) == FuzzDisc::Written(member), "a copy writes other bytes");
    delete pCopy;
    if (!bRead)
        return;
    FuzzCheckReadsBackAsNew(member, &pool);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        gcEnumeration* pNamed = nullptr;
        gcEnumeration* pForward = nullptr;
        TestFactory* pFactory = FuzzNamedEnumerationFactory(&pool, &pNamed, &pForward);
        gcDesiredObject* pObject = nullptr;
        gcDesiredEventParams* pParams = nullptr;
        gcDesiredEnumeration* pEnumeration = nullptr;
        bool bObject = false, bParams = false, bEnumeration = false;
        cFile file;
        if (file.Open(kInputPath)) {
            {
                cReadBlock block(file, kFuzzMembersVersion, true);
                if (block.GetVersion() == kFuzzMembersVersion) {
                    bObject = block.ReadBaseAs(&pool, nullptr, pObject);
                    bParams = block.ReadBaseAs(&pool, nullptr, pParams);
                    bEnumeration = block.ReadBaseAs(&pool, nullptr, pEnumeration);
                } else {
                    block.Skip();
                }
            }
            file.Close(false);
        }
        if (pObject) {
            FuzzCheck(pObject->m_pRelationship.Get() == nullptr ||
                          pObject->m_pRelationship->IsA(gcObjectRelationship::Type()),
                      "an accessor slot holds no accessor");
            ExerciseObject(*pObject, pNamed, pForward);
            CopyAndReadBack(*pObject, bObject, pool);
        }
        if (pParams) {
            ExerciseParams(*pParams, pNamed, pForward);
            CopyAndReadBack(*pParams, bParams, pool);
        }
        if (pEnumeration) {
            ExerciseObject(*pEnumeration, pNamed, pForward);
            CopyAndReadBack(*pEnumeration, bEnumeration, pool);
        }
        delete pEnumeration;
        delete pParams;
        delete pObject;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
