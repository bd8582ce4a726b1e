/*
 * Reads and writes numbers that belong to entities and their templates: variables and timers kept
 * per entity, constants and variables kept in the template, and the volume or frequency offset of
 * a sound in an entity's slot. For the named numbers, an enumeration entry is resolved to a key,
 * the key to a slot (set and entry index) in the template's lists, and the slot to an element of
 * the entity's or the template's arrays. The entity's arrays must therefore follow the set order
 * of its template. Where such a lookup fails, Evaluate gives 0.0 and Set does nothing.
 */
#include "values/gcValEntityVariable.h"

#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "platform/eSound.h"
#include "script/gcNamedSet.h"
#include "values/gcValEntityIsValid.h"

#include <cmath>

C_TYPE_DEFINE(gcValEntityVariable, gcLValue, .m_nTypeId = 210);
C_TYPE_DEFINE(gcValEntityConstant, gcValue, .m_nTypeId = 212);
C_TYPE_DEFINE(gcValEntityTemplateVariable, gcValue, .m_nTypeId = 616);
C_TYPE_DEFINE(gcValEntityTimeSince, gcLValue, .m_nTypeId = 272);
C_TYPE_DEFINE(gcValEntitySoundFrequency, gcLValue, .m_nTypeId = 482);

namespace {

using Variable = gcValEntityVariable;
using Constant = gcValEntityConstant;
using TemplateVariable = gcValEntityTemplateVariable;
using TimeSince = gcValEntityTimeSince;
using Sound = gcValEntitySoundFrequency;

constexpr gcActionField<Variable> s_variableFields[] = {gcField<&Variable::m_entity>(),
                                                        gcField<&Variable::m_variable>()};
constexpr gcActionField<Constant> s_constantFields[] = {gcField<&Constant::m_entity>(),
                                                        gcField<&Constant::m_constant>()};
constexpr gcActionField<TemplateVariable> s_templateVariableFields[] = {gcField<&TemplateVariable::m_template>(),
                                                                        gcField<&TemplateVariable::m_variable>()};
constexpr gcActionField<TimeSince> s_timeSinceFields[] = {gcField<&TimeSince::m_entity>(),
                                                          gcField<&TimeSince::m_timer>()};
constexpr gcActionField<Sound> s_soundFields[] = {
    gcField<&Sound::m_entity>(),  gcField<&Sound::m_slot>(),     gcField<&Sound::m_bVolume>(2),
    gcField<&Sound::m_bPitch>(3), gcField<&Sound::m_bSmooth>(3),
};

// The twelfth root of 2 as a float: one semitone's frequency ratio.
constexpr float kTwelfthRootOfTwo = 1.0594631f;

// The slot of key among the float sets: set and entry index.
gcSetSlot FloatSetSlot(cBaseArrayT<gcFloatSet*> const& sets, gcEnumerationKey const& key)
{
    // A null set keeps its index and merely offers an empty enumeration handle. Leaving it out
    // would renumber the sets behind it, and their slots would no longer fit the entity's arrays.
    return gcFindSetSlot(
        sets.GetSize(), [&](int i) { return sets[i] ? sets[i]->m_enumeration : cHandleT<gcEnumeration>(); }, key);
}

// The element at the slot. The entry index comes from the enumeration, but
// the arrays are sized by data that may hold fewer: past them is no slot.
template <class T>
T* At(cArray<cArray<T>>& arrays, gcSetSlot const& slot)
{
    // The order matters: the set index has to pass before arrays[set] may be asked for its size.
    // Entry 5 of a set whose array holds 4 numbers gives null.
    if (!slot.IsFound() || slot.m_nSet >= arrays.GetSize() || slot.m_nEntry >= arrays[slot.m_nSet].GetSize())
        return nullptr;
    return &arrays[slot.m_nSet][slot.m_nEntry];
}
float const* At(cBaseArrayT<gcFloatSet*> const& sets, gcSetSlot const& slot)
{
    // In the template the numbers sit inside the set objects, whose pointers can be null, hence
    // the extra test. The result is const, so template numbers cannot be written through it.
    if (!slot.IsFound() || slot.m_nSet >= sets.GetSize() || !sets[slot.m_nSet])
        return nullptr;
    cArray<float> const& values = sets[slot.m_nSet]->m_values;
    return slot.m_nEntry < values.GetSize() ? &values[slot.m_nEntry] : nullptr;
}

float* VariableOf(gcEntity* pEntity, gcDesiredEnumerationEntry const& entry)
{
    // The template supplies the slot and the entity the storage. A null entity is accepted, so
    // callers can pass their lookup's result unchecked. The returned pointer leads into the
    // entity's own array and is meant for use at once.
    gcEntityTemplate const* const pTemplate = pEntity ? pEntity->GetTemplate().Get() : nullptr;
    if (!pTemplate)
        return nullptr;
    return At(pEntity->m_variables, FloatSetSlot(pTemplate->m_variableSets, gcResolveKey(entry)));
}

cTimeValue* TimerOf(gcEntity* pEntity, gcDesiredEnumerationEntry const& entry)
{
    gcEntityTemplate const* const pTemplate = pEntity ? pEntity->GetTemplate().Get() : nullptr;
    if (!pTemplate)
        return nullptr;
    // Unlike the variable sets, this list holds the enumeration handles themselves, so the lambda
    // returns an element as it is.
    auto const& timers = pTemplate->m_timeSinceEnumerations;
    return At(pEntity->m_timers,
              gcFindSetSlot(
                  timers.GetSize(), [&](int i) { return timers[i]; }, gcResolveKey(entry)));
}

} // namespace

