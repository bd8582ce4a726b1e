/*
 * Turns the state of the network, headset, statistics and lobby services into floats that scripts
 * read, and passes a few script writes back. A selector stored in each value picks the reading:
 * Evaluate switches on it, truths leave as 1.0 or 0.0 through Flag, and an unknown selector gives
 * 0.0. The values store their parameters but no results. The statistics documents are reached by
 * an index and a path, and both must be present before a document is fetched. Numbers cross to and
 * from those documents as text, in a form that does not depend on the process's locale.
 */
#include "values/gcValNetworkState.h"

#include "core/cTimeValue.h"
#include "core/cXML.h"
#include "net/gcNetGame.h"
#include "net/nwHeadset.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "net/nwStatsTracking.h"

#include <charconv>
#include <cmath>

C_TYPE_DEFINE(gcValNetworkState, gcValue, .m_nTypeId = 330);
C_TYPE_DEFINE(gcValHeadset, gcLValue, .m_nTypeId = 510);
C_TYPE_DEFINE(gcValStatsTracking, gcLValue, .m_nTypeId = 232);
C_TYPE_DEFINE(gcValStoreInfo, gcLValue, .m_nTypeId = 621);

namespace {

using State = gcValNetworkState;
using Headset = gcValHeadset;
using Stats = gcValStatsTracking;
using StoreInfo = gcValStoreInfo;

// The entries follow the block layout listed in the header, selector first; keep the two in step.
constexpr gcActionField<State> s_stateFields[] = {gcField<&State::m_nSelector>(), gcField<&State::m_interfaceIndex>()};
constexpr gcActionField<Headset> s_headsetFields[] = {gcField<&Headset::m_nSelector>()};
constexpr gcActionField<Stats> s_statsFields[] = {gcField<&Stats::m_nSelector>(), gcField<&Stats::m_index>(),
                                                  gcField<&Stats::m_pPath>()};
constexpr gcActionField<StoreInfo> s_storeFields[] = {gcField<&StoreInfo::m_nSelector>(),
                                                      gcField<&StoreInfo::m_pName>()};

float Flag(bool b) { return b ? 1.0f : 0.0f; }

// Looks the connection up from its handle on each call instead of keeping a pointer. Null means
// there is no client connection, and every caller here tests for it.
nwConnection const* ClientConnection() { return nwSocket::GetConnection(gcNetGame::s_hClientConnection); }

bool IsMode(nwNetwork::nwGameMode nMode) { return nwNetwork::GetGameMode() == nMode; }

// The decimal number at the start of pText, as "%f" reads it in the C
// locale: leading blanks and a '+' sign skipped; 0.0 when no number
// starts there.
float ReadNumber(char const* pText)
{
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return. from_chars skips no blanks itself, so without this loop " 5" would read as 0.0.
    while (*pText == ' ' || (*pText >= '\t' && *pText <= '\r'))
        ++pText;
    // from_chars accepts a minus sign but no plus, so a '+' is stepped over here. "+-5" keeps its
    // '+', which makes the parse fail and give 0.0 rather than -5.
    if (*pText == '+' && pText[1] != '-')
        ++pText;
    char const* const pEnd = pText + std::char_traits<char>::length(pText);
    float f = 0.0f;
    // The parse stops at the first character that cannot continue the number, so "12.5km" gives
    // 12.5.
    std::from_chars_result const result = std::from_chars(pText, pEnd, f);
    // Out of range reads as the infinity of its sign, as "%f" does.
    if (result.ec == std::errc::result_out_of_range)
        return *pText == '-' ? -HUGE_VALF : HUGE_VALF;
    return result.ec == std::errc() ? f : 0.0f;
}

// The client connection's count, 1 whatever its state; else the game
// socket's connections that are not closed; 0 without either.
int ConnectionCount()
{
    if (ClientConnection())
        return 1;
    nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
    if (!pSocket)
        return 0;
    int nCount = 0;
    // The socket's slots hold handles, so each is resolved before its state is read. With four
    // slots, one resolving to no connection and one closed, the count is 2.
    for (int i = 0; i < pSocket->GetMaxConnections(); ++i) {
        nwConnection const* const pConnection = nwSocket::GetConnection(pSocket->GetConnection(i));
        if (pConnection && pConnection->m_nState != nwConnection::s_nClosed)
            ++nCount;
    }
    return nCount;
}

} // namespace

