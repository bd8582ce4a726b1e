/*
 * Answers questions about a console user for scripts, and for direct callers through the static
 * Evaluate. The member Evaluate turns the user value into an id from 0 to 15 and hands it to the
 * static one, which tests one bit in the mask chosen by status. Masks and current id are read from
 * eUser at each call.
 */
#include "values/gcValUserStatus.h"

#include "platform/eUser.h"

#include <iterator>

C_TYPE_DEFINE(gcValUserStatus, gcValue, .m_nTypeId = 649);

namespace {

using V = gcValUserStatus;

constexpr gcActionField<V> s_fields[] = {gcField<&V::m_nStatus>(), gcField<&V::m_user>()};

// The users the masks hold, one bit each.
constexpr int kNumUsers = 16;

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

gcActionForm<gcValUserStatus> const gcValUserStatus::s_form{1, 1, 1, s_fields};

namespace {
gcValueClass const s_classes[] = {gcValueClassOf<V>("gcValUserStatus")};
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

float gcValUserStatus::Evaluate() const
{
    if (m_nStatus == CurrentUserId)
        return Evaluate(CurrentUserId, 0);
    int const nUser = gcValueToInt(m_user);
    // -1 must be resolved here: the static Evaluate takes an unsigned short, where it would become
    // 65535 and give 0.0.
    int const nId = nUser == -1 ? eUser::s_nCurUserId : nUser;
    // Any other id names no user (and never a shift of 16 or more).
    if (nId < 0 || nId >= kNumUsers)
        return 0.0f;
    return Evaluate(static_cast<gcStatus>(m_nStatus), static_cast<unsigned short>(nId));
}

void gcValUserStatus::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "User.%s( ", "???");
    if (m_nStatus != CurrentUserId)
        m_user.GetText(pBuffer);
    AppendText(pBuffer, " )");
}

float gcValUserStatus::Evaluate(gcStatus status, unsigned short nUser)
{
    // Comes before the table lookup because kMasks holds null at this status.
    if (status == CurrentUserId)
        return static_cast<float>(eUser::s_nCurUserId);
    if (status < 0 || status >= static_cast<int>(std::size(kMasks)) || nUser >= kNumUsers)
        return 0.0f;
    // With mask 0x0005, user 2 gives 5 >> 2 = 1, so 1.0; user 1 gives 2, whose low bit is clear,
    // so 0.0.
    return (*kMasks[status] >> nUser) & 1u ? 1.0f : 0.0f;
}
