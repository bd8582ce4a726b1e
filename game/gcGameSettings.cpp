#include "game/gcGameSettings.h"

#include "core/cBuildInfo.h"
#include "core/cListSubscriber.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "platform/eMemCard.h"
#include "script/gcDesiredStringTable.h"
#include "script/gcNamedSet.h"
#include "script/gcStateHandler.h"
#include "script/gcTableTemplate.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

C_TYPE_DEFINE(gcGameSettings, cBase, .m_nTypeId = 435);

namespace {

constexpr unsigned int s_nFirstVersion = 4;
constexpr int s_nNumShownKeys = 2;
// A stored enumeration key takes at least its reference record's type id
// and the entry word.
constexpr unsigned int s_nKeyMinBytes = 8;
// The load statuses that mean the file is there but failed its check.
constexpr int32_t s_nStatusDamaged = eMemCard::eStatus_Damaged;
constexpr int32_t s_nStatusDamagedToo = 12;

bool IsDamaged(int32_t nStatus) { return nStatus == s_nStatusDamaged || nStatus == s_nStatusDamagedToo; }

// The bytes of a save buffer: the configured saved-game data size and the
// region-state size; none without a configuration.
int BufferSize()
{
    gcConfig const* pConfig = gcConfig::s_pInstance;
    return pConfig ? pConfig->m_nSaveGameDataSize + pConfig->m_nRegionStateSize : 0;
}

} // namespace

gcGameSettings::gcGameSettings(cBase* pOwner) : cBase(pOwner) {}

gcGameSettings* gcGameSettings::Get() { return gcGame::s_pGame ? &gcGame::s_pGame->m_settings : nullptr; }

void gcGameSettings::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    block.Write(m_profiles.GetSize());
    block.Write(m_saveHeaders.GetSize());
    block.Write(m_saveBuffers.GetSize());
    m_profileVariableSets.Write(block);
    m_profileStringSets.Write(block);
    m_profileTables.Write(block);
    m_saveGameVariableSets.Write(block);
    m_saveGameStringSets.Write(block);
    m_saveGameTables.Write(block);
    block.Write(s_nNumShownKeys);
    for (gcEnumerationKey const& key : m_shownVariableKeys)
        key.Write(block);
    m_saveComment.Write(block);
    m_secondString.Write(block);
    for (cBasePtrT<gcDesiredStringTable> const& table : m_lobbyStringTables)
        table.Write(block);
}

bool gcGameSettings::Read(cFile& file, cMemPool* pPool)
{
    bool const bRead =
        cReadVersionedBlock(file, s_nFirstVersion, s_nVersion, [this, pPool](cReadBlock& block, unsigned int nVersion) {
            cFile const& file = block.GetFile();
            uint32_t const nFailures = file.GetFailureCount();
            int nProfiles = 0, nSaveFiles = 0, nBuffers = 1;
            block.Read(nProfiles);
            block.Read(nSaveFiles);
            if (nVersion >= 8)
                block.Read(nBuffers);
            m_profiles.SetSize(nProfiles);
            m_saveHeaders.SetSize(nSaveFiles, gcSaveGameHeader{});
            m_bufferValid.SetSize(nBuffers, false);
            m_saveBuffers.SetSize(nBuffers, cArray<unsigned char>());
            if (!m_profileVariableSets.Read(block) || !m_profileStringSets.Read(block))
                return false;
            if (nVersion >= 7)
                m_profileTables.Read(block);
            if (nVersion >= 5 && (!m_saveGameVariableSets.Read(block) || !m_saveGameStringSets.Read(block)))
                return false;
            if (nVersion >= 7)
                m_saveGameTables.Read(block);
            int nKeys = 0;
            if (!cArrayReadCount(block, s_nKeyMinBytes, INT_MAX, &nKeys))
                return false;
            for (int i = 0; i < nKeys && file.GetFailureCount() == nFailures; ++i) {
                gcEnumerationKey key;
                gcReadMessageKey(block, key, pPool);
                if (i < s_nNumShownKeys)
                    m_shownVariableKeys[i] = key;
            }
            if (nVersion >= 6) {
                m_saveComment.Read(block, pPool);
                m_secondString.Read(block, pPool);
            }
            if (nVersion >= 9)
                for (cBasePtrT<gcDesiredStringTable>& table : m_lobbyStringTables)
                    if (!table.Read(block, pPool))
                        return false;
            return file.GetFailureCount() == nFailures;
        });
    if (bRead)
        Reset(pPool, false);
    return bRead;
}