gcActionForm<gcValNetworkState> const gcValNetworkState::s_form{2, 2, 2, s_stateFields};
gcActionForm<gcValHeadset> const gcValHeadset::s_form{1, 1, 1, s_headsetFields};
gcActionForm<gcValStatsTracking> const gcValStatsTracking::s_form{1, 1, 1, s_statsFields};
gcActionForm<gcValStoreInfo> const gcValStoreInfo::s_form{1, 1, 1, s_storeFields};

namespace {
// The three settable types name gcLValue as their base, matching their type definitions above; the
// network state is read-only and leaves the argument out.
gcValueClass const s_classes[] = {
    gcValueClassOf<State>("gcValNetworkState"),
    gcValueClassOf<Headset, gcLValue>("gcValHeadset"),
    gcValueClassOf<Stats, gcLValue>("gcValStatsTracking"),
    gcValueClassOf<StoreInfo, gcLValue>("gcValStoreInfo"),
};
// Takes the table during static initialisation, so no explicit call is needed. It must stay below
// the table, since objects in one file are initialised in order of definition.
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcValNetworkState::gcValNetworkState(cBase* pOwner) : gcValueT(pOwner), m_interfaceIndex(this) {}

float gcValNetworkState::Evaluate() const
{
    uint32_t const nFlags = gcNetGame::s_nFlags;
    switch (m_nSelector) {
    case IsNetworkMode: return Flag(!IsMode(nwNetwork::nwGameMode_None));
    case IsClient: return Flag((nFlags & gcNetGame::s_nClient) != 0);
    // Gives 0.0 only when the running flag is set without the server flag. With the running flag
    // clear it gives 1.0, so a script that asks for the host also passes when no net game runs.
    case IsHost: return Flag(!((nFlags & gcNetGame::s_nRunning) && !(nFlags & gcNetGame::s_nServer)));
    // Either of two states counts as connecting, the plain one and the lobby's. IsConnected below
    // tests a single state, so the two selectors cannot both be 1.0 for the same state.
    case IsConnecting: {
        nwConnection const* const pConnection = ClientConnection();
        return Flag(pConnection &&
                    (pConnection->m_nState == nwConnection::s_nConnecting ||
                     pConnection->m_nState == nwConnection::s_nLobbyConnecting));
    }
    case IsConnected: {
        nwConnection const* const pConnection = ClientConnection();
        return Flag(pConnection && pConnection->m_nState == nwConnection::s_nConnected);
    }
    case ServerReady: return Flag(gcNetGame::IsServerReady());
    case NumInterfaces: return static_cast<float>(nwNetwork::GetNumInterfaces());
    case SelectedInterface: return static_cast<float>(nwNetwork::GetSelectedInterface());
    case IsValidInterface: return Flag(nwNetwork::IsInterfaceValid(gcValueToInt(m_interfaceIndex)));
    // Both selectors share one count, so with a client connection NumPeers is 1 as well.
    case NumConnections:
    case NumPeers: return static_cast<float>(ConnectionCount());
    case MaxConnections: return static_cast<float>(gcNetGame::s_nMaxConnections);
    case LastError: return static_cast<float>(nwNetwork::s_lastError);
    case LastPlatformError: return static_cast<float>(nwNetwork::GetLastPlatformError());
    case LastPlatformSubError: return static_cast<float>(nwNetwork::GetLastPlatformSubError());
    case InterfaceStarted: return Flag(nwNetwork::IsInterfaceStarted());
    case InterfaceStarting: return Flag(nwNetwork::IsInterfaceStarting());
    case CheckingSecurity: return Flag(nwNetwork::IsCheckingSecurity());
    case InterfaceSecure: return Flag(nwNetwork::IsInterfaceSecure());
    case CableConnected: return Flag(nwNetwork::IsInterfaceCableConnected());
    case InterfaceNeedsStart: return Flag(nwNetwork::IsInterfaceNeedsStart());
    case IsAdhoc: return Flag(IsMode(nwNetwork::nwGameMode_AdHoc));
    case IsLan: return Flag(IsMode(nwNetwork::nwGameMode_LAN));
    case IsInternet: return Flag(IsMode(nwNetwork::nwGameMode_Internet));
    // Without a client connection the result is 1.0, a full second, so a missing link does not
    // read like an instant one. Quality, by contrast, gives 0.0 in that case.
    case Ping: {
        nwConnection const* const pConnection = ClientConnection();
        if (!pConnection)
            return 1.0f;
        // Whole ticks of the smoothed round trip, in single precision.
        float const fTicks = pConnection->m_fSmoothedRoundTrip * static_cast<float>(cTimeValue::TICKS_PER_SECOND);
        // Going to whole ticks and back drops the fraction of a tick. If a tick were 1/60 second,
        // a round trip of 0.055 would be 3.3 ticks, cut to 3, and read as 0.05.
        return static_cast<float>(cTruncSatNaNMin<int>(fTicks)) * cTimeValue::SECONDS_PER_TICK;
    }
    case Quality: {
        nwConnection const* const pConnection = ClientConnection();
        return pConnection ? pConnection->GetQuality() : 0.0f;
    }
    // The exact opposite of IsNetworkMode: both test for the mode None.
    case IsOffline: return Flag(IsMode(nwNetwork::nwGameMode_None));
    default: return 0.0f;
    }
}

void gcValNetworkState::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "NetworkState.%s( ", "???");
    // Only the selector that uses the index prints it; the others leave the brackets empty.
    if (m_nSelector == IsValidInterface)
        gcAppendValueText(pBuffer, m_interfaceIndex);
    AppendText(pBuffer, " )");
}

