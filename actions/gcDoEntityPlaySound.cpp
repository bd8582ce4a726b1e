/*
 * Resolves an entity and a channel, then either stops the channel or hands the entity one sound
 * with its volume, pitch factor and speaker; a second action stores a listener in one of the
 * template's rumble configurations. Up to three draws settle the sound, in the order list entry,
 * volume, pitch. They come from one random source, so adding, dropping or moving a draw changes
 * what later draws from it give. The field tables describe the blocks of both actions, and a
 * registrar enters both classes during static initialization.
 */
#include "actions/gcDoEntityPlaySound.h"

#include "core/cRand.h"
#include "entity/gcEntity.h"
#include "entity/gcEntitySoundConfig.h"
#include "entity/gcEntityTemplate.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcDoEntityPlaySound, gcAction, .m_nTypeId = 335, .m_nFlags = 128);
C_TYPE_DEFINE(gcDoEntityRumbleOp, gcAction, .m_nTypeId = 617);

namespace {

using Sound = gcDoEntityPlaySound;
using Rumble = gcDoEntityRumbleOp;

// The sound list of version 3: one reference as a bare block, read into
// the only entry of the list (the first entry, or a reference naming
// nothing, is written).
constexpr gcActionField<Sound> s_oneSoundField{
    3,
    3,
    [](Sound const& action, cWriteBlock& block) {
        if (action.m_sounds.GetSize() > 0 && action.m_sounds[0]) {
            action.m_sounds[0]->Write(block.GetFile());
            return;
        }
        // The reader expects exactly one reference in a version 3 block, so an empty list still
        // has to write one to keep the fields after it in place.
        gcDesiredSoundData const none(nullptr);
        none.Write(block.GetFile());
    },
    [](Sound& action, cReadBlock& block) {
        cMemPool* const pPool = gcOwningPool(&action);
        auto* const pSound = static_cast<gcDesiredSoundData*>(gcDesiredSoundData::New(pPool, &action));
        // Emptied before the null check, so a failed allocation leaves an empty list, which plays
        // nothing, instead of the earlier entries.
        action.m_sounds.SetSize(0);
        if (!pSound)
            return;
        (void)pSound->Read(block.GetFile(), pPool);
        action.m_sounds.SetSize(1);
        action.m_sounds.Set(0, pSound);
    },
    nullptr,
    nullptr,
};

// The rows follow the order of the values in the block, so moving one breaks stored data. A number
// is the first version holding the field: version 3 goes channel, entity, one sound, stop byte,
// while version 4 has the list and four values in place of the one sound.
constexpr gcActionField<Sound> s_soundFields[] = {
    gcField<&Sound::m_channel>(),
    gcField<&Sound::m_entity>(),
    s_oneSoundField,
    gcField<&Sound::m_sounds>(4),
    gcField<&Sound::m_volume>(4),
    gcField<&Sound::m_volumeEnd>(4),
    gcField<&Sound::m_pitch>(4),
    gcField<&Sound::m_pitchEnd>(4),
    gcField<&Sound::m_bStop>(),
    gcField<&Sound::m_bControllerSpeaker>(5),
    gcField<&Sound::m_controller>(5),
};
constexpr gcActionField<Rumble> s_rumbleFields[] = {
    gcField<&Rumble::m_entity>(),
    gcField<&Rumble::m_rumble>(),
    gcField<&Rumble::m_target>(),
    gcField<&Rumble::m_nOperation>(),
};

} // namespace

gcActionForm<Sound> const gcDoEntityPlaySound::s_form{5, 3, 5, s_soundFields};
gcActionForm<Rumble> const gcDoEntityRumbleOp::s_form{1, 1, 1, s_rumbleFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Sound>("gcDoEntityPlaySound"),
    gcActionClassOf<Rumble>("gcDoEntityRumbleOp"),
};
// Must stay below the table it takes, since objects in one source file are initialized in the
// order of their definitions.
gcActionClass::gcRegistrar const s_registrar(s_classes);

// One draw of the source kept in step between consoles, in [0, 1).
float Draw() { return static_cast<float>(cRand()) * 2.328306e-10f; }

// A draw between a and b, in either order.
float DrawBetween(float a, float b)
{
    // Sorting the ends first keeps the width from being negative: ends 0.8 and 0.2 with a draw of
    // 0.5 give 0.2 + 0.6 * 0.5 = 0.5.
    float const fLow = std::min(a, b);
    return fLow + (std::max(a, b) - fLow) * Draw();
}

// A value, or a draw between it and its range end when that is set too;
// fNone when the value is empty.
float ValueOrRange(gcDesiredValue const& value, gcDesiredValue const& end, float fNone)
{
    // A range end set without a value is ignored. No random number is used up here or when the
    // range end is empty.
    if (!value.Get())
        return fNone;
    float const fValue = value.Evaluate();
    return end.Get() ? DrawBetween(fValue, end.Evaluate()) : fValue;
}

// Whether a console not controlling the entity leaves channel nChannel
// alone: its configuration is replicated by the controlling console.
bool ControlledElsewhere(gcEntity const& entity, int nChannel)
{
    // A channel without a known configuration counts as not replicated, so Evaluate goes on with
    // it. The index has to fit both the entity's own channels and the template's list, whose sizes
    // are separate.
    gcEntityTemplate const* const pTemplate = entity.GetTemplate().Get();
    if (!pTemplate || nChannel < 0 || nChannel >= entity.m_sounds.GetSize() ||
        nChannel >= pTemplate->m_soundConfigs.GetSize())
        return false;
    gcEntitySoundConfig const* const pConfig = pTemplate->m_soundConfigs[nChannel];
    return pConfig && (pConfig->m_nSoundFlags & gcEntitySoundConfig::SOUND_REPLICATED) != 0;
}

