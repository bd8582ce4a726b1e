// The voice-over lines of a playing cinematic: how long a line lasts, who
// speaks it, the sound, the voice-over events of the game's script, and the
// subtitle and speaker name in text controls of dialogs opened on the
// instance's UI layer.
#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcVoiceOver.h"
#include "core/cSaturate.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityCustomAnimation.h"
#include "game/gcGame.h"
#include "platform/eAudio.h"
#include "script/gcStateHandler.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUITextControl.h"

namespace {

// The settings' request bit that also silences cinematic voice-overs.
constexpr uint32_t kVoiceOversOff = gcGameSettings::s_nRestoreRunning;

// Without a running game the answer is false, so a missing game does not silence a line.
bool VoiceOversOff()
{
    gcGame const* const pGame = gcGame::s_pGame;
    return pGame && (pGame->m_settings.m_nRequestFlags & kVoiceOversOff);
}

// The dialog whose controls are looked up: a shared dialog's active copy.
gcUIDialog* Spawned(gcUIDialog* pDialog)
{
    // A dialog without the shared flag, or null, comes back as it is. A shared one gives null when
    // it has no active copy, and callers then find no control.
    return pDialog && (pDialog->GetFlags() & gcUIDialog::s_nShared) ? gcUI::GetActiveSpawnedDialog(pDialog) : pDialog;
}

// Null covers three cases alike: no dialog to look in, no such widget in it, or a widget that is
// not a text control.
gcUITextControl* TextControl(gcUIDialog* pDialog, cSubHandleT<gcUIWidget> widget)
{
    gcUIDialog* const pLookIn = Spawned(pDialog);
    return pLookIn ? dcast<gcUITextControl*>(pLookIn->GetControl(widget, 0)) : nullptr;
}

// The voice-over's length in seconds, as the line end and the started
// event compute it.
float LengthInSeconds(gcVoiceOver const& voiceOver)
{
    return static_cast<float>(voiceOver.m_length.m_nTicks) * cTimeValue::SECONDS_PER_TICK * 1.0f;
}

} // namespace

// The reference holds a dialog handle and a widget sub-handle instead of a pointer, so the control
// is looked up again at each use and a dialog closed meanwhile gives null. A failed lookup also
// empties the reference. The dialog is searched directly, without Spawned, because Remember stored
// the control's own parent dialog.
gcUITextControl* gcCinematicInstance::Resolve(cControlRef& ref)
{
    auto* const pDialog = dcast<gcUIDialog*>(ref.m_dialog.Get());
    gcUITextControl* const pControl =
        pDialog ? dcast<gcUITextControl*>(pDialog->GetControl(cSubHandleT<gcUIWidget>{ref.m_nWidget}, 0)) : nullptr;
    if (!pControl)
        ref = {};
    return pControl;
}

// A null control, or one without a parent dialog, empties the reference, so callers can pass a
// lookup's result unchecked.
void gcCinematicInstance::Remember(cControlRef& ref, gcUITextControl* pControl)
{
    gcUIDialog* const pDialog = pControl ? pControl->GetParentDialog() : nullptr;
    ref = pDialog ? cControlRef{cHandle(pDialog), pControl->GetHandle().m_nSubHandle} : cControlRef{};
}

gcUITextControl* gcCinematicInstance::GetSubtitleControl() { return Resolve(m_subtitleControl); }

gcUITextControl* gcCinematicInstance::GetSpeakerNameControl() { return Resolve(m_speakerNameControl); }

