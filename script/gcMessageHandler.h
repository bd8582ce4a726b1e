#pragma once
// The reaction of an object that is not a state machine (an entity, a
// dialog, a widget) to one message: run actions of its own, call a script
// function, or only mark the message handled. Owners keep an array of them
// and search it themselves; Process reacts to a message whose key the
// caller has matched.
//
// Kinds: 0 run the handler's actions, 1 run the function, 2 only mark the
// message handled.
//
// Block, version 2 (the only one read): the key (reference record, entry
// word u32; an indexed enumeration's word is read with tag 1, keeping the
// top bit), the kind u32, the function's reference record, the actions as a
// polymorphic member (none when there are none or the list is empty).
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "script/gcConstant.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"

#include <cstdint>

class gcMessageHandler : public cBase {
    // Type id 278, parent cBase, created by New.
    C_TYPE(gcMessageHandler)

public:
    enum gcKind : uint32_t {
        KIND_ACTIONS = 0,
        KIND_FUNCTION = 1,
        KIND_HANDLED = 2,
    };

    // Empty key, kind 0, no function, no actions.
    explicit gcMessageHandler(cBase* pOwner) : cBase(pOwner), m_pActions(this) {}

    void Write(cFile& file) const override;
    // Exactly version 2; otherwise skips the block: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The text of the message key.
    void GetName(char* pBuffer) const override;
    // The key's enumeration, the function and the actions.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The key, the kind, the function and a copy of the actions.
    void AssignCopy(cBase const* pSource) override;

    // Reacts to the message: with events off false, touching nothing; kinds
    // 0 and 1 run their event on a copy of stackData, write its value to
    // *pfResult and answer the parameters' handled flag (which they do not
    // set themselves); kind 2 sets the flag and answers true; a function
    // that does not resolve, or another kind, writes 0.0 and answers false.
    bool Process(gcEventParams& params, gcEventStackData const& stackData, float* pfResult) const;

    gcEnumerationKey m_key;
    uint32_t m_nKind = KIND_ACTIONS;
    cHandleT<gcFunction> m_function;
    cBasePtrT<gcEvent> m_pActions;
};
