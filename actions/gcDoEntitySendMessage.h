#pragma once
// The message actions: gcDoEntitySendMessage delivers a message key to an
// entity's handlers and the machines of its current controller, at once
// (send: the receiver's result) or through the entity queue (post: 0.0),
// and in its third delivery also forwards it to the network peers;
// gcDoEntitySendPartialControllerMessage delivers one at once to the
// machine of each partial controller with a given key.
//
// Both pass four numbers from their children (evaluated once, before
// anything is delivered), the running event's parameters and an optional
// parameter block that overrides them. Both register type flag 128 (the
// result is the receiver's) and display as a call with their children.
//
// Blocks: the send action version 7 (read: 6 and 7; version 6 stores a
// "forward" byte where 7 stores the delivery: non-zero reads as delivery
// 2); the partial-controller action version 3 (read: exactly 3).
#include "actions/gcActionPattern.h"
#include "entity/gcEntity.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredEventParams.h"

#include <cstdint>

class gcDoEntitySendMessage : public gcArgumentActionT<gcDoEntitySendMessage> {
    // Type id 192, parent gcAction, flags 128, created by New.
    C_TYPE(gcDoEntitySendMessage)

public:
    // Values of m_nDelivery; any other sends.
    enum : int32_t { DeliverySend = 0, DeliveryPost = 1, DeliveryPostNet = 2 };

    explicit gcDoEntitySendMessage(cBase* pOwner);

    // The receiver's result when sent at once; 0.0 when posted or without
    // an entity.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySendMessage> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_message;
    gcActionArguments m_arguments;
    cBasePtrT<gcDesiredEventParams> m_pParams;
    int32_t m_nStateMachine = gcEntity::DesiredStateMachineFirst;
    int32_t m_nDelivery = DeliverySend;
};

class gcDoEntitySendPartialControllerMessage : public gcArgumentActionT<gcDoEntitySendPartialControllerMessage> {
    // Type id 267, parent gcAction, flags 128, created by New.
    C_TYPE(gcDoEntitySendPartialControllerMessage)

public:
    explicit gcDoEntitySendPartialControllerMessage(cBase* pOwner);

    // 0.0 without an entity controlled here; 1.0 when no partial
    // controller has the key; else the last controller's result (0.0 for
    // one whose entity is not controlled here).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoEntitySendPartialControllerMessage> const s_form;

    gcDesiredEntity m_entity;
    // An entry-less key addresses every controller whose key lies in its
    // enumeration.
    gcDesiredEnumerationEntry m_controllerKey;
    gcDesiredEnumerationEntry m_message;
    gcActionArguments m_arguments;
    cBasePtrT<gcDesiredEventParams> m_pParams;
};
