/*
 * Passes a movie's name, timeline, initiator and start time from the server to its clients, and
 * plays it there once the name has passed IsPlainName.
 */
#include "net/messages/gcMsgPlayMovie.h"

#include "camera/gcCinematic.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcGame.h"
#include "net/messages/gcMsgReceive.h"

#include <cstring>

GC_MSG_REGISTER(gcMsgPlayMovie, 0)

bool gcMsgPlayMovie::IsPlainName(char const* pName)
{
    // Null and empty are tested first, so the searches get a real string. "intro" passes; "a/b",
    // "c:x" and "a..b" do not.
    return pName && *pName && !std::strpbrk(pName, "/\\:") && !std::strstr(pName, "..");
}

void gcMsgPlayMovie::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_name.Write(stream);
    stream.Write(m_bFlag ? 1u : 0u, 1, false);
    m_cinematic.Write(stream);
    m_initiator.Write(stream);
    stream.Write(m_fStartTime, true);
}

void gcMsgPlayMovie::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_name.Read(stream);
    m_bFlag = gcMsgReceive::ReadBit(stream);
    m_cinematic.Read(stream);
    m_initiator.Read(stream);
    stream.Read(m_fStartTime, true);
    gcGame* const pGame = gcGame::s_pGame;
    // The name is tested on the receiving side, just before use, so a bad one plays nothing
    // whatever the sender did.
    if (stream.m_bOverflow || !pGame || !IsPlainName(m_name.Get()))
        return;
    // A handle naming no external cinematic plays the movie without a
    // timeline.
    auto* const pExternal = dcast<gcExternalCinematic*>(m_cinematic.Get());
    pGame->PlayMovie(m_name.Get(), m_bFlag, pExternal ? &pExternal->m_cinematic : nullptr, m_initiator, m_fStartTime);
}
