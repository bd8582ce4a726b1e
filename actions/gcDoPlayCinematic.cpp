#include "actions/gcDoPlayCinematic.h"

#include "net/gcNetGame.h"
#include "net/messages/gcMsgPlaySound.h"
#include "platform/eSoundData.h"

#include <cmath>

C_TYPE_DEFINE(gcDoPlay2dSound, gcAction, .m_nTypeId = 249, .m_nFlags = 128);

namespace {

using Sound = gcDoPlay2dSound;

constexpr gcActionField<Sound> s_soundFields[] = {
    gcField<&Sound::m_nOp>(),    gcField<&Sound::m_sound>(), gcField<&Sound::m_time>(),
    gcField<&Sound::m_nGroup>(), gcField<&Sound::m_pitch>(), gcField<&Sound::m_bNetwork>(10),
};

// The peers hear of a sound reliably, on every connection.
constexpr nwConnection::nwSendMethod kSendMethod = nwConnection::nwSendMethod_Reliable;
constexpr unsigned int kSendMask = 1;

void TellPeers(cHandleT<eSoundData> const& sound, bool bStop)
{
    gcMsgPlaySound message;
    message.m_sound = sound;
    message.m_bStop = bStop;
    gcNetGame::SendToAll(kSendMethod, message, kSendMask, 0);
}

} // namespace

gcActionForm<gcDoPlay2dSound> const gcDoPlay2dSound::s_form{10, 9, 10, s_soundFields};

namespace {
gcActionClass const s_classes[] = {gcActionClassOf<Sound>("gcDoPlay2dSound")};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoPlay2dSound::gcDoPlay2dSound(cBase* pOwner) : gcActionT(pOwner), m_sound(this), m_time(this), m_pitch(this) {}

float gcDoPlay2dSound::PitchRatio(float fSemitones)
{
    return static_cast<float>(std::pow(s_fSemitone, static_cast<double>(fSemitones)));
}

float gcDoPlay2dSound::Evaluate() const
{
    cTimeValue const time(gcSecondsToTicks(m_time.Evaluate()));
    bool const bTellPeers = m_bNetwork && (gcNetGame::s_nFlags & gcNetGame::s_nRunning);
    switch (m_nOp) {
    case PlaySound: {
        eSoundData* const pSound = m_sound.Get(true);
        if (!pSound)
            return 0.0f;
        float const fRatio = PitchRatio(m_pitch.Evaluate());
        cHandleT<eSoundData> const handle(pSound);
        eAudio::PlaySound(handle, nullptr, time, cTimeValue(0), false, fRatio, -1);
        if (bTellPeers)
            TellPeers(handle, false);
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
    default: AppendText(pBuffer, "?\?\?( "); break;
    }
    if (m_time.Get()) {
        AppendText(pBuffer, ", over ");
        gcAppendValueText(pBuffer, m_time);
        AppendText(pBuffer, " seconds");
    }
    AppendText(pBuffer, " )");
}
