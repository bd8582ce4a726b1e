/*
 * Runs three actions that start and stop sounds, cinematics and movies, and writes their readable
 * text. Evaluate switches on m_nOp, resolves the references that op needs and gives up with 0.0
 * when one is missing. The sound action acts locally and then tells the peers, while the movie
 * action tells them first, because its playing call lasts until the movie ends. The cinematic and
 * movie actions share the helpers that turn an initiator into a handle and look up a streamed
 * cinematic in the tables of a region or map. Streamed cinematics are not started here but queued
 * on the running map.
 */
#include "actions/gcDoPlayCinematic.h"

#include "actions/gcDoLoadMap.h"
#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "core/cStr.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgPlayMovie.h"
#include "net/messages/gcMsgPlaySound.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "platform/eSoundData.h"

#include <cmath>

C_TYPE_DEFINE(gcDoPlay2dSound, gcAction, .m_nTypeId = 249, .m_nFlags = 128);
C_TYPE_DEFINE(gcDoPlayMovie, gcAction, .m_nTypeId = 338);
C_TYPE_DEFINE(gcDoPlayCinematic, gcAction, .m_nTypeId = 362);

namespace {

using Sound = gcDoPlay2dSound;

using Movie = gcDoPlayMovie;
using Cinematic = gcDoPlayCinematic;

// The entries follow the order of the block, not the order in which versions added them: the
// group, new in version 5, stands before the index, new in version 4. Moving an entry would change
// how stored blocks are read.
constexpr gcActionField<Cinematic> s_cinematicFields[] = {
    gcField<&Cinematic::m_nOp>(),
    gcField<&Cinematic::m_cinematic>(),
    gcField<&Cinematic::m_externalCinematic>(3),
    gcField<&Cinematic::m_streamedCinematic>(),
    gcField<&Cinematic::m_pInitiator>(),
    gcField<&Cinematic::m_arguments>(),
    gcField<&Cinematic::m_streamedGroup>(5),
    gcField<&Cinematic::m_streamedIndex>(4),
};

constexpr gcActionField<Movie> s_movieFields[] = {
    gcField<&Movie::m_name>(),
    gcField<&Movie::m_bSkippable>(),
    gcField<&Movie::m_nOp>(2),
    gcField<&Movie::m_cinematic>(2),
    gcField<&Movie::m_externalCinematic>(2),
    gcField<&Movie::m_streamedCinematic>(2),
    gcField<&Movie::m_pInitiator>(2),
    gcField<&Movie::m_parameter>(2),
    gcField<&Movie::m_streamedGroup>(4),
    gcField<&Movie::m_streamedIndex>(3),
    gcField<&Movie::m_pNameValue>(3),
};

constexpr gcActionField<Sound> s_soundFields[] = {
    gcField<&Sound::m_nOp>(),    gcField<&Sound::m_sound>(), gcField<&Sound::m_time>(),
    gcField<&Sound::m_nGroup>(), gcField<&Sound::m_pitch>(), gcField<&Sound::m_bNetwork>(10),
};

// The peers hear of a sound reliably, on every connection.
constexpr nwConnection::nwSendMethod kSendMethod = nwConnection::nwSendMethod_Reliable;
constexpr unsigned int kSendMask = 1;

// Only the sound and the stop flag are filled in, so the pitch and the fade time of the local call
// are not handed to the peers.
void TellPeers(cHandleT<eSoundData> const& sound, bool bStop)
{
    gcMsgPlaySound message;
    message.m_sound = sound;
    message.m_bStop = bStop;
    gcNetGame::SendToAll(kSendMethod, message, kSendMask, 0);
}

} // namespace

