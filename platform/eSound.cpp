/*
 * Keeps a sound's place in its world's ring and its hold on an audio channel in step with its
 * flags. SetSoundFlagsOnOff enters or leaves the ring, Play asks for a channel when none is held,
 * and Update advances the play time and hands the offsets on. Play passes that time as the start
 * offset, so a restart continues from it.
 */
#include "platform/eSound.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "platform/eAudio.h"
#include "platform/eSoundData.h"
#include "world/eWorld.h"

namespace {

constexpr unsigned int kSoundVersion = 1;

} // namespace

C_TYPE_DEFINE(eSound, cBase, .m_nTypeId = 93);

eSound::eSound(cBase* pOwner) : cBase(pOwner) {}

eSound::~eSound()
{
    if (m_pWorld)
        m_pWorld->RemoveSound(this);
    // A channel must not outlive the sound it points back to.
    Stop();
}

void eSound::Write(cFile& file) const
{
    cWriteBlock block(file, kSoundVersion);
    block.End();
}

bool eSound::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kSoundVersion, true);
    if (block.GetVersion() != kSoundVersion) {
        block.Skip();
        return false;
    }
    return true;
}

void eSound::AssignCopy(cBase const* pSource)
{
    auto const* pSound = dcast<eSound const*>(pSource);
    if (!pSound || pSound == this)
        return;
    m_pWorld = pSound->m_pWorld;
    m_nFlags = pSound->m_nFlags;
    m_nAttachment = pSound->m_nAttachment;
    for (int i = 0; i < 4; ++i)
        m_position[i] = pSound->m_position[i];
    m_playTime = pSound->m_playTime;
    // The links are copied as bare values: the source's neighbours are not told of this sound, so
    // a linked source must not be copied.
    m_pPrev = pSound->m_pPrev;
    m_pNext = pSound->m_pNext;
    m_soundData = pSound->m_soundData;
    m_nChannel = pSound->m_nChannel;
    m_nRemote = pSound->m_nRemote;
    m_fFrequencyOffset = pSound->m_fFrequencyOffset;
    m_fVolumeOffset = pSound->m_fVolumeOffset;
    m_fVolume = pSound->m_fVolume;
    m_fPitch = pSound->m_fPitch;
}

void eSound::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                             unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_soundData.Get(), pVisitor, pData, nFlags);
}

void eSound::SetSoundFlagsOnOff(unsigned int nSet, unsigned int nClear)
{
    // Clearing wins over setting: flags 0x1 with nSet 0x4 and nClear 0x5 become 0.
    auto const nNew = static_cast<uint16_t>((m_nFlags | nSet) & ~nClear);
    if (nNew == m_nFlags)
        return;
    // A refusal drops the whole change, so other bits passed in the same call are not stored
    // either.
    if ((nNew & FLAG_ON) && !m_soundData.Get())
        return;
    uint16_t const nOld = m_nFlags;
    m_nFlags = nNew;
    if ((nNew & FLAG_ON) && !(nOld & FLAG_ON)) {
        if (m_pWorld)
            m_pWorld->AddSound(this);
        m_nFlags |= FLAG_JUST_STARTED;
    } else if (!(nNew & FLAG_ON) && (nOld & FLAG_ON)) {
        if (m_pWorld)
            m_pWorld->RemoveSound(this);
        m_fFrequencyOffset = 0.0f;
    }
}

void eSound::PassOffsets() const
{
    eAudio::SetSoundFrequencyOffset(m_nChannel, m_fFrequencyOffset, (m_nFlags & FLAG_SMOOTH_FREQUENCY) != 0);
    // The channel's field is written directly, so the index is checked first. The negated
    // comparison also sends NaN to 0; 1.5 becomes 1.
    if (eAudio::IsPlayingSound(m_nChannel)) {
        float const f = m_fVolumeOffset;
        eAudio::s_channels[m_nChannel].m_fVolumeOffset = !(f > 0.0f) ? 0.0f : (f < 1.0f ? f : 1.0f);
    }
}

void eSound::Play()
{
    if (m_nChannel >= 0)
        return;
    m_nChannel = static_cast<int16_t>(eAudio::PlaySound(m_soundData, this, 0, m_playTime, true, m_fPitch, m_nRemote));
    if (m_nChannel >= 0)
        PassOffsets();
}

void eSound::Stop()
{
    if (eAudio::IsPlayingSound(m_nChannel))
        eAudio::StopSound(m_nChannel, 0);
}

void eSound::Update(cTimeValue dt)
{
    // A zero step returns before the just-started flag is cleared and so does not use up the
    // exempt update: switched on at time 0, steps of 0, 5 and 5 ticks give 0, 0 and 5.
    if (dt.m_nTicks == 0 || !(m_nFlags & FLAG_ON))
        return;
    if (m_nFlags & FLAG_JUST_STARTED)
        m_nFlags &= ~FLAG_JUST_STARTED;
    else
        m_playTime += dt;
    if (m_nChannel >= 0)
        PassOffsets();
}
