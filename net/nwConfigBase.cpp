/*
 * Holds the network settings of the configuration file and reads, writes and copies them. Write
 * and Read share one field order, so a change to it needs a new version and a branch in Read.
 * Construction and destruction also move s_pInstance, through which the current record is reached.
 */
#include "net/nwConfigBase.h"

#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"

#include <cstdlib>
#include <cstring>

constinit nwConfigBase* nwConfigBase::s_pInstance = nullptr;

C_TYPE_DEFINE(nwConfigBase, cBase, .m_nTypeId = 652);

namespace {

// The title's own matchmaking key: a record's default when the environment
// names no other.
constexpr char kDefaultMatchmakingKey[] = "Tq3wPb";
constexpr char kMatchmakingKeySetting[] = "ENGINE_MATCHMAKING_KEY";

// One fixed text field as read: the stored bytes, terminated at the last.
void ReadText(cReadBlock& block, char (&sText)[nwConfigBase::s_nTextSize])
{
    // With 32 bytes per field, at most 31 characters survive; a shorter text keeps its own earlier
    // terminator.
    block.Read(nwConfigBase::s_nTextSize, sText);
    sText[nwConfigBase::s_nTextSize - 1] = '\0';
}

} // namespace

nwConfigBase::nwConfigBase(cBase* pOwner) : cBase(pOwner), m_sGameName{}, m_sMatchmakingKey{}
{
    cStrCopy(m_sGameName, "gmtest", s_nTextSize);
    char const* pKey = std::getenv(kMatchmakingKeySetting);
    // A variable that is set but empty counts as unset, so the default is used.
    cStrCopy(m_sMatchmakingKey, pKey && *pKey ? pKey : kDefaultMatchmakingKey, s_nTextSize);
    s_pInstance = this;
}

nwConfigBase::~nwConfigBase() { s_pInstance = nullptr; }

void nwConfigBase::Write(cFile& file) const
{
    cWriteBlock block(file, 2);
    block.Write(m_nGameVersion);
    block.Write(m_nPort);
    block.Write(m_nReliableBufferSize);
    block.Write(m_bStartState);
    block.Write(m_nVersion2Setting);
    block.Write(m_nSizeSetting);
    block.Write(s_nTextSize, m_sGameName);
    block.Write(s_nTextSize, m_sMatchmakingKey);
}

bool nwConfigBase::Read(cFile& file, cMemPool*)
{
    return cReadVersionedBlock(file, 1, 2, [this](cReadBlock& block, unsigned int nVersion) {
        block.Read(m_nGameVersion);
        block.Read(m_nPort);
        block.Read(m_nReliableBufferSize);
        block.Read(m_bStartState);
        // A version 1 block goes straight from the start-state flag to the size setting, so
        // reading this field from it would shift all that follows.
        if (nVersion >= 2)
            block.Read(m_nVersion2Setting);
        block.Read(m_nSizeSetting);
        ReadText(block, m_sGameName);
        ReadText(block, m_sMatchmakingKey);
        return true;
    });
}

void nwConfigBase::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<nwConfigBase const*>(pSource);
    // Copying onto itself is ruled out before the memcpy calls, which need ranges that do not
    // overlap. s_pInstance stays as it is.
    if (!pConfig || pConfig == this)
        return;
    m_nGameVersion = pConfig->m_nGameVersion;
    m_nPort = pConfig->m_nPort;
    m_nReliableBufferSize = pConfig->m_nReliableBufferSize;
    m_bStartState = pConfig->m_bStartState;
    m_nVersion2Setting = pConfig->m_nVersion2Setting;
    m_nSizeSetting = pConfig->m_nSizeSetting;
    std::memcpy(m_sGameName, pConfig->m_sGameName, sizeof m_sGameName);
    std::memcpy(m_sMatchmakingKey, pConfig->m_sMatchmakingKey, sizeof m_sMatchmakingKey);
}