namespace {

// The handle of the object a reference names, the null handle unless it is
// a cObject.
cHandle InitiatorHandle(cBasePtrT<gcDesiredObject> const& initiator)
{
    return cHandle(initiator.Get() ? dcast<cObject*>(initiator->GetObject(true)) : nullptr);
}

// The region or map that holds pAction, else the running map.
gcRegionBase* HoldingRegion(cBase const* pAction)
{
    // The walk starts at the action's owner and goes outward, so the innermost region wins when
    // several enclose the action.
    for (cBase* pOwner = pAction->GetOwner(); pOwner; pOwner = pOwner->GetOwner())
        if (auto* const pRegion = dcast<gcRegionBase*>(pOwner))
            return pRegion;
    // This can be null when no map is running, which is why the caller tests the result.
    return gcMap::Get();
}

void AppendStreamedName(char* pBuffer, cGUID const& guid)
{
    cName name;
    cObject::GetNameFromGUID(guid, gcStreamedCinematic::Type(), false, false, &name);
    gcExpression::AppendText(pBuffer, name.Get());
}

} // namespace

// Each step is checked before the next one uses it: the region, the group number, the group
// pointer, then the index. With two groups, the numbers 0 and 1 pass and 2 or -1 gives null.
gcStreamedCinematicConfig* gcFindStreamedCinematicConfig(cBase const* pAction, gcDesiredValue const& group,
                                                         gcDesiredValue const& index)
{
    gcRegionBase const* const pRegion = HoldingRegion(pAction);
    if (!pRegion)
        return nullptr;
    int const nGroup = gcValueToInt(group);
    if (nGroup < 0 || nGroup >= pRegion->m_cinematicConfigs.GetSize())
        return nullptr;
    gcStreamedCinematicConfigGroup const* const pGroup = pRegion->m_cinematicConfigs[nGroup];
    int const nIndex = gcValueToInt(index);
    if (!pGroup || nIndex < 0 || nIndex >= pGroup->m_entries.GetSize())
        return nullptr;
    // The entry is returned as stored, so callers must test it for null even when both numbers are
    // in range.
    return pGroup->m_entries[nIndex];
}

gcActionForm<gcDoPlay2dSound> const gcDoPlay2dSound::s_form{10, 9, 10, s_soundFields};
gcActionForm<gcDoPlayMovie> const gcDoPlayMovie::s_form{4, 1, 4, s_movieFields};
gcActionForm<gcDoPlayCinematic> const gcDoPlayCinematic::s_form{5, 2, 5, s_cinematicFields};

