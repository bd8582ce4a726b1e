/*
 * Queues animations and attacks on an entity's current controller or on one of its partial-body
 * controllers. An Evaluate finds the entity, its controller and then the animation configuration
 * or attack, taken from the controller template's sets or from a custom object. It then writes the
 * controller's queued configuration and attack state. Playing an animation clears the attack
 * state, while beginning an attack clears and refills it and queues the attack's own animation.
 * The play actions and a begun attack give the remaining time in seconds, negative for a looping
 * animation; chain operations give 1.0 or 0.0.
 */
#include "actions/gcDoEntityPlayAnimation.h"

#include "core/cObject.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerTemplate.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntityCustomAnimation.h"
#include "entity/gcEntityCustomAttack.h"
#include "models/eAnimation.h"
#include "script/gcEnumeration.h"

#include <algorithm>

C_TYPE_DEFINE(gcDoEntityPlayAnimation, gcAction, .m_nTypeId = 193, .m_nFlags = 128);
C_TYPE_DEFINE(gcDoEntityPlayPartialBodyAnimation, gcAction, .m_nTypeId = 268, .m_nFlags = 128);
C_TYPE_DEFINE(gcDoEntityAttack, gcAction, .m_nTypeId = 328, .m_nFlags = 128);
C_TYPE_DEFINE(gcDoEntityPartialBodyAttack, gcAction, .m_nTypeId = 329, .m_nFlags = 128);