// Appends "[ Name = " and the value and range end: sNeither when neither is
// set, the value alone, or both.
void AppendRangeText(char* pBuffer, char const* pName, gcDesiredValue const& value, gcDesiredValue const& end,
                     char const* pNeither)
{
    gcExpression::AppendTextF(pBuffer, "[ %s = ", pName);
    if (!value.Get() && !end.Get()) {
        gcExpression::AppendText(pBuffer, pNeither);
    } else {
        gcAppendValueText(pBuffer, value);
        if (end.Get()) {
            gcExpression::AppendText(pBuffer, ", ");
            gcAppendValueText(pBuffer, end);
        }
    }
    gcExpression::AppendText(pBuffer, " ], ");
}

} // namespace

// ---------------------------------------------------------------------------
// Sounds

float gcDoEntityPlaySound::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return 0.0f;
    int const nChannel = gcValueToInt(m_channel);
    // Comes before the stop branch, so a console that does not control the entity does not stop a
    // replicated channel either.
    if (!pEntity->IsLocallyControlled() && ControlledElsewhere(*pEntity, nChannel))
        return 0.0f;
    if (m_bStop) {
        pEntity->StopSound(nChannel);
        return 0.0f;
    }
    int const nSounds = m_sounds.GetSize();
    if (nSounds == 0)
        return 0.0f;
    // With four sounds a draw of 0.6 gives 2.4, so entry 2. The cap keeps the index inside the
    // list should rounding bring the product up to the count.
    int const nEntry = std::min(cTruncSatNaNMin<int>(static_cast<float>(nSounds) * Draw()), nSounds - 1);
    gcDesiredSoundData const* const pReference = m_sounds[nEntry];
    // An empty entry can be drawn and then plays nothing, so a list of one sound and one empty
    // entry stays silent about half the time.
    eSoundData const* const pData = pReference ? pReference->Get(true) : nullptr;
    if (!pData)
        return 0.0f;
    // The clamp follows the draw, so a range from 0.5 to 1.5 is not narrowed first: a draw of 0.8
    // gives 1.3, which plays at 1.0.
    float const fVolume = std::clamp(ValueOrRange(m_volume, m_volumeEnd, 1.0f), 0.0f, 1.0f);
    float const fSemitones = ValueOrRange(m_pitch, m_pitchEnd, 0.0f);
    // The base is the twelfth root of two, so 12 semitones give a factor of 2.0, -12 give 0.5, and
    // the default of 0 gives 1.0.
    auto const fPitch = static_cast<float>(std::pow(1.0594631433486938, static_cast<double>(fSemitones)));
    int const nController = m_bControllerSpeaker ? gcValueToInt(m_controller) : -1;
    pEntity->PlaySound(nChannel, cHandleT<eSoundData>(pData), fVolume, fPitch, cTimeValue(0), m_bControllerSpeaker,
                       static_cast<short>(nController));
    // The length is counted in ticks, and a higher pitch shortens it: 120 ticks at a factor of 2.0
    // last as long as 60.
    return static_cast<float>(static_cast<int>(pData->m_length)) * cTimeValue::SECONDS_PER_TICK / fPitch;
}

void gcDoEntityPlaySound::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendTextF(pBuffer, ".%s( ", m_bStop ? "StopChannel" : "PlaySound");
    if (!m_bStop) {
        AppendText(pBuffer, "[ ");
        for (int i = 0; i < m_sounds.GetSize(); ++i) {
            if (i > 0)
                AppendText(pBuffer, ", ");
            if (m_sounds[i])
                gcAppendReferenceText(pBuffer, *m_sounds[i]);
            else
                AppendText(pBuffer, "<none>");
        }
        AppendText(pBuffer, " ], ");
        AppendRangeText(pBuffer, "Volume", m_volume, m_volumeEnd, "1.0");
        AppendRangeText(pBuffer, "Pitch", m_pitch, m_pitchEnd, "0.0");
    }
    AppendText(pBuffer, "[ Channel = ");
    gcAppendValueText(pBuffer, m_channel);
    AppendText(pBuffer, " ]");
    if (m_bControllerSpeaker) {
        AppendText(pBuffer, ", [ Controller = ");
        gcAppendValueText(pBuffer, m_controller);
        AppendText(pBuffer, " ]");
    }
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Rumble

float gcDoEntityRumbleOp::Evaluate() const
{
    gcEntity* const pEntity = gcLocalEntity(m_entity);
    gcEntityTemplate* const pTemplate = pEntity ? pEntity->GetTemplate().Get() : nullptr;
    if (!pTemplate)
        return 0.0f;
    int const nIndex = gcValueToInt(m_rumble);
    if (nIndex < 0 || nIndex >= pTemplate->m_rumbleConfigs.GetSize() || !pTemplate->m_rumbleConfigs[nIndex])
        return 0.0f;
    // The listener is stored in the template's configuration and not in the entity, so it holds
    // for whatever else uses that template. An empty target leaves the earlier listener in place,
    // and the result is still 1.0.
    if (m_nOperation == s_nOperationSetTarget)
        if (gcEntity* pTarget = m_target.Get(true))
            pTemplate->m_rumbleConfigs[nIndex]->m_listener = cHandleT<gcEntity>(pTarget);
    return 1.0f;
}

void gcDoEntityRumbleOp::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, "[Rumble(");
    gcAppendValueText(pBuffer, m_rumble);
    AppendText(pBuffer, ")].\?\?\?");
    // The target is shown only for the operation that uses it.
    if (m_nOperation == s_nOperationSetTarget) {
        AppendText(pBuffer, "( ");
        gcAppendReferenceText(pBuffer, m_target);
        AppendText(pBuffer, " )");
    }
}