gcActionForm<Variable> const Variable::s_form{2, 2, 2, s_variableFields};
gcActionForm<Constant> const Constant::s_form{2, 2, 2, s_constantFields};
gcActionForm<TemplateVariable> const TemplateVariable::s_form{2, 2, 2, s_templateVariableFields};
gcActionForm<TimeSince> const TimeSince::s_form{2, 2, 2, s_timeSinceFields};
gcActionForm<Sound> const Sound::s_form{3, 1, 3, s_soundFields};

namespace {
// The settable classes name gcLValue, matching their parents in the type definitions above.
gcValueClass const s_classes[] = {
    gcValueClassOf<Variable, gcLValue>("gcValEntityVariable"),
    gcValueClassOf<Constant>("gcValEntityConstant"),
    gcValueClassOf<TemplateVariable>("gcValEntityTemplateVariable"),
    gcValueClassOf<TimeSince, gcLValue>("gcValEntityTimeSince"),
    gcValueClassOf<Sound, gcLValue>("gcValEntitySoundFrequency"),
};
gcValueClass::gcRegistrar const s_registrar(s_classes);

// The entry reference's text in brackets after pName.
void AppendEntryText(char* pBuffer, char const* pName, gcDesiredEnumerationEntry const& entry)
{
    // Appends to what the buffer already holds, so the caller writes the owner's text first; the
    // result reads like owner.Variable[entry].
    gcExpression::AppendText(pBuffer, pName);
    gcExpression::AppendText(pBuffer, "[");
    entry.GetText(pBuffer, false);
    gcExpression::AppendText(pBuffer, "]");
}

// The sound slot the value names: an active entity's slot that holds a
// sound.
eSound* SlotOf(gcEntity const& entity, gcDesiredValue const& slot)
{
    // An entity that is not active counts as having no sounds, whatever its slots hold. The slot
    // expression is not evaluated for it.
    if (!(entity.m_nFlags & gcEntity::FLAG_ACTIVE))
        return nullptr;
    // The number is checked against the range before it serves as an index: with 4 slots, 3
    // reaches the last one, while 4 and -1 give null. An empty slot gives null as well. The entity
    // is const but the sound is not, which lets Set share this helper.
    int const nSlot = gcValueToInt(slot);
    return nSlot >= 0 && nSlot < entity.m_sounds.GetSize() ? entity.m_sounds[nSlot] : nullptr;
}

} // namespace

float gcValEntityVariable::Evaluate() const
{
    float const* const pValue = VariableOf(m_entity.Get(true), m_variable);
    return pValue ? *pValue : 0.0f;
}

void gcValEntityVariable::Set(float fValue)
{
    // Writing finds the entity through gcLocalEntity, not through Get(true) as reading does. When
    // that yields none, VariableOf returns null and nothing is stored.
    if (float* const pValue = VariableOf(gcLocalEntity(m_entity), m_variable))
        *pValue = fValue;
}

void gcValEntityVariable::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendEntryText(pBuffer, ".Variable", m_variable);
}

float gcValEntityConstant::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    gcEntityTemplate const* const pTemplate = pEntity ? pEntity->GetTemplate().Get() : nullptr;
    if (!pTemplate)
        return 0.0f;
    // The same list is passed twice, first to find the slot and then to read it. No storage of the
    // entity is involved, so entities with the same template read the same constant.
    float const* const pValue =
        At(pTemplate->m_constantSets, FloatSetSlot(pTemplate->m_constantSets, gcResolveKey(m_constant)));
    return pValue ? *pValue : 0.0f;
}