namespace {

using Play = gcDoEntityPlayAnimation;
using PlayPartial = gcDoEntityPlayPartialBodyAnimation;
using Attack = gcDoEntityAttack;
using PartialAttack = gcDoEntityPartialBodyAttack;

// What a version 6 block holds after the offset is skipped.
void WriteNothing(Play const&, cWriteBlock&) {}
void SkipRest(Play&, cReadBlock& block) { block.Skip(); }

// The order of the entries is the order in the block, so moving one changes the format. The last
// entry applies to version 6 alone and must stay last, because it drops all that follows the
// offset. It has no member behind it, hence the null copy and visit functions.
constexpr gcActionField<Play> s_playFields[] = {
    gcField<&Play::m_entity>(), gcField<&Play::m_nSource>(), gcField<&Play::m_animation>(),
    gcField<&Play::m_custom>(), gcField<&Play::m_offset>(),  {6, 6, &WriteNothing, &SkipRest, nullptr, nullptr},
};
constexpr gcActionField<PlayPartial> s_partialFields[] = {
    gcField<&PlayPartial::m_entity>(),    gcField<&PlayPartial::m_controller>(), gcField<&PlayPartial::m_nSource>(),
    gcField<&PlayPartial::m_animation>(), gcField<&PlayPartial::m_custom>(),
};
// The two fields marked 4 are absent from a version 3 block, which can name an attack only by its
// key.
constexpr gcActionField<Attack> s_attackFields[] = {
    gcField<&Attack::m_entity>(),     gcField<&Attack::m_branch>(),   gcField<&Attack::m_attack>(),
    gcField<&Attack::m_nOperation>(), gcField<&Attack::m_nSource>(4), gcField<&Attack::m_custom>(4),
};
constexpr gcActionField<PartialAttack> s_partialAttackFields[] = {
    gcField<&PartialAttack::m_entity>(),     gcField<&PartialAttack::m_branch>(),
    gcField<&PartialAttack::m_attack>(),     gcField<&PartialAttack::m_nOperation>(),
    gcField<&PartialAttack::m_controller>(), gcField<&PartialAttack::m_nSource>(4),
    gcField<&PartialAttack::m_custom>(4),
};

constexpr float s_fOneTick = 1.0f / 600.0f;

// The element of the sets' member array M under key, in the first set
// keyed by key's enumeration; none for an invalid key, no such set, an
// index beyond the set or an empty slot.
template <auto M, class Set>
auto FindByKey(gcEnumerationKey const& key, cBaseArrayT<Set*> const& sets) -> decltype((sets[0]->*M)[0])
{
    // Tested before the loop because the key's enumeration and sub-handle are used there without
    // further checks.
    if (!gcEnumeration::IsValidKey(key))
        return nullptr;
    for (int i = 0; i < sets.GetSize(); ++i) {
        Set const* const pSet = sets[i];
        // Null entries in the set list are allowed and passed over.
        if (!pSet || pSet->m_enumeration.Get() != key.Get())
            continue;
        auto const& elements = pSet->*M;
        // The low 16 bits of the sub-handle are the element's index: 0x00030002 gives 2. The mask
        // keeps the index from being negative, so only the upper bound needs a test.
        int const nIndex = static_cast<int>(key.m_subHandle.m_nSubHandle & 0xFFFFu);
        // The first set with the key's enumeration decides. When its slot is empty or the index
        // too large, later sets with the same enumeration are not tried.
        return nIndex < elements.GetSize() ? elements[nIndex] : nullptr;
    }
    return nullptr;
}

// What an action names: with source 0 the element under the entry's key
// in the sets (Elements of each set), otherwise what the custom object
// owns (its member Own).
template <class R, auto Own, auto Elements, class Reference, class Set>
R* Choose(int32_t nSource, gcDesiredEnumerationEntry const& entry, Reference const& custom,
          cBaseArrayT<Set*> const* pSets)
{
    // A custom object needs no sets, so this case comes before the test of pSets and works for a
    // controller without a template.
    if (nSource != 0) {
        auto const* const pCustom = custom.Get(true);
        return pCustom ? (pCustom->*Own).Get() : nullptr;
    }
    if (!pSets)
        return nullptr;
    gcEnumerationKey key;
    entry.Get(&key);
    return FindByKey<Elements>(key, *pSets);
}
gcEntityAnimationConfig const* ChooseConfig(int32_t nSource, gcDesiredEnumerationEntry const& entry,
                                            gcDesiredCustomAnimation const& custom,
                                            cBaseArrayT<gcEntityAnimationConfigSet*> const* pSets)
{
    return Choose<gcEntityAnimationConfig const, &gcEntityCustomAnimation::m_pConfig,
                  &gcEntityAnimationConfigSet::m_configs>(nSource, entry, custom, pSets);
}
gcEntityAttack* ChooseAttack(int32_t nSource, gcDesiredEnumerationEntry const& entry,
                             gcDesiredCustomAttack const& custom, cBaseArrayT<gcEntityAttackSet*> const* pSets)
{
    return Choose<gcEntityAttack, &gcEntityCustomAttack::m_pAttack, &gcEntityAttackSet::m_attacks>(nSource, entry,
                                                                                                   custom, pSets);
}

// The configuration's animation when it is loaded.
eAnimation const* LoadedAnimation(gcEntityAnimationConfig const& config)
{
    // The flag has to be tested as well as the pointer, since an animation object can exist before
    // its data is loaded. Callers read the length and the looping flag only after this check.
    eAnimation const* const pAnimation = config.m_animation.Get();
    return pAnimation && !(pAnimation->GetFlags() & cObject::FLAG_NOT_LOADED) ? pAnimation : nullptr;
}

// The entity's partial-body controller under the entry's key.
gcPartialBodyController* PartialBody(gcEntity const& entity, gcDesiredEnumerationEntry const& entry)
{
    gcEnumerationKey key;
    entry.Get(&key);
    // The static_cast checks nothing at run time, so the type handed to the lookup must stay that
    // of the class cast to.
    return static_cast<gcPartialBodyController*>(
        entity.GetPartialController(key, nullptr, gcPartialBodyController::Type(), true));
}

// What the attack operations do on a controller's attack state and next
// configuration; pCounter, when given, grows for a started non-looping
// animation (partial-body controllers count their starts).
struct AttackTarget {
    // May be null: chain operations then change nothing and still give 1.0, and a begin is
    // refused.
    gcEntityAttackState* pState;
    // Written without a null test, so it must point at the controller's own member.
    gcEntityAnimationConfig const** ppNext;
    // Null for partial-body controllers, whose attacks set no start time.
    cTimeValue* pNextStart;
    // Null for the entity's current controller. Being 8 bits wide, the count goes from 255 back to
    // 0.
    uint8_t* pCounter;
};

// End chain and chain: 0.0 for a branch other than 0 and 1, else 1.0.
float ChainOperation(AttackTarget const& target, int32_t nOperation, int nBranch, gcEntityAttack* pAttack)
{
    // The branch indexes m_pChained and is a shift count below, so this test must come before
    // both.
    if (nBranch < 0 || nBranch > 1)
        return 0.0f;
    gcEntityAttackState* const pState = target.pState;
    if (nOperation == gcAttackEndChain) {
        if (pState) {
            pState->m_pChained[nBranch] = nullptr;
            // Records the cancellation as a bit, 1 for branch 0 and 2 for branch 1. While the bit
            // is set and an attack is current, a later chain on that branch is ignored.
            pState->m_nCancelledChains |= 1u << nBranch;
        }
        return 1.0f;
    }
    if (!pState)
        return 1.0f;
    // With no current attack there is nothing to chain to, so the attack becomes the pending one,
    // whatever the branch. Clear comes first so that it cannot wipe the new entry.
    if (!pState->m_pCurrent) {
        pState->Clear();
        pState->m_pPending = pAttack;
    } else if (!(pState->m_nCancelledChains & (1u << nBranch)))
        pState->m_pChained[nBranch] = pAttack;
    return 1.0f;
}

// Begin and force begin.
float BeginOperation(AttackTarget const& target, int32_t nOperation, gcEntityAttack& attack)
{
    gcEntityAttackState* const pState = target.pState;
    // A plain begin never interrupts a current attack; only a forced one does. A refusal leaves
    // the state and the queued animation as they were.
    if (!pState || (nOperation != gcAttackForceBegin && pState->m_pCurrent))
        return s_fOneTick;
    pState->Clear();
    pState->m_pPending = &attack;
    gcEntityAnimationConfig const& config = attack.m_animationConfig;
    eAnimation const* const pAnimation = LoadedAnimation(config);
    // The configuration is a member of the attack, so its address identifies it. If it is already
    // queued, neither the start time nor the counter is touched. It is queued even when its
    // animation is not loaded yet.
    if (*target.ppNext != &config) {
        *target.ppNext = &config;
        if (target.pNextStart)
            *target.pNextStart = 0;
        if (target.pCounter && pAnimation && !pAnimation->m_bLooping)
            ++*target.pCounter;
    }
    // An animation that is not loaded has no length to count down: one
    // tick, as for the animation actions.
    return pAnimation ? gcRemainingTime(config, 0) : s_fOneTick;
}

// The attack actions' text after the entity: the operation's form with
// pWhat ("Attack" or "PartialBodyAttack"), the attack's text and the
// branch's ("0" when empty); nothing for another code.
template <class A>
void AppendAttackText(char* pBuffer, A const& action, char const* pWhat)
{
    // Both buffers start as empty strings because the text functions append to what is there.
    char attack[s_nActionArgumentText] = "";
    if (action.m_nSource == 0)
        action.m_attack.GetText(attack, true);
    else
        action.m_custom.GetName(attack);
    char branch[s_nActionArgumentText] = "";
    gcAppendValueText(branch, action.m_branch);
    switch (action.m_nOperation) {
    case gcAttackBegin: gcExpression::AppendTextF(pBuffer, ".Begin%s( %s )", pWhat, attack); break;
    case gcAttackChain:
        gcExpression::AppendTextF(pBuffer, ".Chain%s( %s ) in branch [%s]", pWhat, attack, branch);
        break;
    case gcAttackEndChain: gcExpression::AppendTextF(pBuffer, ".End%sChain in branch [%s]", pWhat, branch); break;
    case gcAttackForceBegin: gcExpression::AppendTextF(pBuffer, ".ForceBegin%s( %s )", pWhat, attack); break;
    default: break;
    }
}

} // namespace