void gcGameSettings::Reset(cMemPool* pPool, bool)
{
    int const nBufferSize = BufferSize();
    for (int i = 0; i < m_saveBuffers.GetSize(); ++i)
        m_saveBuffers[i].SetSize(nBufferSize, 0);
    m_bufferValid.SetSize(m_saveBuffers.GetSize(), false);
    m_profileHeaders.SetSize(s_nNumProfileHeaders, gcProfileHeader{});
    m_profileVariableSets.Reset(pPool);
    m_profileStringSets.Reset(pPool);
    m_saveGameVariableSets.Reset(pPool);
    m_saveGameStringSets.Reset(pPool);
    for (int i = 0; i < m_profiles.GetSize(); ++i) {
        if (m_profiles[i])
            continue;
        auto* pProfile = new (pPool) gcProfile(this);
        if (!pProfile)
            break;
        m_profiles.Set(i, pProfile);
        pProfile->Reset(false);
        cName name;
        name.Set("Profile%i", i + 1);
        pProfile->SetName(name);
        cStrW const text(u"Profile%i", i + 1);
        std::copy_n(text.Get(), gcProfile::s_nTextLength - 1, pProfile->m_displayName);
        std::copy_n(text.Get(), gcProfile::s_nTextLength - 1, pProfile->m_displayText);
    }
    eMemCard::s_nMaxDirectories = m_profiles.GetSize();
}

void gcGameSettings::AssignCopy(cBase const* pSource)
{
    auto const* pSettings = dcast<gcGameSettings const*>(pSource);
    if (!pSettings || pSettings == this)
        return;
    m_profileVariableSets = pSettings->m_profileVariableSets;
    m_profileStringSets = pSettings->m_profileStringSets;
    m_profileTables = pSettings->m_profileTables;
    m_saveGameVariableSets = pSettings->m_saveGameVariableSets;
    m_saveGameStringSets = pSettings->m_saveGameStringSets;
    m_saveGameTables = pSettings->m_saveGameTables;
    for (int i = 0; i < 2; ++i)
        m_lobbyStringTables[i] = pSettings->m_lobbyStringTables[i];
    m_nRequestFlags = pSettings->m_nRequestFlags;
    m_nCurrentProfile = pSettings->m_nCurrentProfile;
    m_nProfileCount = pSettings->m_nProfileCount;
    m_nLatestProfile = pSettings->m_nLatestProfile;
    m_profileHeaders = pSettings->m_profileHeaders;
    std::copy(std::begin(pSettings->m_shownVariableKeys), std::end(pSettings->m_shownVariableKeys),
              m_shownVariableKeys);
    cBaseArray& profiles = m_profiles;
    profiles = pSettings->m_profiles;
    m_saveHeaders = pSettings->m_saveHeaders;
    m_nLatestSave = pSettings->m_nLatestSave;
    m_bufferValid = pSettings->m_bufferValid;
    m_saveBuffers = pSettings->m_saveBuffers;
    m_nSlot = pSettings->m_nSlot;
    m_saveComment = pSettings->m_saveComment;
    m_secondString = pSettings->m_secondString;
    m_pSaveGameSubscribers = pSettings->m_pSaveGameSubscribers;
    m_pProfileSubscribers = pSettings->m_pProfileSubscribers;
}

void gcGameSettings::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                     void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (cBaseArray const* pSets :
         {static_cast<cBaseArray const*>(&m_profileVariableSets), static_cast<cBaseArray const*>(&m_profileStringSets),
          static_cast<cBaseArray const*>(&m_saveGameVariableSets),
          static_cast<cBaseArray const*>(&m_saveGameStringSets)})
        for (int i = 0; i < pSets->GetSize(); ++i)
            cVisitReference(nMask, this, (*pSets)[i], pVisitor, pData, nFlags);
    for (auto const* pTables : {&m_profileTables, &m_saveGameTables})
        for (int i = 0; i < pTables->GetSize(); ++i)
            cVisitReference(nMask, this, (*pTables)[i].Get(), pVisitor, pData, nFlags);
    for (gcStringKey const* pKey : {&m_saveComment, &m_secondString})
        cVisitReference(nMask, this, pKey->Get(), pVisitor, pData, nFlags);
    for (cBasePtrT<gcDesiredStringTable> const& table : m_lobbyStringTables)
        cVisitReference(nMask, this, table.Get(), pVisitor, pData, nFlags);
}