namespace {
gcActionClass const s_classes[] = {gcActionClassOf<Cinematic>("gcDoPlayCinematic"),
                                   gcActionClassOf<Movie>("gcDoPlayMovie"), gcActionClassOf<Sound>("gcDoPlay2dSound")};
// The registrar's constructor runs during static initialization. The class table has to stand
// above it, since objects in one file are initialized in the order of their definitions.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoPlay2dSound::gcDoPlay2dSound(cBase* pOwner) : gcActionT(pOwner), m_sound(this), m_time(this), m_pitch(this) {}

// Raises the ratio of one semitone to the given power: 0 gives 1, 12 gives about 2 (an octave up)
// and -12 about 0.5. Fractions of a semitone work too.
float gcDoPlay2dSound::PitchRatio(float fSemitones)
{
    return static_cast<float>(std::pow(s_fSemitone, static_cast<double>(fSemitones)));
}

float gcDoPlay2dSound::Evaluate() const
{
    // The time is evaluated before the op is chosen, so this happens once per call even if the op
    // then finds no sound.
    cTimeValue const time(gcSecondsToTicks(m_time.Evaluate()));
    // Both the action's own flag and a running network game are needed. Only the two single-sound
    // ops use the result; stopping a group stays local.
    bool const bTellPeers = m_bNetwork && (gcNetGame::s_nFlags & gcNetGame::s_nRunning);
    switch (m_nOp) {
    case PlaySound: {
        eSoundData* const pSound = m_sound.Get(true);
        // Leaving here also skips the message, so the peers hear nothing of a sound that did not
        // resolve.
        if (!pSound)
            return 0.0f;
        float const fRatio = PitchRatio(m_pitch.Evaluate());
        cHandleT<eSoundData> const handle(pSound);
        eAudio::PlaySound(handle, nullptr, time, cTimeValue(0), false, fRatio, -1);
        if (bTellPeers)
            TellPeers(handle, false);
        // A higher pitch plays faster and so ends sooner: a 3 second sound at 12 semitones has a
        // ratio of about 2 and returns about 1.5, while at -12 it returns about 6. The fade time
        // does not enter into it.
        return pSound->m_length.GetSeconds() * (1.0f / fRatio);
    }
    case StopSound: {
        eSoundData* const pSound = m_sound.Get(true);
        if (!pSound)
            return 0.0f;
        cHandleT<eSoundData> const handle(pSound);
        eAudio::StopSound(handle, time);
        if (bTellPeers)
            TellPeers(handle, true);
        return 0.0f;
    }
    // The group is stored as a plain integer for the block and is cast without a range check, so
    // the field must hold a valid eGroup.
    case StopGroup: eAudio::StopGroup(static_cast<eAudio::eGroup>(m_nGroup), time); return 0.0f;
    default: return 0.0f;
    }
}

void gcDoPlay2dSound::GetText(char* pBuffer) const
{
    switch (m_nOp) {
    case PlaySound:
        AppendText(pBuffer, m_bNetwork ? "PlayNetworkSound( " : "PlaySound( ");
        gcAppendReferenceText(pBuffer, m_sound);
        break;
    case StopSound:
        AppendText(pBuffer, "StopSound( ");
        gcAppendReferenceText(pBuffer, m_sound);
        break;
    case StopGroup: AppendTextF(pBuffer, "StopGroup( %s", "???"); break;
    // The backslashes keep the question marks and the bracket from forming a trigraph, which older
    // C++ standards would replace with a square bracket.
    default: AppendText(pBuffer, "?\?\?( "); break;
    }
    // The fade is shown only when a time value is set; otherwise the text goes straight to the
    // closing bracket.
    if (m_time.Get()) {
        AppendText(pBuffer, ", over ");
        gcAppendValueText(pBuffer, m_time);
        AppendText(pBuffer, " seconds");
    }
    AppendText(pBuffer, " )");
}

gcDoPlayCinematic::gcDoPlayCinematic(cBase* pOwner)
    : gcArgumentActionT(pOwner), m_pInitiator(this), m_arguments(this), m_streamedGroup(this), m_streamedIndex(this)
{
}

// Picks the handle by op, so that playing and stopping resolve the cinematic in the same way. The
// external form returns a pointer into the gcExternalCinematic, which is valid only as long as
// that object lives.
gcCinematic* gcDoPlayCinematic::ChosenCinematic() const
{
    if (m_nOp == PlayExternal || m_nOp == StopExternal) {
        gcExternalCinematic* const pExternal = m_externalCinematic.Get();
        // The test is needed because the address of a member of a null object would not be a
        // usable null result.
        return pExternal ? &pExternal->m_cinematic : nullptr;
    }
    return m_cinematic.Get();
}

// Stops every active instance of the cinematic that matches the initiator, one per pass of the
// outer loop, until a pass finds none.
void gcDoPlayCinematic::StopInstances(gcCinematic const* pCinematic, cHandle const& initiator) const
{
    // A null handle matches all initiators. InitiatorHandle gives one for an unset initiator and
    // also for a reference that does not lead to a cObject.
    bool const bAnyInitiator = initiator == cHandle();
    // Each pass starts again from the head, so no link is followed out of an instance that was
    // just stopped. The loop ends only if Stop makes the instance no longer match or takes it off
    // the active list.
    for (;;) {
        gcCinematicInstance* pFound = nullptr;
        gcCinematicInstance* pInstance = gcCinematicInstance::s_pFirstActive;
        while (pInstance && !pFound) {
            if (pInstance->GetCinematic() == pCinematic && (bAnyInitiator || pInstance->m_initiator == initiator))
                pFound = pInstance;
            pInstance = pInstance->GetNextActive();
            // The list is circular, so coming back to the head means all were seen. A single
            // instance links to itself and ends here after one step, with a match already kept in
            // pFound; an empty list never enters the loop.
            if (pInstance == gcCinematicInstance::s_pFirstActive)
                break;
        }
        if (!pFound)
            return;
        pFound->Stop(true);
    }
}

float gcDoPlayCinematic::Evaluate() const
{
    // The gate comes before the switch, so it holds back the stopping ops as well as the playing
    // ones.
    if (!gcMayLoadOnThisConsole())
        return 0.0f;
    // The map may be null. The ops that play or queue then do nothing, while the stopping ops do
    // not use it.
    gcMap* const pMap = gcMap::Get();
    switch (m_nOp) {
    case Play:
    case PlayExternal: {
        gcCinematic* const pCinematic = ChosenCinematic();
        if (!pCinematic)
            return 0.0f;
        gcExpression const* const pParameter = m_arguments[0];
        // The parameter is optional: without an expression in the list the cinematic gets 0.0.
        float const fParameter = pParameter ? pParameter->Evaluate() : 0.0f;
        // The map chains the cinematic after the initiator's playing one,
        // or starts a new instance.
        if (pMap)
            pMap->PlayCinematic(pCinematic, InitiatorHandle(m_pInitiator), fParameter, false);
        break;
    }
    case PlayStreamed:
        // A default GUID means that no streamed cinematic was chosen, so nothing is queued.
        if (pMap && m_streamedCinematic != cGUID())
            pMap->QueueStreamedCinematic(cGUIDT<gcStreamedCinematic>(m_streamedCinematic));
        break;
    case StopStreamed: {
        gcStreamedCinematic* const pCurrent = gcStreamedCinematic::GetCurrent();
        // The current streamed cinematic can exist without an instance, so both pointers are
        // tested.
        if (pCurrent && pCurrent->GetInstance())
            pCurrent->GetInstance()->Stop(true);
        break;
    }
    case PlayStreamedByIndex:
        if (gcStreamedCinematicConfig const* const pConfig =
                gcFindStreamedCinematicConfig(this, m_streamedGroup, m_streamedIndex);
            pConfig && pMap)
            pMap->QueueStreamedCinematic(pConfig->m_cinematic);
        break;
    case Stop:
    case StopExternal:
        // Without an initiator this stops all running instances of the cinematic; with one, only
        // those started for it.
        if (gcCinematic const* const pCinematic = ChosenCinematic())
            StopInstances(pCinematic, InitiatorHandle(m_pInitiator));
        break;
    default: break;
    }
    return 0.0f;
}

void gcDoPlayCinematic::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "%sCinematic( ", "???");
    char initiator[s_nActionArgumentText] = "<none>";
    if (m_pInitiator.Get()) {
        // The helper appends, so the default text has to be emptied first or it would stand in
        // front of the name.
        initiator[0] = 0;
        gcAppendReferenceText(initiator, *m_pInitiator.Get());
    }
    switch (m_nOp) {
    case PlayStreamed:
        AppendStreamedName(pBuffer, m_streamedCinematic);
        AppendTextF(pBuffer, ", %s", initiator);
        break;
    case Play:
    case Stop: AppendTextF(pBuffer, "%s, %s", m_cinematic.GetName(), initiator); break;
    case PlayExternal:
    case StopExternal: AppendTextF(pBuffer, "%s, %s", m_externalCinematic.GetName(), initiator); break;
    case PlayStreamedByIndex:
        gcAppendValueText(pBuffer, m_streamedGroup);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_streamedIndex);
        AppendTextF(pBuffer, ", %s", initiator);
        break;
    default: break;
    }
    // The parameter and the closing bracket follow as the action's child.
    AppendText(pBuffer, m_arguments[0] ? ", " : " ");
}