// Written as version 7; versions 5 to 7 can be read.
gcActionForm<Play> const gcDoEntityPlayAnimation::s_form{7, 5, 7, s_playFields};
gcActionForm<PlayPartial> const gcDoEntityPlayPartialBodyAnimation::s_form{4, 4, 4, s_partialFields};
gcActionForm<Attack> const gcDoEntityAttack::s_form{4, 3, 4, s_attackFields};
gcActionForm<PartialAttack> const gcDoEntityPartialBodyAttack::s_form{4, 3, 4, s_partialAttackFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Play>("gcDoEntityPlayAnimation"),
    gcActionClassOf<PlayPartial>("gcDoEntityPlayPartialBodyAnimation"),
    gcActionClassOf<Attack>("gcDoEntityAttack"),
    gcActionClassOf<PartialAttack>("gcDoEntityPartialBodyAttack"),
};
// Constructed during static initialisation, so no call is needed to register the classes. A new
// action in this group also needs its entry in s_classes.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// Subtracts the ease-out time and the start offset from the length, all in ticks, and converts to
// seconds. With a length of 1200, an ease-out of 120 and an offset of 180, 900 ticks remain, or
// 1.5 seconds at 600 ticks a second. A negative offset lengthens the result. A missing or looping
// animation gives -1.0.
float gcRemainingTime(gcEntityAnimationConfig const& config, int nOffset)
{
    eAnimation const* const pAnimation = config.m_animation.Get();
    if (!pAnimation || pAnimation->m_bLooping)
        return -1.0f;
    // An animation flagged to complete at its end counts its full length; the others count as
    // finished when their ease-out begins.
    int const nEaseOut = (config.m_nAnimationFlags & gcEntityAnimationConfig::ANIMATION_COMPLETE_AT_END)
        ? 0
        : static_cast<int>(eAnimation::easeOutTime);
    // An offset beyond the end gives 0, never a negative time, which would read as a looping
    // animation.
    int const nTicks = std::max(0, pAnimation->m_nLength - nEaseOut - nOffset);
    return static_cast<float>(nTicks) * cTimeValue::SECONDS_PER_TICK;
}

