// The world's sound ring: the sounds switched on in the world, and which of
// them a listener can hear.
#include "math/mOCS.h"
#include "platform/eAudio.h"
#include "platform/eSound.h"
#include "platform/eSoundData.h"
#include "world/eWorld.h"
#include "world/eWorldRing.h"

namespace {

// Stops a sound's channel at once when it holds an occupied one.
void StopSoundChannel(eSound* pSound)
{
    if (pSound->m_nChannel >= 0 && eAudio::IsPlayingSound(pSound->m_nChannel))
        eAudio::StopSound(pSound->m_nChannel, 0);
}

} // namespace

void eWorld::AddSound(eSound* pSound)
{
    if (!pSound || pSound->m_pNext)
        return;
    eWorldRingAppend<eSound, &eSound::m_pPrev, &eSound::m_pNext>(m_pSoundRing, pSound);
}

void eWorld::RemoveSound(eSound* pSound)
{
    if (!pSound)
        return;
    StopSoundChannel(pSound);
    eWorldRingRemove<eSound, &eSound::m_pPrev, &eSound::m_pNext>(m_pSoundRing, pSound);
}

int eWorld::CullSounds(int nListeners, mOCS const* pListeners, int nMax, eSound** ppOut) const
{
    // Without listeners nothing is heard, and nothing is stopped either.
    if (!m_pSoundRing || nListeners <= 0 || !pListeners)
        return 0;
    // Stopping a one-shot sound's channel switches it off, which takes it
    // off the ring: the walk counts the ring first and goes on from the
    // successor it noted before handling each sound.
    int nInRing = 1;
    for (eSound const* p = m_pSoundRing->m_pNext; p != m_pSoundRing; p = p->m_pNext)
        ++nInRing;
    int nCount = 0;
    eSound* pSound = m_pSoundRing;
    // The count is checked before each entry is written: a maximum of 0 (no
    // channels) writes nothing.
    for (int n = 0; n < nInRing && nCount < nMax; ++n) {
        eSound* pNext = pSound->m_pNext;
        eSoundData const* pData = pSound->m_soundData.Get();
        float const fRange = pData ? pData->m_fMaxDistance : 0.0f;
        if (fRange > 0.0f) {
            float const fRange2 = fRange * fRange;
            bool bAudible = false;
            for (int i = 0; i < nListeners && !bAudible; ++i) {
                float const dx = pSound->m_position[0] - pListeners[i].position.x;
                float const dy = pSound->m_position[1] - pListeners[i].position.y;
                float const dz = pSound->m_position[2] - pListeners[i].position.z;
                bAudible = dx * dx + dy * dy + dz * dz <= fRange2;
            }
            if (bAudible)
                ppOut[nCount++] = pSound;
            else
                StopSoundChannel(pSound);
        }
        pSound = pNext;
    }
    return nCount;
}
