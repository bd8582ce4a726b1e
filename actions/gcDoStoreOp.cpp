/*
 * Passes script commands to two network services, the lobby's store and statistics tracking. Both
 * Evaluate methods fetch their service first and give up without it, then convert just the
 * arguments the chosen op takes: texts are narrowed into fixed buffers on the stack and numbers
 * are truncated where the call wants an integer. Store ops report nothing back, while some
 * statistics ops return the service's answer.
 */
#include "actions/gcDoStoreOp.h"

#include "net/nwNetwork.h"
#include "net/nwStatsTracking.h"
#include "values/gcValuePattern.h"

C_TYPE_DEFINE(gcDoStoreOp, gcAction, .m_nTypeId = 618);
C_TYPE_DEFINE(gcDoStatsTrackingOp, gcAction, .m_nTypeId = 231, .m_nFlags = 128);

namespace {

using Store = gcDoStoreOp;
using Stats = gcDoStatsTrackingOp;

constexpr gcActionField<Store> s_storeFields[] = {
    gcField<&Store::m_nOp>(),
    gcField<&Store::m_first>(),
    gcField<&Store::m_second>(),
    gcField<&Store::m_pName>(),
};
constexpr gcActionField<Stats> s_statsFields[] = {
    gcField<&Stats::m_nOp>(),        gcField<&Stats::m_first>(),       gcField<&Stats::m_second>(),
    gcField<&Stats::m_pFirstText>(), gcField<&Stats::m_pSecondText>(),
};

} // namespace

gcActionForm<gcDoStoreOp> const gcDoStoreOp::s_form{1, 1, 1, s_storeFields};
gcActionForm<gcDoStatsTrackingOp> const gcDoStatsTrackingOp::s_form{1, 1, 1, s_statsFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Store>("gcDoStoreOp"),
    gcActionClassOf<Stats>("gcDoStatsTrackingOp"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoStoreOp::gcDoStoreOp(cBase* pOwner) : gcActionT(pOwner), m_first(this), m_second(this), m_pName(this) {}

float gcDoStoreOp::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    char name[s_nNameSize] = "";
    // Only ops 0 to 3 take a name; for the others the buffer stays an empty string and the name
    // value is not read.
    if (m_nOp >= 0 && m_nOp <= 3)
        gcNarrowText(m_pName, name, s_nNameSize);
    switch (m_nOp) {
    // This op truncates its number, so 2.7 is sent as 2, while op 1 sends 2.7 itself.
    case 0: pLobby->StoreCommand0(name, gcValueToInt(m_first)); break;
    case 1: {
        // The second value first; both as they are, not truncated.
        float const fSecond = m_second.Evaluate();
        // C++ leaves the order in which call arguments are evaluated open; the separate statement
        // for the second value fixes it.
        pLobby->StoreCommand1(name, m_first.Evaluate(), fSecond);
        break;
    }
    case 2: pLobby->StoreCommand2(name); break;
    case 3: pLobby->StoreCommand3(name); break;
    case 4: pLobby->StoreCommand4(); break;
    default: break;
    }
    // The same result as without a lobby, so the script cannot tell whether a command was sent.
    return 0.0f;
}

void gcDoStoreOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "Store.%s( ", "???");
    if (m_nOp >= 0 && m_nOp <= 3)
        gcAppendStringName(pBuffer, m_pName, "???");
    // Ops 0 and 1 show the first value, and op 1 alone the second, matching what Evaluate passes
    // on.
    if (m_nOp == 0 || m_nOp == 1) {
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_first);
    }
    if (m_nOp == 1) {
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_second);
    }
    AppendText(pBuffer, " )");
}

gcDoStatsTrackingOp::gcDoStatsTrackingOp(cBase* pOwner)
    : gcActionT(pOwner), m_first(this), m_second(this), m_pFirstText(this), m_pSecondText(this)
{
}

float gcDoStatsTrackingOp::Evaluate() const
{
    nwStatsTracking* const pService = nwStatsTracking::Get();
    if (!pService)
        return 0.0f;
    switch (m_nOp) {
    // The buffers end with this case, so the pointers given to the service are good only during
    // the call.
    case StatsCommand0: {
        char first[s_nTextSize];
        char second[s_nTextSize];
        gcNarrowText(m_pFirstText, first, s_nTextSize);
        gcNarrowText(m_pSecondText, second, s_nTextSize);
        pService->StatsCommand0(first, second);
        break;
    }
    case StatsCommand1: pService->StatsCommand1(); break;
    case StatsCommand2: pService->StatsCommand2(); break;
    case StatsCommand3On: pService->StatsCommand3(true); break;
    case StatsCommand3Off: pService->StatsCommand3(false); break;
    case StatsCommand5: pService->StatsCommand5(); break;
    // The ops with an answer return here and skip the 1.0 below. A float holds integers exactly
    // only up to 16777216, so 16777217 would reach the script as 16777216.
    case StatsCommand6: return static_cast<float>(pService->StatsCommand6());
    case StatsQueryOff: return static_cast<float>(pService->StatsQuery(gcValueToInt(m_first), false));
    case StatsCommand8: pService->StatsCommand8(gcValueToInt(m_first)); break;
    case StatsQueryOn: return static_cast<float>(pService->StatsQuery(gcValueToInt(m_first), true));
    default: break;
    }
    return 1.0f;
}

void gcDoStatsTrackingOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "StatsTracking.%s( ", "???");
    // The ops whose calls take the first value; the second value and the texts are not shown for
    // any op.
    if (m_nOp == StatsQueryOff || m_nOp == StatsCommand8 || m_nOp == StatsQueryOn)
        gcAppendValueText(pBuffer, m_first);
    AppendText(pBuffer, " )");
}