// ---------------------------------------------------------------------------
// Animations

gcDoEntityPlayAnimation::gcDoEntityPlayAnimation(cBase* pOwner)
    : gcActionT(pOwner), m_entity(this), m_animation(this), m_custom(this), m_offset(this)
{
}

// Gives 0.0 without a locally controlled entity, and one tick when the controller or a loaded
// animation is lacking. Nothing on the controller is changed before all of these are found.
float gcDoEntityPlayAnimation::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return 0.0f;
    gcEntityController* const pController = pEntity->GetCurrentController();
    if (!pController)
        return s_fOneTick;
    gcEntityControllerTemplate const* const pTemplate = pController->m_pControllerTemplate;
    // Without a template the set list is null, and only a custom animation can still be found.
    gcEntityAnimationConfig const* const pConfig =
        ChooseConfig(m_nSource, m_animation, m_custom, pTemplate ? &pTemplate->m_animationConfigSets : nullptr);
    eAnimation const* const pAnimation = pConfig ? LoadedAnimation(*pConfig) : nullptr;
    if (!pAnimation)
        return s_fOneTick;
    int nOffset = 0;
    // The offset is a fraction of the length, capped at 1: 0.25 of a 1200-tick animation is 0.5
    // seconds, or 300 ticks. A negative value gives the fixed -600 instead, which adds 600 ticks
    // to the remaining time. Without an offset expression it stays 0.
    if (m_offset.Get()) {
        float const fValue = m_offset.Evaluate();
        if (fValue >= 0.0f) {
            float const fSeconds = static_cast<float>(pAnimation->m_nLength) * cTimeValue::SECONDS_PER_TICK;
            nOffset = gcSecondsToTicks(fSeconds * std::min(fValue, 1.0f));
        } else
            nOffset = -600;
    }
    // Done even when the configuration is already queued, so playing an animation always drops the
    // controller's attack state.
    if (pController->m_pAttackState)
        pController->m_pAttackState->Clear();
    // Queuing the same configuration again does not restart it: the start time set earlier stays.
    if (pController->m_pQueuedAnimationConfig != pConfig) {
        pController->m_pQueuedAnimationConfig = pConfig;
        pController->m_queuedAnimationTime = nOffset;
    }
    return gcRemainingTime(*pConfig, nOffset);
}

void gcDoEntityPlayAnimation::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    if (m_nSource == 0) {
        AppendText(pBuffer, ".PlayAnimation( ");
        m_animation.GetText(pBuffer, true);
    } else {
        char name[s_nActionArgumentText] = "";
        m_custom.GetName(name);
        AppendTextF(pBuffer, ".PlayCustomAnimation( %s", name);
    }
    // The offset is shown only when an expression is set, matching the test in Evaluate.
    if (m_offset.Get()) {
        AppendText(pBuffer, ", offset[");
        gcAppendValueText(pBuffer, m_offset);
        AppendText(pBuffer, "]");
    }
    AppendText(pBuffer, " )");
}

gcDoEntityPlayPartialBodyAnimation::gcDoEntityPlayPartialBodyAnimation(cBase* pOwner)
    : gcActionT(pOwner), m_entity(this), m_controller(this), m_animation(this), m_custom(this)
{
}

