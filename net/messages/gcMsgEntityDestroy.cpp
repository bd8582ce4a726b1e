#include "net/messages/gcMsgEntityDestroy.h"

nwMsgType const gcMsgEntityDestroy::s_type{s_nTypeId, 0, "gcMsgEntityDestroy"};

void gcMsgEntityDestroy::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_key.Write(stream);
}