gcProfile* gcGameSettings::GetCurrentProfile() const
{
    if (m_nCurrentProfile < 0 || m_nCurrentProfile >= m_profiles.GetSize())
        return nullptr;
    return m_profiles[m_nCurrentProfile];
}

void gcGameSettings::SaveGameCapture(int) {}

void gcGameSettings::SaveGameCapture() {}

void gcGameSettings::SaveGameRestore() {}

void gcGameSettings::ProfileList()
{
    if (!eMemCard::CardPresent() || eMemCard::s_status != eMemCard::eStatus_OK) {
        m_nProfileCount = 0;
        m_nLatestProfile = -1;
        cListSubscriber::NotifyClear(m_pProfileSubscribers);
        return;
    }
    // This console's storage gives the folders no modification time, so no
    // profile is later than another: none is the latest.
    m_nLatestProfile = -1;
    gcConfig const* pConfig = gcConfig::s_pInstance;
    int32_t const nProfileSize =
        std::clamp<int32_t>(pConfig ? pConfig->m_nProfileDataSize : 0, 0, gcProfile::s_nScratchSize);
    int32_t const nSaveSize =
        std::clamp<int32_t>(m_saveBuffers.GetSize() > 0 ? m_saveBuffers[0].GetSize() : 0, 0, s_nSaveScratchSize);
    std::vector<uint8_t> profileData(gcProfile::s_nScratchSize);
    std::vector<uint8_t> saveData(s_nSaveScratchSize);
    int nFound = 0;
    cStr folder;
    while (eMemCard::FindNextSave(nullptr, &folder, nullptr)) {
        eMemCard::eLoadParams const profile{folder.Get(), folder.Get(), cGetBuildId(), profileData.data(),
                                            nProfileSize};
        if (++eMemCard::s_nLoadLevel == 1)
            eMemCard::BeginLoad(profile);
        eMemCard::Load(profile);
        int32_t nStatus = eMemCard::s_status;
        if (--eMemCard::s_nLoadLevel == 0)
            eMemCard::EndLoad(profile);
        if ((nStatus != eMemCard::eStatus_OK && !IsDamaged(nStatus)) || nFound >= m_profileHeaders.GetSize())
            continue;
        for (int i = 0; i < m_saveHeaders.GetSize(); ++i) {
            cStr file;
            file.Set("Save%i.sav", i + 1);
            eMemCard::eLoadParams const save{folder.Get(), file.Get(), cGetBuildId(), saveData.data(), nSaveSize};
            if (++eMemCard::s_nLoadLevel == 1)
                eMemCard::BeginLoad(save);
            eMemCard::Load(save);
            if (IsDamaged(eMemCard::s_status))
                nStatus = s_nStatusDamaged;
            if (--eMemCard::s_nLoadLevel == 0)
                eMemCard::EndLoad(save);
        }
        gcProfileHeader& header = m_profileHeaders[nFound];
        header = gcProfileHeader{};
        std::memcpy(header.m_szName, folder.Get(), strnlen(folder.Get(), sizeof header.m_szName - 1));
        header.m_nDamaged = nStatus == s_nStatusDamaged ? 1 : 0;
        if (!header.m_nDamaged)
            std::memcpy(&header, profileData.data(), std::min<size_t>(sizeof header, nProfileSize));
        if (nFound == m_nProfileCount) {
            ++m_nProfileCount;
            cListSubscriber::NotifyAdd(m_pProfileSubscribers, reinterpret_cast<void*>(intptr_t{nFound + 1}));
        }
        ++nFound;
    }
    if (nFound == 0) {
        m_nProfileCount = 0;
        cListSubscriber::NotifyClear(m_pProfileSubscribers);
        return;
    }
    for (; nFound < m_nProfileCount; --m_nProfileCount)
        cListSubscriber::NotifyRemove(m_pProfileSubscribers, reinterpret_cast<void*>(intptr_t{nFound + 1}));
}