// Works in a fixed order: the line's end, the texts when nothing is to be heard, the speaker, the
// sound, the script event and last the subtitle. An index outside the timeline or an empty event
// changes nothing.
void gcCinematicInstance::PlayVoiceOver(int nEvent)
{
    gcCinematic const* const pCinematic = GetCinematic();
    int const nEvents = pCinematic ? pCinematic->GetNumEvents() : 0;
    if (nEvent < 0 || nEvent >= nEvents || !pCinematic->GetEvent(nEvent))
        return;
    gcCinematicEvent* const pEvent = pCinematic->GetEvent(nEvent);
    gcVoiceOver* const pVoiceOver = pEvent->m_voiceOver.Get();
    if (pVoiceOver) {
        float const fTicks = LengthInSeconds(*pVoiceOver) * static_cast<float>(cTimeValue::TICKS_PER_SECOND);
        // The end is set before the mute check below, so a silenced line still takes its full
        // time. The sum is made in 64 bits and then saturated: 1000 ticks elapsed and a line of
        // 500 end near 1500, while a sum past the tick range is clamped instead of wrapping.
        m_lineEnd.m_nTicks = SaturatedTicks(int64_t{m_elapsed.m_nTicks} + cTruncSat<int32_t>(fTicks));
    } else {
        // A line still playing goes on, with its text and its end.
        if (m_bVoicePlaying)
            return;
        gcCinematicEvent const* const pNext = nEvent + 1 < nEvents ? pCinematic->GetEvent(nEvent + 1) : nullptr;
        // An event without a voice-over lasts until the next event's time. The last one has no
        // successor, so with 3 events index 2 ends at the elapsed time, that is, at once.
        m_lineEnd = pNext ? pNext->m_time : m_elapsed;
    }
    // Nothing to say, or voice-overs switched off: the old texts are blanked, and no sound starts
    // and no started event runs.
    if (!pVoiceOver || VoiceOversOff()) {
        UpdateText(nullptr, nullptr);
        return;
    }

    gcEntity* pSpeaker = dcast<gcEntity*>(pEvent->m_speaker.Get());
    // With a valid relationship key the line is spoken by an entity related to the event's
    // speaker, not by that speaker. If the lookup gives no entity, the speaker becomes null and
    // the line plays unattached below.
    if (pSpeaker && gcEnumeration::IsValidKey(pEvent->m_speakerRelationship)) {
        int nSet = -1;
        int nEntry = -1;
        pSpeaker->FindRelationshipSet(pEvent->m_speakerRelationship, true, &nSet, &nEntry);
        pSpeaker = dcast<gcEntity*>(pSpeaker->GetRelationship(nSet, nEntry));
    }
    // Kept as a handle because the entity may be gone by the time StopVoiceOver asks for it.
    m_speaker = cHandle(pSpeaker);

    // An attached line plays in a sound slot of the speaker, any other on a channel of its own.
    // StopVoiceOver tells the two apart by whether m_nVoiceChannel is negative.
    if (pSpeaker && !pEvent->m_bUnattached) {
        gcEventParams params;
        params.m_pInitiator = pSpeaker;
        params.m_bHandled = true;
        gcEventStackData stackData;
        stackData.m_fParams[0] = m_fParameter;
        gcEvent::gcStack const* const pRunning = gcEvent::gcStack::s_pCurStackItem;
        float fSlot = 0.0f;
        {
            // The slot is a script value, so it is evaluated inside an event scope with the
            // speaker as initiator and m_fParameter as first float parameter. The scope reuses the
            // running event if there is one, and the inner braces end it before the sound starts.
            gcEvent::gcScope const scope(pRunning ? pRunning->m_pEvent : nullptr, &params, &stackData);
            fSlot = pEvent->m_soundSlot.Evaluate();
        }
        // The fraction is dropped, so a value of 2.9 gives slot 2.
        m_nVoiceSlot = cTruncSat<int32_t>(fSlot);
        pSpeaker->PlaySound(m_nVoiceSlot, cHandleT<eSoundData>(pVoiceOver), 1.0f, 1.0f, 0, false, -1);
    } else {
        m_nVoiceChannel = eAudio::PlaySound(cHandleT<eSoundData>(pVoiceOver), nullptr, 0, 0, false, 1.0f, -1);
    }
    // Set before the started event runs, so that a script which stops the line from there finds it
    // playing.
    m_bVoicePlaying = true;

    if (gcGame const* const pGame = gcGame::s_pGame) {
        gcEventParams params;
        params.m_pInitiator = pSpeaker;
        // At most the first two animation entries become participants; with one entry only
        // participant 0 is set here.
        for (int i = 0; i < 2 && i < pEvent->m_animations.GetSize(); ++i)
            params.m_pParticipants[i] = pEvent->m_animations[i].Get();
        params.m_bHandled = true;
        gcEventStackData stackData;
        stackData.m_fParams[0] = LengthInSeconds(*pVoiceOver);
        // The script may stop or delete the instance: the texts are shown
        // only when it still speaks this line.
        cUpdateGuard const guard(this);
        gcRunOnCopy(pGame->m_events[gcGame::EVENT_CINEMATIC_VO_STARTED], params, stackData);
        if (!guard.Holds())
            return;
    }
    UpdateText(pEvent, pVoiceOver);
}

