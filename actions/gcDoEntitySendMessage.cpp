/*
 * Hands a message with its arguments to an entity's state machines, or to the state machine of its
 * partial controllers under a given key. Both actions build a local set of arguments, let their
 * parameter block override it, resolve the message key and only then deliver. The first action can
 * send at once, post, or post and also forward to the peers of a network game; the second sends
 * directly, and only on the console controlling the entity. The field tables describe the stored
 * blocks, including the older byte that stood for the delivery.
 */
#include "actions/gcDoEntitySendMessage.h"

#include "entity/controllers/gcPartialEntityController.h"
#include "net/messages/gcMsgEntitySendMessage.h"
#include "net/gcNetGame.h"
#include "script/gcDoFunction.h"
#include "script/gcEvent.h"

C_TYPE_DEFINE(gcDoEntitySendMessage, gcAction, .m_nTypeId = 192, .m_nFlags = 128);
C_TYPE_DEFINE(gcDoEntitySendPartialControllerMessage, gcAction, .m_nTypeId = 267, .m_nFlags = 128);

namespace {

using Send = gcDoEntitySendMessage;
using Partial = gcDoEntitySendPartialControllerMessage;

// Version 6's byte in place of the delivery: set for the forwarding post.
void WriteForwardByte(Send const& action, cWriteBlock& block)
{
    // The byte tells only the forwarding post from the rest: a plain post is written as 0 and
    // would read back as a direct send.
    block.Write(static_cast<unsigned char>(action.m_nDelivery == Send::DeliveryPostNet ? 1 : 0));
}
void ReadForwardByte(Send& action, cReadBlock& block)
{
    unsigned char nByte = 0;
    block.Read(nByte);
    action.m_nDelivery = nByte != 0 ? Send::DeliveryPostNet : Send::DeliverySend;
}

// The rows follow the order of the values in the block. The ranges of the last two do not overlap:
// up to version 6 the byte supplies the delivery, from 7 on the stored number does.
constexpr gcActionField<Send> s_sendFields[] = {
    gcField<&Send::m_entity>(),        gcField<&Send::m_message>(),
    gcField<&Send::m_arguments>(),     gcField<&Send::m_pParams>(),
    gcField<&Send::m_nStateMachine>(), gcActionField<Send>{0, 6, &WriteForwardByte, &ReadForwardByte, nullptr, nullptr},
    gcField<&Send::m_nDelivery>(7),
};

constexpr gcActionField<Partial> s_partialFields[] = {
    gcField<&Partial::m_entity>(),    gcField<&Partial::m_controllerKey>(), gcField<&Partial::m_message>(),
    gcField<&Partial::m_arguments>(), gcField<&Partial::m_pParams>(),
};

// Indexed by m_nStateMachine, the same number Evaluate casts to the entity's enumeration, so the
// order here has to match it. GetText checks against the count of four, which must change along
// with this table.
char const* const s_machineTexts[] = {"LowLevel", "HighLevel", "LowHighLevel", "HighLowLevel"};

// Whether a message for pEntity goes to the peers: only in a running
// network game; in buffered mode unless the entity is local everywhere,
// otherwise when it is simulated everywhere or controlled elsewhere.
bool Forwards(gcEntity const& entity)
{
    uint32_t const nNetFlags = gcNetGame::s_nFlags;
    if ((nNetFlags & gcNetGame::s_nRunning) == 0)
        return false;
    if (nNetFlags & gcNetGame::s_nStartState)
        return (entity.m_nFlags & gcEntity::FLAG_NET_LOCAL) == 0;
    // An entity controlled here and not simulated everywhere gives false: the local post already
    // reaches the console that matters.
    return (entity.m_nFlags & gcEntity::FLAG_NET_SIMULATED) != 0 || !entity.IsLocallyControlled();
}

// The text of a parameter block when set, then ", " before a first child,
// else " ".
void AppendTail(char* pBuffer, gcDesiredEventParams const* pBlock, gcExpression const* pFirstChild)
{
    if (pBlock)
        pBlock->GetText(pBuffer, true);
    // The child only decides the separator; its own text is not added here, and the parenthesis
    // opened by GetText stays open.
    gcExpression::AppendText(pBuffer, pFirstChild ? ", " : " ");
}

} // namespace

