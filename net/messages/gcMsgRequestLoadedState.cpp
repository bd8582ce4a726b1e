#include "net/messages/gcMsgRequestLoadedState.h"

nwMsgType const gcMsgRequestLoadedState::s_type{s_nTypeId, 0, "gcMsgRequestLoadedState"};
