/*
 * Answers script questions about a single entity as a float: 1.0 or 0.0 for the yes-or-no tests, a
 * controller index for the last class. Evaluate resolves the entity reference anew on each call,
 * falls back to a fixed number when nothing is found, and otherwise follows the entity to its
 * flags, model, controllers or template. GetText appends the same question as readable text to the
 * caller's buffer, entity first. The static tables describe the classes to the rest of the
 * program: field lists feed the forms, and a registrar takes the class names.
 */
#include "values/gcValEntityIsValid.h"

#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerTemplate.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntityTemplate.h"
#include "models/eDynamicModel.h"
#include "script/gcNamedSet.h"
#include "world/eWorld.h"

C_TYPE_DEFINE(gcValEntityIsValid, gcValue, .m_nTypeId = 228);
C_TYPE_DEFINE(gcValEntityIsActive, gcValue, .m_nTypeId = 344);
C_TYPE_DEFINE(gcValEntityIsLocallyControlled, gcValue, .m_nTypeId = 415);
C_TYPE_DEFINE(gcValEntityIsInFluid, gcValue, .m_nTypeId = 590);
C_TYPE_DEFINE(gcValEntityIsAttacking, gcValue, .m_nTypeId = 439);
C_TYPE_DEFINE(gcValHasPartialController, gcValue, .m_nTypeId = 456);
C_TYPE_DEFINE(gcValEntityHasAnimation, gcValue, .m_nTypeId = 273);
C_TYPE_DEFINE(gcValEntityHasTimeSince, gcValue, .m_nTypeId = 274);
C_TYPE_DEFINE(gcValEntityHasVariables, gcValue, .m_nTypeId = 211);
C_TYPE_DEFINE(gcValEntityHasConstants, gcValue, .m_nTypeId = 213);
C_TYPE_DEFINE(gcValEntityPrimaryController, gcValue, .m_nTypeId = 457);

namespace {

using IsValid = gcValEntityIsValid;
using IsActive = gcValEntityIsActive;
using IsLocal = gcValEntityIsLocallyControlled;
using IsInFluid = gcValEntityIsInFluid;
using IsAttacking = gcValEntityIsAttacking;
using HasPartial = gcValHasPartialController;
using HasAnimation = gcValEntityHasAnimation;
using HasTimeSince = gcValEntityHasTimeSince;
using HasVariables = gcValEntityHasVariables;
using HasConstants = gcValEntityHasConstants;
using Primary = gcValEntityPrimaryController;

// The template reference comes before the flag in the file.
constexpr gcActionField<IsValid> s_isValidFields[] = {gcField<&IsValid::m_entity>(), gcField<&IsValid::m_template>(),
                                                      gcField<&IsValid::m_bCheckTemplate>()};
// As with the table above, the order of entries is the order of the stored fields, whatever the
// order of the members in the class. Swapping two entries would read existing data into the wrong
// members.
constexpr gcActionField<IsActive> s_isActiveFields[] = {gcField<&IsActive::m_entity>()};
constexpr gcActionField<IsLocal> s_isLocalFields[] = {gcField<&IsLocal::m_entity>()};
constexpr gcActionField<IsInFluid> s_isInFluidFields[] = {gcField<&IsInFluid::m_entity>(),
                                                          gcField<&IsInFluid::m_node>()};
constexpr gcActionField<IsAttacking> s_isAttackingFields[] = {
    gcField<&IsAttacking::m_entity>(), gcField<&IsAttacking::m_controller>(), gcField<&IsAttacking::m_nAttackFlags>()};
constexpr gcActionField<HasPartial> s_hasPartialFields[] = {
    gcField<&HasPartial::m_entity>(), gcField<&HasPartial::m_controller>(), gcField<&HasPartial::m_bActiveOnly>()};
constexpr gcActionField<HasAnimation> s_hasAnimationFields[] = {gcField<&HasAnimation::m_entity>(),
                                                                gcField<&HasAnimation::m_animation>()};
constexpr gcActionField<HasTimeSince> s_hasTimeSinceFields[] = {gcField<&HasTimeSince::m_entity>(),
                                                                gcField<&HasTimeSince::m_timer>()};
constexpr gcActionField<HasVariables> s_hasVariablesFields[] = {gcField<&HasVariables::m_entity>(),
                                                                gcField<&HasVariables::m_enumeration>()};
constexpr gcActionField<HasConstants> s_hasConstantsFields[] = {gcField<&HasConstants::m_entity>(),
                                                                gcField<&HasConstants::m_enumeration>()};
constexpr gcActionField<Primary> s_primaryFields[] = {gcField<&Primary::m_entity>(), gcField<&Primary::m_nSelector>()};

// Taking a bool collapses whatever is passed first: a mask result of 0x40 becomes true and then
// 1.0, not 64.0.
float Flag(bool b) { return b ? 1.0f : 0.0f; }

// Whether one of the sets is bound to the enumeration.
bool HasSetOf(cBaseArrayT<gcFloatSet*> const& sets, cHandle const& enumeration)
{
    // Null entries are passed over, and an empty array gives false. Handles are compared, so no
    // enumeration is looked up here.
    for (int i = 0; i < sets.GetSize(); ++i)
        if (sets[i] && cHandle(sets[i]->m_enumeration) == enumeration)
            return true;
    return false;
}

gcEntityTemplate const* TemplateOf(gcEntity const& entity) { return entity.GetTemplate().Get(); }

} // namespace