gcDoPlayMovie::gcDoPlayMovie(cBase* pOwner)
    : gcActionT(pOwner), m_pInitiator(this), m_parameter(this), m_streamedGroup(this), m_streamedIndex(this),
      m_pNameValue(this)
{
}

// The name value wins over the name field whenever it is set, even if its text turns out empty.
void gcDoPlayMovie::GetMovieName(char (&name)[s_nNameCapacity]) const
{
    if (gcStringValue const* const pValue = m_pNameValue.Get()) {
        char16_t text[gcStringValue::s_nSetCapacity];
        // Ending the buffer up front keeps it a valid empty string should the value write nothing.
        text[0] = 0;
        pValue->Get(text, gcStringValue::s_nSetCapacity);
        cStrCopy(name, text, s_nNameCapacity);
    } else
        cStrCopy(name, m_name.Get(), s_nNameCapacity);
}

float gcDoPlayMovie::Evaluate() const
{
    // This comes before the gate and the local playback. The message carries the name field and
    // the skippable flag, but nothing about a cinematic.
    if (gcNetGame::IsHostSide()) {
        gcMsgPlayMovie message;
        message.m_name = m_name;
        message.m_bFlag = m_bSkippable;
        gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable, message, 1, 0);
        // The flush pushes the message out now, because PlayMovie below does not return until the
        // movie is over. Without a game socket there is nothing to flush.
        if (nwSocket* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket()))
            pSocket->FlushAll();
    }
    if (!gcMayLoadOnThisConsole())
        return 0.0f;
    cHandle const initiator = InitiatorHandle(m_pInitiator);

    // Null stays in place for the plain Movie op and means a movie without a cinematic. The ops
    // that name a cinematic return early instead when it does not resolve.
    gcCinematic* pCinematic = nullptr;
    switch (m_nOp) {
    case MovieWithCinematic:
        pCinematic = m_cinematic.Get();
        if (!pCinematic)
            return 0.0f;
        break;
    case MovieWithExternalCinematic: {
        gcExternalCinematic* const pExternal = m_externalCinematic.Get();
        if (!pExternal)
            return 0.0f;
        pCinematic = &pExternal->m_cinematic;
        break;
    }
    case MovieWithStreamedCinematic:
    case MovieWithStreamedCinematicByIndex: {
        // The GUID starts as the action's own field; the by-index op replaces it with the one from
        // the configuration, and only the direct op tests it for being unset.
        cGUIDT<gcStreamedCinematic> guid(m_streamedCinematic);
        if (m_nOp == MovieWithStreamedCinematicByIndex) {
            gcStreamedCinematicConfig const* const pConfig =
                gcFindStreamedCinematicConfig(this, m_streamedGroup, m_streamedIndex);
            if (!pConfig)
                return 0.0f;
            guid = pConfig->m_cinematic;
        } else if (guid == cGUIDT<gcStreamedCinematic>())
            return 0.0f;
        if (gcMap* const pMap = gcMap::Get())
            pMap->QueueStreamedCinematic(guid);
        // This is the marker from the header, not an object. It passes a null test, so whoever
        // receives it must compare it with the marker before following it.
        pCinematic = s_pQueuedStreamedCinematic;
        break;
    }
    default: break;
    }

    // The name becomes a path on the disc: only a plain name is played.
    char name[s_nNameCapacity];
    GetMovieName(name);
    if (!gcMsgPlayMovie::IsPlainName(name) || !gcGame::s_pGame)
        return 0.0f;
    gcGame::s_pGame->PlayMovie(name, m_bSkippable, pCinematic, initiator, m_parameter.Evaluate());
    return 0.0f;
}

void gcDoPlayMovie::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "PlayMovie( ");
    // A set name value takes the place of the name field here too, in step with GetMovieName.
    if (gcStringValue const* const pValue = m_pNameValue.Get())
        pValue->GetName(pBuffer);
    else
        AppendText(pBuffer, m_name.Get());
    switch (m_nOp) {
    case MovieWithCinematic: AppendTextF(pBuffer, ", Cinematic=%s", m_cinematic.GetName()); break;
    case MovieWithExternalCinematic:
        AppendTextF(pBuffer, ", ExternalCinematic=%s", m_externalCinematic.GetName());
        break;
    case MovieWithStreamedCinematic:
        AppendText(pBuffer, ", StreamedCinematic=");
        AppendStreamedName(pBuffer, m_streamedCinematic);
        break;
    case MovieWithStreamedCinematicByIndex:
        AppendText(pBuffer, ", StreamedCinematic=");
        gcAppendValueText(pBuffer, m_streamedGroup);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_streamedIndex);
        break;
    default: break;
    }
    AppendText(pBuffer, " )");
}