float gcDoEntityPlayPartialBodyAnimation::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    gcPartialBodyController* const pController = PartialBody(*pEntity, m_controller);
    if (!pController)
        return s_fOneTick;
    gcPartialBodyControllerTemplate const* const pTemplate = pController->GetBodyTemplate();
    gcEntityAnimationConfig const* const pConfig =
        ChooseConfig(m_nSource, m_animation, m_custom, pTemplate ? &pTemplate->m_animationConfigSets : nullptr);
    eAnimation const* const pAnimation = pConfig ? LoadedAnimation(*pConfig) : nullptr;
    if (!pAnimation)
        return s_fOneTick;
    if (pController->m_pAttackState)
        pController->m_pAttackState->Clear();
    // The counter grows only when a different, non-looping configuration is queued, so repeating
    // the action while it is still queued does not count as another start.
    if (pController->m_pQueuedAnimationConfig != pConfig) {
        pController->m_pQueuedAnimationConfig = pConfig;
        if (!pAnimation->m_bLooping)
            ++pController->m_nAnimationCounter;
    }
    return gcRemainingTime(*pConfig, 0);
}

void gcDoEntityPlayPartialBodyAnimation::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    char controller[s_nActionArgumentText] = "";
    m_controller.GetText(controller, true);
    char animation[s_nActionArgumentText] = "";
    if (m_nSource == 0)
        m_animation.GetText(animation, true);
    else
        m_custom.GetName(animation);
    // Both formats take the same two strings in the same order, so one argument list serves
    // either.
    AppendTextF(pBuffer,
                m_nSource == 0 ? ".PlayPartialBodyAnimation( %s, %s )" : ".PlayPartialBodyCustomAnimation( %s, %s )",
                controller, animation);
}

// ---------------------------------------------------------------------------
// Attacks

float gcDoEntityAttack::Evaluate() const
{
    // The branch is evaluated before the entity is looked up, so its expression runs even when the
    // action then does nothing.
    int const nBranch = gcValueToInt(m_branch);
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return 0.0f;
    gcEntityController* const pController = pEntity->GetCurrentController();
    if (!pController)
        return 0.0f;
    // The target points into the controller and is used only within this call. The null counter
    // marks a controller that does not count its starts.
    AttackTarget const target{pController->m_pAttackState, &pController->m_pQueuedAnimationConfig,
                              &pController->m_queuedAnimationTime, nullptr};
    // Ending a chain needs no attack, so it is handled before the lookup, whose failure would give
    // 0.0.
    if (m_nOperation == gcAttackEndChain)
        return ChainOperation(target, m_nOperation, nBranch, nullptr);
    gcEntityControllerTemplate const* const pTemplate = pController->m_pControllerTemplate;
    gcEntityAttack* const pAttack =
        ChooseAttack(m_nSource, m_attack, m_custom, pTemplate ? &pTemplate->m_attackSets : nullptr);
    if (!pAttack)
        return 0.0f;
    if (m_nOperation == gcAttackChain)
        return ChainOperation(target, m_nOperation, nBranch, pAttack);
    // Any code other than chain and end chain arrives here, and all but force begin act as a plain
    // begin.
    return BeginOperation(target, m_nOperation, *pAttack);
}

void gcDoEntityAttack::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendAttackText(pBuffer, *this, "Attack");
}

float gcDoEntityPartialBodyAttack::Evaluate() const
{
    int const nBranch = gcValueToInt(m_branch);
    // The cast turns a negative branch into a large number, so one comparison rejects both sides:
    // -1 becomes 4294967295. The test covers every operation here, including the begins, which
    // make no other use of the branch.
    if (static_cast<unsigned int>(nBranch) > 1u)
        return 0.0f;
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return 0.0f;
    gcPartialBodyController* const pController = PartialBody(*pEntity, m_controller);
    if (!pController)
        return 0.0f;
    // The null start time means that a begun attack sets only the queued configuration and the
    // counter.
    AttackTarget const target{pController->m_pAttackState, &pController->m_pQueuedAnimationConfig, nullptr,
                              &pController->m_nAnimationCounter};
    if (m_nOperation == gcAttackEndChain)
        return ChainOperation(target, m_nOperation, nBranch, nullptr);
    gcPartialBodyControllerTemplate const* const pTemplate = pController->GetBodyTemplate();
    gcEntityAttack* const pAttack =
        ChooseAttack(m_nSource, m_attack, m_custom, pTemplate ? &pTemplate->m_attackSets : nullptr);
    if (!pAttack)
        return 0.0f;
    // Chain operations return before the activation below, so they never activate the controller
    // themselves.
    if (m_nOperation == gcAttackChain)
        return ChainOperation(target, m_nOperation, nBranch, pAttack);
    // Begun or refused, the controller is active from here on.
    pController->Activate(true);
    return BeginOperation(target, m_nOperation, *pAttack);
}

void gcDoEntityPartialBodyAttack::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendAttackText(pBuffer, *this, "PartialBodyAttack");
}