// The headset functions are static, so there is no service pointer to test first, unlike in the
// statistics and Store values.
float gcValHeadset::Evaluate() const
{
    switch (m_nSelector) {
    case HeadsetAvailable: return Flag(nwHeadset::IsHeadsetAvailable());
    case Channel: return static_cast<float>(nwHeadset::GetChannel());
    case VoiceAllowed: return Flag(nwHeadset::IsVoiceAllowed());
    default: return 0.0f;
    }
}

void gcValHeadset::Set(float fValue)
{
    if (m_nSelector == Channel)
        nwHeadset::SetChannel(cTruncSatNaNMin<int>(fValue));
    else if (m_nSelector == VoiceAllowed)
        nwHeadset::AllowVoice(fValue != 0.0f);
}

void gcValHeadset::GetText(char* pBuffer) const { AppendTextF(pBuffer, "Headset[%s]", "???"); }

gcValStatsTracking::gcValStatsTracking(cBase* pOwner) : gcValueT(pOwner), m_index(this), m_pPath(this) {}

// Narrows the path's text into the caller's buffer. Taking the array by reference makes the
// compiler refuse a buffer of another size. Each caller tests that the path is present first.
void gcValStatsTracking::ReadPath(char (&path)[s_nPathSize]) const { gcNarrowText(m_pPath, path, s_nPathSize); }

float gcValStatsTracking::Evaluate() const
{
    nwStatsTracking* const pService = nwStatsTracking::Get();
    if (!pService)
        return 0.0f;
    switch (m_nSelector) {
    // The selectors run against the states: selector 0 asks for state 2 and selector 2 asks for
    // state 0.
    case IsState2: return Flag(pService->GetStatsState() == 2);
    case IsState1: return Flag(pService->GetStatsState() == 1);
    case IsState0: return Flag(pService->GetStatsState() == 0);
    case Query3: return static_cast<float>(pService->StatsQuery3());
    case Flag4: return Flag(pService->StatsFlag4(gcValueToInt(m_index)));
    case Flag5: return Flag(pService->StatsFlag5(gcValueToInt(m_index)));
    case Flag6: return Flag(pService->StatsFlag6(gcValueToInt(m_index)));
    // GetXmlValue tests the index and path itself, so nothing is checked here.
    case NumberA:
    case NumberB: return GetXmlValue(pService);
    case CountA:
    case CountB:
    case HasAttributeA:
    case HasAttributeB: {
        if (!m_index.Get() || !m_pPath.Get())
            return 0.0f;
        int const nIndex = gcValueToInt(m_index);
        char path[s_nPathSize];
        ReadPath(path);
        // The A selectors read from GetRecord and the B selectors from GetOtherRecord. GetXmlValue
        // makes the same split for the numbers, so a change to one belongs in the other.
        bool const bDocumentA = m_nSelector == CountA || m_nSelector == HasAttributeA;
        cXML const* const pDocument = bDocumentA ? pService->GetRecord(nIndex) : pService->GetOtherRecord(nIndex);
        if (!pDocument)
            return 0.0f;
        if (m_nSelector == CountA || m_nSelector == CountB)
            return static_cast<float>(pDocument->NumElements(path));
        return Flag(pDocument->HasAttribute(path));
    }
    default: return 0.0f;
    }
}