void gcValEntityConstant::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendEntryText(pBuffer, ".Constant", m_constant);
}

float gcValEntityTemplateVariable::Evaluate() const
{
    gcEntityTemplate const* const pTemplate = m_template.Get(true);
    if (!pTemplate)
        return 0.0f;
    // Reads the template's own number and needs no entity. A variable that gcValEntityVariable has
    // set on some entity does not show here, since that write goes to the entity's array.
    float const* const pValue =
        At(pTemplate->m_variableSets, FloatSetSlot(pTemplate->m_variableSets, gcResolveKey(m_variable)));
    return pValue ? *pValue : 0.0f;
}

void gcValEntityTemplateVariable::GetText(char* pBuffer) const
{
    m_template.GetText(pBuffer);
    AppendEntryText(pBuffer, ".TemplateVariable", m_variable);
}

float gcValEntityTimeSince::Evaluate() const
{
    cTimeValue const* const pTimer = TimerOf(m_entity.Get(true), m_timer);
    // The ticks become a float before the multiplication, so fractions of a second survive; very
    // large counts are rounded to float precision.
    return pTimer ? static_cast<float>(pTimer->m_nTicks) * cTimeValue::SECONDS_PER_TICK : 0.0f;
}

void gcValEntityTimeSince::Set(float fSeconds)
{
    // The reverse of Evaluate: seconds are turned into whole ticks, so a number read back can
    // differ slightly from the one set.
    if (cTimeValue* const pTimer = TimerOf(gcLocalEntity(m_entity), m_timer))
        *pTimer = gcSecondsToTicks(fSeconds);
}

void gcValEntityTimeSince::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendEntryText(pBuffer, ".TimeSince", m_timer);
}

float gcValEntitySoundFrequency::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    eSound const* const pSound = SlotOf(*pEntity, m_slot);
    // Volume is tested before pitch, so with both flags set the pitch flag has no effect. Set and
    // GetText keep the same precedence.
    if (m_bVolume)
        return pSound ? pSound->m_fVolumeOffset : 0.0f;
    float const fOffset = pSound ? pSound->m_fFrequencyOffset : 0.0f;
    if (!m_bPitch)
        return fOffset;
    // Semitones are the logarithm of the frequency ratio to the base 1.0594631. A ratio of 2 gives
    // 0.6931 / 0.05776, about 12, and a ratio of 1 gives 0. The inverse is computed once, on the
    // first call that gets here.
    static float const fInvLogTwelveRoot2 = 1.0f / std::log(kTwelfthRootOfTwo);
    return std::log(fOffset) * fInvLogTwelveRoot2;
}

void gcValEntitySoundFrequency::Set(float fValue)
{
    gcEntity* const pEntity = gcLocalEntity(m_entity);
    eSound* const pSound = pEntity ? SlotOf(*pEntity, m_slot) : nullptr;
    if (!pSound)
        return;
    // Holds the bit that belongs to the property being written. Pitch and plain frequency change
    // the same member and share the frequency bit; volume replaces it.
    unsigned int nRamp = eSound::FLAG_SMOOTH_FREQUENCY;
    if (m_bVolume) {
        pSound->m_fVolumeOffset = fValue;
        nRamp = eSound::FLAG_SMOOTH_VOLUME;
    } else if (m_bPitch) {
        // Inverse of the logarithm in Evaluate: 12 semitones store 2.0, 0 stores 1.0 and -12
        // stores 0.5.
        pSound->m_fFrequencyOffset = static_cast<float>(std::pow(double{kTwelfthRootOfTwo}, double{fValue}));
    } else {
        pSound->m_fFrequencyOffset = fValue;
    }
    // Without smoothing the bit is cleared, not left alone, so an earlier smooth write does not
    // carry over to this one. The other property's bit keeps its state. The casts are needed
    // because the bit operators widen the 16-bit flags.
    if (m_bSmooth)
        pSound->m_nFlags = static_cast<uint16_t>(pSound->m_nFlags | nRamp);
    else
        pSound->m_nFlags = static_cast<uint16_t>(pSound->m_nFlags & ~nRamp);
}

void gcValEntitySoundFrequency::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendTextF(pBuffer, ".Sound%sOffset[", m_bVolume ? "Volume" : m_bPitch ? "Pitch" : "Frequency");
    m_slot.GetText(pBuffer);
    AppendText(pBuffer, "]");
}