gcActionForm<Send> const gcDoEntitySendMessage::s_form{7, 6, 7, s_sendFields};
gcActionForm<Partial> const gcDoEntitySendPartialControllerMessage::s_form{3, 3, 3, s_partialFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Send>("gcDoEntitySendMessage"),
    gcActionClassOf<Partial>("gcDoEntitySendPartialControllerMessage"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Send

gcDoEntitySendMessage::gcDoEntitySendMessage(cBase* pOwner)
    : gcArgumentActionT(pOwner), m_entity(this), m_message(this), m_arguments(this), m_pParams(this)
{
}

float gcDoEntitySendMessage::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    gcReceiverArguments arguments(m_arguments);
    // The receiver sees the sender as its first participant.
    arguments.m_params.m_pParticipants[0] = arguments.m_params.m_pInitiator;
    // Runs after the first participant is set, so whatever the parameter block overrides has the
    // last word.
    arguments.Override(m_pParams.Get());
    // These are references into the local arguments, so they show the overridden values without a
    // second copy.
    gcEventStackData const& data = arguments.m_data;
    gcEventParams const& params = arguments.m_params;
    gcEnumerationKey key;
    m_message.Get(&key);
    auto const nMachine = static_cast<gcEntity::gcDesiredStateMachine>(m_nStateMachine);

    // Forwarding comes in addition to the local post below and does not replace it. When Forwards
    // says no, as outside a network game, this delivery behaves just like a plain post.
    if (m_nDelivery == DeliveryPostNet && Forwards(*pEntity)) {
        gcMsgEntitySendMessage message;
        message.m_entity = cHandleT<gcEntity>(pEntity);
        message.m_nSelector = static_cast<uint32_t>(nMachine);
        message.m_messageKey = key;
        message.m_stackData = data;
        message.m_params = params;
        pEntity->Deliver(message, 0);
    }
    // Send and Post act only where the entity is controlled, so the message
    // takes effect there.
    if (m_nDelivery == DeliveryPost || m_nDelivery == DeliveryPostNet) {
        // A post has no result to hand back, so the action gives 0.0, the same as for a missing
        // entity.
        pEntity->Post(true, nMachine, key, params, data);
        return 0.0f;
    }
    // Reached for any delivery number that is not one of the two posts; here the result comes from
    // the entity's Send.
    return pEntity->Send(true, nMachine, key, params, data);
}

void gcDoEntitySendMessage::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    bool const bPost = m_nDelivery == DeliveryPost || m_nDelivery == DeliveryPostNet;
    // A number outside 0 to 3 is shown as question marks and does not index the table. Machine 1
    // with the forwarding post reads ".PostHighLevelNetMessage( ".
    char const* const pMachine = m_nStateMachine >= 0 && m_nStateMachine < 4 ? s_machineTexts[m_nStateMachine] : "???";
    AppendTextF(pBuffer, ".%s%s%sMessage( ", bPost ? "Post" : "Send", pMachine,
                m_nDelivery == DeliveryPostNet ? "Net" : "");
    m_message.GetText(pBuffer, false);
    AppendTail(pBuffer, m_pParams.Get(), GetChild(0));
}

// ---------------------------------------------------------------------------
// Partial controllers

gcDoEntitySendPartialControllerMessage::gcDoEntitySendPartialControllerMessage(cBase* pOwner)
    : gcArgumentActionT(pOwner), m_entity(this), m_controllerKey(this), m_message(this), m_arguments(this),
      m_pParams(this)
{
}

float gcDoEntitySendPartialControllerMessage::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return 0.0f;
    gcReceiverArguments arguments(m_arguments);
    arguments.Override(m_pParams.Get());
    gcEventStackData const& data = arguments.m_data;
    // Not const, unlike the stack data, because the loop writes a new initiator into it for each
    // controller it sends to.
    gcEventParams& params = arguments.m_params;
    gcEnumerationKey controllerKey;
    m_controllerKey.Get(&controllerKey);
    gcEnumerationKey key;
    m_message.Get(&key);

    // Stays 1.0 when no controller matches the key. Otherwise the last one decides: results of
    // 1.0, 0.0 and 0.5 give 0.5, and a last controller that is passed over gives 0.0.
    float fResult = 1.0f;
    // The previous controller is passed back in to find the next one, so it must still be there
    // after its script has run.
    for (gcPartialEntityController* pController = pEntity->GetPartialController(controllerKey, nullptr, nullptr, false);
         pController; pController = pEntity->GetPartialController(controllerKey, pController, nullptr, false)) {
        // Each controller starts from the same arguments: what one's script
        // writes into its frame does not reach the next.
        gcEventStackData const copy = data;
        gcEntity* const pOwner = pController->GetEntity();
        if (pOwner && pOwner->IsLocallyControlled()) {
            // Set before the send, so the script sees its own controller's entity as the
            // initiator. The parameters are one object for the whole loop; only the stack data is
            // copied afresh.
            params.m_pInitiator = pOwner;
            fResult = pController->m_stateInfo.Send(key, params, copy);
        } else
            fResult = 0.0f;
    }
    return fResult;
}

void gcDoEntitySendPartialControllerMessage::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ".SendPartialControllerMessage( ");
    m_controllerKey.GetText(pBuffer, true);
    AppendText(pBuffer, ", ");
    m_message.GetText(pBuffer, false);
    AppendTail(pBuffer, m_pParams.Get(), GetChild(0));
}