// The three numbers are equal within each form and match the version the header lists for the
// class, here 2. The stored layout follows the field table, so a changed table no longer fits data
// of the same version.
gcActionForm<IsValid> const IsValid::s_form{2, 2, 2, s_isValidFields};
gcActionForm<IsActive> const IsActive::s_form{1, 1, 1, s_isActiveFields};
gcActionForm<IsLocal> const IsLocal::s_form{1, 1, 1, s_isLocalFields};
gcActionForm<IsInFluid> const IsInFluid::s_form{1, 1, 1, s_isInFluidFields};
gcActionForm<IsAttacking> const IsAttacking::s_form{1, 1, 1, s_isAttackingFields};
gcActionForm<HasPartial> const HasPartial::s_form{2, 2, 2, s_hasPartialFields};
gcActionForm<HasAnimation> const HasAnimation::s_form{2, 2, 2, s_hasAnimationFields};
gcActionForm<HasTimeSince> const HasTimeSince::s_form{2, 2, 2, s_hasTimeSinceFields};
gcActionForm<HasVariables> const HasVariables::s_form{1, 1, 1, s_hasVariablesFields};
gcActionForm<HasConstants> const HasConstants::s_form{1, 1, 1, s_hasConstantsFields};
gcActionForm<Primary> const Primary::s_form{1, 1, 1, s_primaryFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<IsValid>("gcValEntityIsValid"),
    gcValueClassOf<IsActive>("gcValEntityIsActive"),
    gcValueClassOf<IsLocal>("gcValEntityIsLocallyControlled"),
    gcValueClassOf<IsInFluid>("gcValEntityIsInFluid"),
    gcValueClassOf<IsAttacking>("gcValEntityIsAttacking"),
    gcValueClassOf<HasPartial>("gcValHasPartialController"),
    gcValueClassOf<HasAnimation>("gcValEntityHasAnimation"),
    gcValueClassOf<HasTimeSince>("gcValEntityHasTimeSince"),
    gcValueClassOf<HasVariables>("gcValEntityHasVariables"),
    gcValueClassOf<HasConstants>("gcValEntityHasConstants"),
    gcValueClassOf<Primary>("gcValEntityPrimaryController"),
};
// The constructor runs during static initialization, which follows the order of definition within
// a translation unit, so the table has to stand above it.
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcEnumerationKey gcResolveKey(gcDesiredEnumerationEntry const& entry)
{
    // Get writes into a default-constructed key. Whatever it leaves alone keeps its default, and
    // callers get no separate sign that the reference found nothing.
    gcEnumerationKey key;
    entry.Get(&key);
    return key;
}

float gcValEntityIsValid::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    // Without the flag the template reference is not resolved, and finding the entity is enough.
    if (!m_bCheckTemplate)
        return 1.0f;
    return Flag(m_template.Get(true) == TemplateOf(*pEntity));
}

