/*
 * Turns the state of the network lobby into numbers a script can test, and switches two lobby
 * options on or off. Each class stores a selector or a state code; evaluating it fetches the
 * lobby, makes the query its selector picks or compares the lobby's state with its code, and
 * returns the result as a float. The field tables and forms tie those stored numbers to their
 * place and version in the data, and the registrar receives the class table while the program's
 * static objects are built.
 */
#include "values/gcValLobbyStatus.h"

#include "net/nwNetwork.h"

C_TYPE_DEFINE(gcValLobbyStatus, gcValue, .m_nTypeId = 496);
C_TYPE_DEFINE(gcValLobbySessionStatus, gcValue, .m_nTypeId = 414);
C_TYPE_DEFINE(gcValLobbyConnectionStatus, gcValue, .m_nTypeId = 386);
// The settable parent gcLValue is named here, in the class's gcValueT base and in its
// gcValueClassOf entry, so the three must change together.
C_TYPE_DEFINE(gcValLobbyOptions, gcLValue, .m_nTypeId = 484);
C_TYPE_DEFINE(gcValLobbyInfo, gcValue, .m_nTypeId = 389);

namespace {

// The selector comes before the status code because that is their order in the stored block;
// swapping them would read each number into the other field.
constexpr gcActionField<gcValLobbyStatus> s_statusFields[] = {gcField<&gcValLobbyStatus::m_nSelector>(),
                                                              gcField<&gcValLobbyStatus::m_nStatus>()};
constexpr gcActionField<gcValLobbySessionStatus> s_sessionFields[] = {gcField<&gcValLobbySessionStatus::m_nState>()};
constexpr gcActionField<gcValLobbyConnectionStatus> s_connectionFields[] = {
    gcField<&gcValLobbyConnectionStatus::m_nState>()};
constexpr gcActionField<gcValLobbyOptions> s_optionsFields[] = {gcField<&gcValLobbyOptions::m_nSelector>()};
constexpr gcActionField<gcValLobbyInfo> s_infoFields[] = {gcField<&gcValLobbyInfo::m_nSelector>()};

float Truth(bool b) { return b ? 1.0f : 0.0f; }

} // namespace

gcActionForm<gcValLobbyStatus> const gcValLobbyStatus::s_form{1, 1, 1, s_statusFields};
gcActionForm<gcValLobbySessionStatus> const gcValLobbySessionStatus::s_form{1, 1, 1, s_sessionFields};
gcActionForm<gcValLobbyConnectionStatus> const gcValLobbyConnectionStatus::s_form{1, 1, 1, s_connectionFields};
gcActionForm<gcValLobbyOptions> const gcValLobbyOptions::s_form{1, 1, 1, s_optionsFields};
gcActionForm<gcValLobbyInfo> const gcValLobbyInfo::s_form{1, 1, 1, s_infoFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<gcValLobbyStatus>("gcValLobbyStatus"),
    gcValueClassOf<gcValLobbySessionStatus>("gcValLobbySessionStatus"),
    gcValueClassOf<gcValLobbyConnectionStatus>("gcValLobbyConnectionStatus"),
    gcValueClassOf<gcValLobbyOptions, gcLValue>("gcValLobbyOptions"),
    gcValueClassOf<gcValLobbyInfo>("gcValLobbyInfo"),
};
// Defined after s_classes because static objects of one source file are initialised in order of
// definition.
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

float gcValLobbyStatus::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    int nStatus = 0;
    switch (m_nSelector) {
    case Status0: nStatus = pLobby->GetStatus0(); break;
    case Status1: nStatus = pLobby->GetStatus1(); break;
    case Status2: nStatus = pLobby->GetStatus2(); break;
    case Status3: nStatus = pLobby->GetStatus3(); break;
    // Returning here skips the comparison below: nStatus would still be 0 and would match a stored
    // code of 0, giving 1.0 for a query that was not made.
    default: return 0.0f;
    }
    return Truth(nStatus == m_nStatus);
}

void gcValLobbyStatus::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "LobbyStatus[%s][", "???");
    // Another selector leaves the second bracket open.
    if (m_nSelector >= Status0 && m_nSelector <= Status3)
        AppendTextF(pBuffer, "%s]", "???");
}

float gcValLobbySessionStatus::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    // The codes must be equal; no state stands in for another, unlike in the connection test.
    return pLobby ? Truth(pLobby->GetSessionState() == m_nState) : 0.0f;
}

void gcValLobbySessionStatus::GetText(char* pBuffer) const { AppendTextF(pBuffer, "LobbyGame.Is%s( )", "???"); }

float gcValLobbyConnectionStatus::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    int const nState = pLobby->GetConnectionState();
    // The extra match works one way. A stored 1 gives 1.0 for states 1 and 3, while a stored 3
    // gives 0.0 for state 1.
    return Truth(nState == m_nState || (m_nState == 1 && nState == 3));
}

void gcValLobbyConnectionStatus::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "LobbyConnection.Is%s( )", "???");
}

float gcValLobbyOptions::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    switch (m_nSelector) {
    case Option0: return Truth(pLobby->GetOption0());
    case Option1: return Truth(pLobby->GetOption1());
    default: return 0.0f;
    }
}

void gcValLobbyOptions::Set(float fValue)
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return;
    // Both 0.0 and -0.0 switch the option off, and 0.5 or -2.0 switch it on. Evaluate reports a
    // truth, so the number set here is not what is read back.
    bool const bOn = fValue != 0.0f;
    if (m_nSelector == Option0)
        pLobby->SetOption0(bOn);
    else if (m_nSelector == Option1)
        pLobby->SetOption1(bOn);
}

void gcValLobbyOptions::GetText(char* pBuffer) const { AppendTextF(pBuffer, "LobbyOptions[%s]", "???"); }

float gcValLobbyInfo::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    switch (m_nSelector) {
    // A float holds whole numbers exactly up to 16777216, so a larger answer from the integer
    // queries may be rounded.
    case 0: return static_cast<float>(pLobby->InfoQuery0());
    case 1: return Truth(pLobby->InfoQuery1());
    case 2: return static_cast<float>(pLobby->InfoQuery2());
    case 4: return Truth(pLobby->InfoQuery4());
    case 5: return Truth(pLobby->InfoQuery5());
    case 6: return static_cast<float>(pLobby->InfoQuery6());
    case 7: return Truth(pLobby->InfoQuery7());
    case 8: return Truth(pLobby->InfoQuery8());
    case 9: return Truth(pLobby->InfoQuery9());
    case 10: return Truth(pLobby->InfoQuery10());
    case 11: return Truth(pLobby->InfoQuery11());
    case 12: return Truth(pLobby->InfoQuery12());
    case 13: return pLobby->InfoQuery13();
    case 14: return Truth(pLobby->InfoQuery14());
    case 15: return Truth(pLobby->InfoQuery15());
    case 17: return Truth(pLobby->InfoQuery17());
    case 18: return Truth(pLobby->InfoQuery18());
    case 19: return Truth(pLobby->InfoQuery19());
    default: return 0.0f;
    }
}

void gcValLobbyInfo::GetText(char* pBuffer) const { AppendTextF(pBuffer, "LobbyInfo[%s]", "???"); }