// A null event blanks the texts but leaves the dialogs open and remembered for the next line.
// Otherwise the subtitle goes to the remembered control if it still exists; failing that, a widget
// is chosen, its dialog opened if needed and the control remembered.
void gcCinematicInstance::UpdateText(gcCinematicEvent* pEvent, gcVoiceOver const* pVoiceOver)
{
    if (!pEvent) {
        if (gcUITextControl* const pSubtitle = GetSubtitleControl())
            pSubtitle->SetText(gcStringKey{}, 0, -1);
        if (gcUITextControl* const pName = GetSpeakerNameControl())
            pName->SetText(gcStringKey{}, 0, -1);
        return;
    }
    gcStringKey subtitle;
    // The event's own subtitle wins over the voice-over's, but only if its key leads to a string.
    // With neither, the key stays empty.
    if (pEvent->m_subtitle.GetSubObject(0))
        subtitle = pEvent->m_subtitle;
    else if (pVoiceOver)
        subtitle = pVoiceOver->m_subtitle;
    // This string also carries the speaker's name, as the key in m_link, so without it no new name
    // is shown.
    gcString const* const pString = subtitle.GetSubObject(0);

    // While the subtitle control lives, only texts are replaced and no dialog is opened, not even
    // for a name that has no control yet.
    if (gcUITextControl* const pSubtitle = GetSubtitleControl()) {
        pSubtitle->SetText(subtitle, 0, -1);
        if (gcUITextControl* const pName = GetSpeakerNameControl(); pName && pString)
            pName->SetText(pString->m_link, 0, -1);
        return;
    }
    if (!m_pUI)
        return;

    gcCinematic const* const pCinematic = GetCinematic();
    gcUIWidgetKey widget;
    // The cinematic's own widget is used only if it really leads to a text control. Otherwise the
    // game's default applies, one for cinematics owned by a streamed package and one for the rest.
    if (pCinematic && TextControl(pCinematic->m_subtitleWidget.Get(), pCinematic->m_subtitleWidget.m_subHandle))
        widget = pCinematic->m_subtitleWidget;
    else if (gcGame const* const pGame = gcGame::s_pGame)
        widget = dcast<gcStreamedCinematic const*>(pCinematic ? pCinematic->GetOwner() : nullptr)
            ? pGame->m_streamedCinematicSubtitles
            : pGame->m_cinematicSubtitles;

    gcUIDialog* pDialog = widget.Get();
    if (pDialog && pString) {
        // The control is looked up before opening, so a dialog that lacks it is never opened for
        // nothing.
        gcUITextControl* const pFound = TextControl(pDialog, widget.m_subHandle);
        Remember(m_subtitleControl, pFound);
        if (pFound) {
            if (m_pUI->FindDialog(pDialog) < 0)
                pDialog = m_pUI->OpenDialog(pDialog, nullptr, m_initiator, cHandle(), 0.0f, 0.0f, 0.0f);
            // OpenDialog may hand back another dialog than the one asked for, so the control is
            // searched again in the result, and that one replaces the remembered one.
            gcUITextControl* const pShown = pDialog ? TextControl(pDialog, pFound->GetHandle()) : nullptr;
            Remember(m_subtitleControl, pShown);
            if (pShown)
                pShown->SetText(subtitle, 0, -1);
        }
    }

    if (!pVoiceOver || !pString || !pCinematic)
        return;
    gcStringKey const& name = pString->m_link;
    gcUIDialog* const pNameDialog = pCinematic->m_speakerNameWidget.Get();
    // If name and subtitle share a dialog, the one opened above is used. Say both widgets are in D
    // and opening D returned C: the name goes to C, and D is not opened a second time.
    gcUIDialog* pDialog2 = pNameDialog && pNameDialog == widget.Get() ? pDialog : pNameDialog;
    // Checked before opening, so a line without a speaker name brings up no name dialog.
    if (!pDialog2 || !name.GetSubObject(0))
        return;
    gcUITextControl* const pFound = TextControl(pNameDialog, pCinematic->m_speakerNameWidget.m_subHandle);
    Remember(m_speakerNameControl, pFound);
    if (!pFound)
        return;
    if (m_pUI->FindDialog(pDialog2) < 0)
        pDialog2 = m_pUI->OpenDialog(pDialog2, nullptr, m_initiator, cHandle(), 0.0f, 0.0f, 0.0f);
    gcUITextControl* const pShown = pDialog2 ? TextControl(pDialog2, pFound->GetHandle()) : nullptr;
    Remember(m_speakerNameControl, pShown);
    if (pShown)
        pShown->SetText(name, 0, -1);
}

// Ends the sound and tells the script, but leaves the subtitle texts and m_lineEnd alone. Without
// a playing line it does nothing, so repeated calls send one ended event.
void gcCinematicInstance::StopVoiceOver()
{
    if (!m_bVoicePlaying)
        return;
    gcEntity* const pSpeaker = dcast<gcEntity*>(m_speaker.Get());
    if (m_nVoiceChannel >= 0) {
        eAudio::StopSound(m_nVoiceChannel, 0);
        m_nVoiceChannel = -1;
    } else {
        // If the speaker no longer exists there is no entity to stop the sound on; the state is
        // still reset and the event runs with a null initiator.
        if (pSpeaker)
            pSpeaker->StopSound(m_nVoiceSlot);
        m_nVoiceSlot = -1;
    }
    // Cleared before the ended event, so a script that stops the voice-over again from there
    // returns at once instead of recursing.
    m_bVoicePlaying = false;
    if (gcGame const* const pGame = gcGame::s_pGame) {
        gcEventParams params;
        params.m_pInitiator = pSpeaker;
        params.m_bHandled = true;
        gcRunOnCopy(pGame->m_events[gcGame::EVENT_CINEMATIC_VO_ENDED], params, gcEventStackData());
    }
}

void gcCinematicInstance::CloseControlDialog(cControlRef& ref)
{
    if (gcUITextControl* const pControl = Resolve(ref)) {
        gcUIDialog* const pDialog = pControl->GetParentDialog();
        if (gcUI* const pUI = pDialog ? pDialog->GetUI() : nullptr)
            pUI->CloseDialog(pDialog, nullptr, nullptr, true);
    }
    // Resolve empties the reference only when it fails, so after a successful close it is emptied
    // here.
    ref = {};
}

// With both references empty, the next subtitle has to choose its widget and open its dialog anew.
void gcCinematicInstance::CloseVoiceOverDialog()
{
    CloseControlDialog(m_subtitleControl);
    CloseControlDialog(m_speakerNameControl);
}