void gcValEntityIsValid::GetText(char* pBuffer) const
{
    // Each part continues the text left by the one before. For an entity text X and a template
    // text T the result is "X.IsValidEntity( T )", or "X.IsValidEntity( )" without the flag.
    m_entity.GetText(pBuffer);
    AppendText(pBuffer, ".IsValidEntity( ");
    if (m_bCheckTemplate) {
        m_template.GetText(pBuffer);
        AppendText(pBuffer, " ");
    }
    AppendText(pBuffer, ")");
}

float gcValEntityIsActive::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    return pEntity ? Flag(pEntity->m_nFlags & gcEntity::FLAG_ACTIVATE_REQUESTED) : 0.0f;
}

void gcValEntityIsActive::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendText(pBuffer, ".IsActive( )");
}

float gcValEntityIsLocallyControlled::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    return pEntity ? Flag(pEntity->IsLocallyControlled()) : 0.0f;
}

void gcValEntityIsLocallyControlled::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendText(pBuffer, ".IsLocallyControlled( )");
}

float gcValEntityIsInFluid::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    eDynamicModel const& model = pEntity->GetModel();
    mVec3 point;
    if (m_node.IsEmpty()) {
        // GetLocalToWorld refreshes a frame that is out of date.
        point = model.GetLocalToWorld().position;
    } else {
        int const nNode = model.GetSubObjectIndex(m_node, 0);
        // Only a negative index means the node is missing; 0 is accepted. There is no fallback to
        // the origin, so a mistyped name cannot answer for the wrong point.
        if (nNode < 0)
            return 0.0f;
        mOCS node;
        model.GetSubObjectToWorld(nNode, &node);
        point = node.position;
    }
    // A frame still out of date is refreshed, so that the room asked first
    // is the one the model stands in now.
    (void)model.GetLocalToWorld();
    // World and room are read after the refresh above; reading the room earlier could pair the new
    // point with a room the model has left. A model without a world gives 0.0.
    eWorld const* const pWorld = model.m_pWorld;
    return pWorld ? Flag(pWorld->IsPointInFluidVolume(model.m_pRoom, point)) : 0.0f;
}

void gcValEntityIsInFluid::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendTextF(pBuffer, ".IsInFluid( %s )", m_node.Get());
}

float gcValEntityIsAttacking::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    gcEntityAttackState const* pState = nullptr;
    // The default flags of 1 leave bit 0x2 clear, so the primary controller is asked and
    // m_controller is not even resolved. Flags of 2 or 3 set the bit and take the partial-body
    // path.
    if (m_nAttackFlags & s_nPartialBody) {
        // The cast relies on the type argument, which asks for a gcPartialBodyController.
        // Loosening that filter would mean giving up the cast as well.
        auto const* const pPartial = static_cast<gcPartialBodyController const*>(
            pEntity->GetPartialController(gcResolveKey(m_controller), nullptr, gcPartialBodyController::Type(), true));
        pState = pPartial ? pPartial->m_pAttackState : nullptr;
    } else if (gcEntityController const* const pController = pEntity->GetCurrentController()) {
        pState = pController->m_pAttackState;
    }
    // An attack state can exist with no attack under way, so its m_pCurrent has to be set too.
    // Without a controller pState is still null and gives 0.0.
    return Flag(pState && pState->m_pCurrent);
}

void gcValEntityIsAttacking::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendText(pBuffer, (m_nAttackFlags & s_nPartialBody) ? ".IsPartialBodyAttackActive( )" : ".IsAttackActive( )");
}

float gcValHasPartialController::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    gcPartialEntityController const* const pController =
        pEntity->GetPartialController(gcResolveKey(m_controller), nullptr, nullptr, false);
    // IsActive is asked only when m_bActiveOnly is set. An inactive controller therefore gives 1.0
    // without the flag and 0.0 with it.
    return Flag(pController && (!m_bActiveOnly || pController->IsActive()));
}

void gcValHasPartialController::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendText(pBuffer, m_bActiveOnly ? ".HasActivePartialController[" : ".HasPartialController[");
    m_controller.GetText(pBuffer, false);
    AppendText(pBuffer, "]");
}

