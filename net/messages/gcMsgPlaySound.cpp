/*
 * Sends a sound handle with a play or stop bit, and the receiver passes it straight to eAudio.
 */
#include "net/messages/gcMsgPlaySound.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/messages/gcMsgReceive.h"
#include "platform/eAudio.h"
#include "platform/eSoundData.h"

GC_MSG_REGISTER(gcMsgPlaySound, 0)

void gcMsgPlaySound::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_sound.Write(stream);
    stream.Write(m_bStop ? 1u : 0u, 1, false);
}

void gcMsgPlaySound::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    // Any connection that resolves will do, so this works from server to client and from client to
    // server. Read does not relay it.
    if (!gcMsgReceive::FromPeer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_sound.Read(stream);
    m_bStop = gcMsgReceive::ReadBit(stream);
    if (stream.m_bOverflow || !m_sound.Get())
        return;
    if (m_bStop)
        eAudio::StopSound(m_sound, 0);
    else
        eAudio::PlaySound(m_sound, nullptr, 0, 0, false, 1.0f, -1);
}
