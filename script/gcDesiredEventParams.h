#pragma once
// The arguments a statement passes to the script body it starts or the
// message it sends: up to four object references (initiator, participants
// 1 to 3), two enumeration-entry references (the stack data's two key slots)
// and an optional text. The caller resolves them with Get before it pushes
// the new frame, so they resolve in the caller's frame.
//
// Block, version 3: the object array (s32 count, a polymorphic member per
// slot), the key array in the same form, the text as a polymorphic member.
// Versions 1 and 2 hold a single key record in place of the key array, and
// version 1 no text. After every read the arrays hold exactly 4 and 2 slots
// whatever the file's counts; slots hold only object references and
// entry references.
#include "core/cBase.h"
#include "core/cBaseArray.h"
#include "core/cBasePtr.h"
#include "core/cTypeRegistration.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredObject.h"
#include "script/gcLValue.h"

struct gcEventParams;
struct gcEventStackData;

class gcDesiredEventParams : public cBase {
    // Type id 339, parent cBase, created by New.
    C_TYPE(gcDesiredEventParams)

public:
    static constexpr int s_nObjects = 4;
    static constexpr int s_nKeys = 2;

    // Four empty object slots, two empty key slots, no text.
    explicit gcDesiredEventParams(cBase* pOwner);

    void Write(cFile& file) const override;
    // Versions 1 to 3; another skips the block: false. False too when a slot
    // held a member of another class (left empty) or a member failed.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Deep copies of both arrays and of the text, made in the pool that owns
    // this reference; a source of another class changes nothing.
    void AssignCopy(cBase const* pSource) override;
    // The reference, then every object reference, key and the text.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Fills what the slots name, nothing else: parameter i (0 the
    // initiator, 1 to 3 the participants) becomes object slot i's
    // GetObject(false); stack key i becomes key slot i's key ({0, 0} for kind
    // 0); with a text and a buffer of nCapacity characters, the text goes
    // into pText and becomes the parameters' text. An empty slot, or the text
    // without a buffer, leaves the caller's value.
    void Get(gcEventParams* pParams, gcEventStackData* pStackData, char16_t* pText, int nCapacity) const;
    // Appends ", " between arguments: "???=" and the reference's text per
    // object, each key's "Enum=" text, "String=" and the text's name. True
    // when something was written or bSeparator was set.
    bool GetText(char* pBuffer, bool bSeparator) const;

    cBaseArrayT<gcDesiredObject*> m_objects;
    cBaseArrayT<gcDesiredEnumerationEntry*> m_keys;
    cBasePtrT<gcStringValue> m_pText;
};
