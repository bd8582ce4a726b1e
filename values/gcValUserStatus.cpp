#include "values/gcValUserStatus.h"

#include "platform/eUser.h"

#include <iterator>

C_TYPE_DEFINE(gcValUserStatus, gcValue, .m_nTypeId = 649);

namespace {

// The mask each bit status reads, by status; null for CurrentUserId.
uint16_t const* const kMasks[] = {
    &eUser::s_nSignedInMask,
    &eUser::s_nGuestMask,
    &eUser::s_nOnlineMask,
    &eUser::s_nSigninChangedMask,
    &eUser::s_nSettingsChangedMask,
    &eUser::s_nUserChangedMask,
    nullptr,
    &eUser::s_nMultiplayerPrivMask,
    &eUser::s_nCommsPrivMask,
    &eUser::s_nCommsFriendsPrivMask,
    &eUser::s_nProfilePrivMask,
    &eUser::s_nProfileFriendsPrivMask,
    &eUser::s_nPurchasePrivMask,
    &eUser::s_nPresencePrivMask,
    &eUser::s_nPresenceFriendsPrivMask,
};

} // namespace

float gcValUserStatus::Evaluate(gcStatus status, unsigned short nUser)
{
    if (status == CurrentUserId)
        return static_cast<float>(eUser::s_nCurUserId);
    if (status < 0 || status >= static_cast<int>(std::size(kMasks)) || nUser >= 16)
        return 0.0f;
    return (*kMasks[status] >> nUser) & 1u ? 1.0f : 0.0f;
}