float gcValEntityHasAnimation::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    // Entity, controller and template are followed one by one with null carried along, so a single
    // check below covers a break anywhere in the chain.
    gcEntityController const* const pController = pEntity ? pEntity->GetCurrentController() : nullptr;
    gcEntityControllerTemplate const* const pTemplate = pController ? pController->m_pControllerTemplate : nullptr;
    if (!pTemplate)
        return 0.0f;
    auto const& sets = pTemplate->m_animationConfigSets;
    gcEnumerationKey const key = gcResolveKey(m_animation);
    // Null sets are given an empty handle instead of being left out, so that m_nSet remains an
    // index into the unfiltered array. The same call also works out the entry's index from the
    // key.
    gcSetSlot const slot = gcFindSetSlot(
        sets.GetSize(), [&](int i) { return sets[i] ? sets[i]->m_enumeration : cHandleT<gcEnumeration>(); }, key);
    if (slot.m_nSet < 0)
        return 0.0f;
    // A sub-handle of 0 is a key without an entry: finding the set is the whole answer, and the
    // checks on m_nEntry are skipped.
    if (key.m_subHandle.m_nSubHandle == 0)
        return 1.0f;
    // The entry's index comes from the enumeration; the set may hold fewer
    // slots than the enumeration has entries.
    gcEntityAnimationConfigSet const* const pSet = sets[slot.m_nSet];
    // With 4 configurations in the set, index 5 gives 0.0, as do -1 for an entry that was not
    // found and a slot holding null.
    return Flag(slot.m_nEntry >= 0 && slot.m_nEntry < pSet->m_configs.GetSize() && pSet->m_configs[slot.m_nEntry]);
}

void gcValEntityHasAnimation::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendText(pBuffer, ".HasAnimation[");
    m_animation.GetText(pBuffer, false);
    AppendText(pBuffer, "]");
}

float gcValEntityHasTimeSince::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    gcEntityTemplate const* const pTemplate = pEntity ? TemplateOf(*pEntity) : nullptr;
    if (!pTemplate)
        return 0.0f;
    // Only the enumeration part of the key is kept, so two entries of one enumeration get the same
    // answer.
    cHandle const enumeration = gcResolveKey(m_timer).m_handle;
    auto const& timers = pTemplate->m_timeSinceEnumerations;
    for (int i = 0; i < timers.GetSize(); ++i)
        if (cHandle(timers[i]) == enumeration)
            return 1.0f;
    return 0.0f;
}

void gcValEntityHasTimeSince::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendText(pBuffer, ".HasTimeSince[");
    m_timer.GetText(pBuffer, false);
    AppendText(pBuffer, "]");
}

float gcValEntityHasVariables::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    gcEntityTemplate const* const pTemplate = pEntity ? TemplateOf(*pEntity) : nullptr;
    // The sets come from the template, so the answer concerns what the template declares and reads
    // no value of the live entity.
    return pTemplate ? Flag(HasSetOf(pTemplate->m_variableSets, m_enumeration)) : 0.0f;
}

void gcValEntityHasVariables::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendTextF(pBuffer, ".HasVariables[%s]", m_enumeration.GetName());
}

float gcValEntityHasConstants::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    gcEntityTemplate const* const pTemplate = pEntity ? TemplateOf(*pEntity) : nullptr;
    return pTemplate ? Flag(HasSetOf(pTemplate->m_constantSets, m_enumeration)) : 0.0f;
}

void gcValEntityHasConstants::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendTextF(pBuffer, ".HasConstants[%s]", m_enumeration.GetName());
}

float gcValEntityPrimaryController::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return -1.0f;
    // m_nSelector is a plain integer, so values outside the enumeration can arrive and end in the
    // default. An index of 2 comes back as 2.0; index 0 gives 0.0, which is why the fallback is
    // -1.0 here.
    switch (m_nSelector) {
    case Current: return static_cast<float>(pEntity->m_nCurrentController);
    case Previous: return static_cast<float>(pEntity->m_nPreviousController);
    default: return -1.0f;
    }
}

void gcValEntityPrimaryController::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendTextF(pBuffer, ".%s", "???");
    AppendText(pBuffer, "PrimaryController");
}
