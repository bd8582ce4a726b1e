#pragma once
// The numbers an entity and its template carry: the entity's variables
// (settable), its template's constants and default variable values, its
// elapsed-time counters (settable, in seconds) and the volume, frequency
// offset or pitch of one of its sound slots (settable). Variables,
// constants and counters are named by enumeration entries and found by the
// set-and-index lookup; a missing piece gives 0.0 and a Set does nothing.
// The settable ones write only to an entity controlled here and tell no
// other machine.
//
// Blocks (after the value or settable-value block):
//   gcValEntityVariable, gcValEntityConstant, gcValEntityTimeSince 2:
//       entity reference, entry reference
//   gcValEntityTemplateVariable 2: template reference, entry reference
//   gcValEntitySoundFrequency 3 (read 1 to 3): entity reference, slot
//       value; from 2 the volume flag; from 3 the pitch and smooth flags.
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredEntityTemplate.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "values/gcValuePattern.h"

class gcValEntityVariable : public gcValueT<gcValEntityVariable, gcLValue> {
    // Type id 210, parent gcLValue, created by New.
    C_TYPE(gcValEntityVariable)

public:
    explicit gcValEntityVariable(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_variable(this) {}

    // The entity's own value of the variable.
    float Evaluate() const override;
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityVariable> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_variable;
};

class gcValEntityConstant : public gcValueT<gcValEntityConstant> {
    // Type id 212, parent gcValue, created by New.
    C_TYPE(gcValEntityConstant)

public:
    explicit gcValEntityConstant(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_constant(this) {}

    // The entity's template's constant.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityConstant> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_constant;
};

class gcValEntityTemplateVariable : public gcValueT<gcValEntityTemplateVariable> {
    // Type id 616, parent gcValue, created by New.
    C_TYPE(gcValEntityTemplateVariable)

public:
    explicit gcValEntityTemplateVariable(cBase* pOwner) : gcValueT(pOwner), m_template(this), m_variable(this) {}

    // The template's default of the variable, which its entities start
    // with.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityTemplateVariable> const s_form;

    gcDesiredEntityTemplate m_template;
    gcDesiredEnumerationEntry m_variable;
};

class gcValEntityTimeSince : public gcValueT<gcValEntityTimeSince, gcLValue> {
    // Type id 272, parent gcLValue, created by New.
    C_TYPE(gcValEntityTimeSince)

public:
    explicit gcValEntityTimeSince(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_timer(this) {}

    // The counter in seconds.
    float Evaluate() const override;
    // The counter becomes the seconds in ticks, truncated toward zero; 0
    // restarts it.
    void Set(float fSeconds) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntityTimeSince> const s_form;

    gcDesiredEntity m_entity;
    gcDesiredEnumerationEntry m_timer;
};

class gcValEntitySoundFrequency : public gcValueT<gcValEntitySoundFrequency, gcLValue> {
    // Type id 482, parent gcLValue, created by New.
    C_TYPE(gcValEntitySoundFrequency)

public:
    explicit gcValEntitySoundFrequency(cBase* pOwner) : gcValueT(pOwner), m_entity(this), m_slot(this) {}

    // The slot's volume (m_bVolume), else its frequency offset f read as a
    // pitch in semitones, ln(f) / ln(1.0594631) (m_bPitch: an offset of 0
    // reads -inf), else f. A slot needs an active entity.
    float Evaluate() const override;
    // Stores the volume, the offset 1.0594631^x (pitch) or the offset x,
    // marked to be ramped when m_bSmooth, at once otherwise.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValEntitySoundFrequency> const s_form;

    gcDesiredEntity m_entity;
    // The sound slot's index, truncated toward zero.
    gcDesiredValue m_slot;
    bool m_bVolume = false;
    bool m_bPitch = true;
    bool m_bSmooth = true;
};