// Makes its own null tests, the service included, since it is public and can be called without
// passing through Evaluate. Any selector but NumberA takes its document from GetOtherRecord.
float gcValStatsTracking::GetXmlValue(nwStatsTracking const* pService) const
{
    if (!pService || !m_index.Get() || !m_pPath.Get())
        return 0.0f;
    int const nIndex = gcValueToInt(m_index);
    char path[s_nPathSize];
    ReadPath(path);
    cXML const* const pDocument =
        m_nSelector == NumberA ? pService->GetRecord(nIndex) : pService->GetOtherRecord(nIndex);
    if (!pDocument)
        return 0.0f;
    char const* const pText = pDocument->GetText(path);
    return pText ? ReadNumber(pText) : 0.0f;
}

void gcValStatsTracking::Set(float fValue)
{
    nwStatsTracking* const pService = nwStatsTracking::Get();
    // The pointer tests belong here because SetXmlValue uses the service, index and path without
    // testing them.
    if (m_nSelector == NumberA && pService && m_index.Get() && m_pPath.Get())
        SetXmlValue(pService, fValue);
}

// The service, index and path must be present, which Set ensures. The number is kept as text of
// six significant digits, so precision can be lost: 1234567 is stored as "1.23457e+06", which
// ReadNumber turns into 1234570.
void gcValStatsTracking::SetXmlValue(nwStatsTracking* pService, float fValue)
{
    int const nIndex = gcValueToInt(m_index);
    char path[s_nPathSize];
    ReadPath(path);
    cXML* const pDocument = pService->GetWritableRecord(nIndex);
    if (!pDocument)
        return;
    // "%g" of the C locale, whatever the process's: the shortest of the
    // fixed and exponent forms at six significant digits.
    char text[s_nNumberSize];
    // to_chars writes no terminator, so one byte is held back for the line below. Six digits with
    // sign, point and exponent need at most 12 characters, as in "-1.17549e-38", so the 31 offered
    // suffice and the result's error code needs no test.
    std::to_chars_result const result =
        std::to_chars(text, text + s_nNumberSize - 1, fValue, std::chars_format::general, 6);
    *result.ptr = '\0';
    pDocument->SetText(path, text, true);
}

void gcValStatsTracking::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "StatsTracking.%s", "???");
    // Without a path the square brackets are left out too.
    if (m_pPath.Get()) {
        AppendText(pBuffer, "[");
        gcAppendStringName(pBuffer, m_pPath, "");
        AppendText(pBuffer, "]");
    }
}

gcValStoreInfo::gcValStoreInfo(cBase* pOwner) : gcValueT(pOwner), m_pName(this) {}

float gcValStoreInfo::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    char name[s_nNameSize];
    gcNarrowText(m_pName, name, s_nNameSize);
    // The answer to Number is returned as it comes, while Truth goes through Flag and can only be
    // 1.0 or 0.0.
    switch (m_nSelector) {
    case Number: return pLobby->StoreQuery0(name);
    case Truth: return Flag(pLobby->StoreQuery1(name));
    default: return 0.0f;
    }
}

void gcValStoreInfo::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "Store.Get%s( ", "???");
    gcAppendStringName(pBuffer, m_pName, "???");
    AppendText(pBuffer, " )");
}
