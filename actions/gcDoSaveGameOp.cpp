/*
 * Turns one script op into calls on the game settings, a profile, the save storage or the map.
 * Evaluate refuses network clients, then resolves the profile and the numbers the op needs, and
 * only then switches on the op. The op lists decide which values are evaluated, and GetText reads
 * the same lists to decide which are shown, so a new op has to be entered in the right lists as
 * well as in the switch. Results of storage work reach the script through eMemCard::s_status, not
 * through the returned number.
 */
#include "actions/gcDoSaveGameOp.h"

#include "camera/gcViewport.h"
#include "game/gcGameSettings.h"
#include "game/gcMap.h"
#include "game/gcProfile.h"
#include "game/gcRegionSet.h"
#include "net/gcNetGame.h"
#include "platform/eMemCard.h"

C_TYPE_DEFINE(gcDoSaveGameOp, gcAction, .m_nTypeId = 423);

namespace {

using A = gcDoSaveGameOp;

// The 6 marks the buffer value as present from block version 6 on; a version 5 block ends after
// the list index.
constexpr gcActionField<A> s_fields[] = {
    gcField<&A::m_nOp>(),       gcField<&A::m_slot>(),    gcField<&A::m_profile>(),
    gcField<&A::m_listIndex>(), gcField<&A::m_buffer>(6),
};

// The marker file's folder and name, and the text it is shown by.
constexpr char kLock[] = "Lock";
constexpr char16_t kLockText[] = u"Lock";

// The ops that act on a profile, and those whose text shows the profile,
// slot, list index and buffer values.
constexpr std::initializer_list<int32_t> kProfileOps = {A::SaveProfile,         A::LoadProfile,
                                                        A::ResetProfile,        A::SaveProfileOverwrite,
                                                        A::CreateProfile,       A::CreateProfileOverwrite,
                                                        A::ResetProfileSaveGame};
constexpr std::initializer_list<int32_t> kSlotOps = {A::SaveGame, A::SaveGameOverwrite, A::LoadGame,
                                                     A::ClearRegionStates, A::SetAutoSave};
constexpr std::initializer_list<int32_t> kListOps = {A::LoadProfile, A::DeleteProfile, A::DeleteProfileFlagged};
constexpr std::initializer_list<int32_t> kBufferOps = {A::CaptureGame,       A::RestoreGame, A::SaveGame,
                                                       A::SaveGameOverwrite, A::LoadGame,    A::ClearRegionStates};

// The marker file, four bytes nothing reads, in a save scope of its own
// unless one is open.
void SaveLockFile()
{
    // Static, so the address placed in the parameters stays valid after this function returns.
    static constexpr uint32_t kFiller = 0;
    eMemCard::eSaveParams params{};
    params.m_pDirectory = kLock;
    params.m_pFile = kLock;
    params.m_pTitle = kLockText;
    params.m_pDescription = kLock;
    params.m_pDescription2 = kLock;
    params.m_nId = 1;
    params.m_pData = &kFiller;
    params.m_nSize = sizeof kFiller;
    params.m_bOverwrite = true;
    params.m_bFlag = false;
    // The level counts nested save scopes. From 0 it goes to 1 here, so this function begins and
    // ends the scope; from 1 it goes to 2 and back to 1, and both calls are left to the outer
    // scope. Each increment needs its decrement, or no later scope would begin or end.
    if (++eMemCard::s_nSaveLevel == 1)
        eMemCard::BeginSave(params);
    eMemCard::Save(params);
    if (--eMemCard::s_nSaveLevel == 0)
        eMemCard::EndSave(params);
}

// Sets every region's offset to -1 and the used amount to 0 in one go, so that the two stay in
// step.
void ClearAll(gcMap& map)
{
    for (int i = 0; i < map.m_regionStateOffsets.GetSize(); ++i)
        map.m_regionStateOffsets[i] = -1;
    map.m_nRegionStatesUsed = 0;
}

} // namespace

// The 5 is the oldest block version read, the 6 the current one.
gcActionForm<gcDoSaveGameOp> const gcDoSaveGameOp::s_form{6, 5, 6, s_fields};

namespace {
gcActionClass const s_classes[] = {gcActionClassOf<A>("gcDoSaveGameOp")};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoSaveGameOp::gcDoSaveGameOp(cBase* pOwner)
    : gcActionT(pOwner), m_slot(this), m_profile(this), m_listIndex(this), m_buffer(this)
{
}

float gcDoSaveGameOp::Evaluate() const
{
    if (!gcNetGame::IsHostSide())
        return 0.0f;
    gcGameSettings* const pSettings = gcGameSettings::Get();
    gcProfile* pProfile = nullptr;
    // A set profile value must be a valid index: with two profiles, 2 finds nothing and the action
    // gives 0.0 instead of falling back to the current profile. Past this block pProfile is not
    // null for the ops in kProfileOps, and the switch relies on that, so an op that uses pProfile
    // must be in that list.
    if (gcIsOneOf(m_nOp, kProfileOps)) {
        if (m_profile.Get()) {
            int const nIndex = gcValueToInt(m_profile);
            if (pSettings && nIndex >= 0 && nIndex < pSettings->m_profiles.GetSize())
                pProfile = pSettings->m_profiles[nIndex];
        } else if (pSettings)
            pProfile = pSettings->GetCurrentProfile();
        if (!pProfile)
            return 0.0f;
    }
    // -1 stands for no index. LoadProfile passes it on, while the delete ops refuse it.
    int const nList = gcIsOneOf(m_nOp, kListOps) && m_listIndex.Get() ? gcValueToInt(m_listIndex) : -1;
    // Slot and buffer are evaluated only for ops that use them; the others get 0 without running
    // the script expression.
    int const nSlot = gcIsOneOf(m_nOp, kSlotOps) ? gcValueToInt(m_slot) : 0;
    int const nBuffer = gcIsOneOf(m_nOp, kBufferOps) ? gcValueToInt(m_buffer) : 0;
    gcMap* const pMap = gcMap::Get();

    // The script reads what a capture, restore, save or load did from the
    // storage status alone: one that cannot start says so there.
    switch (m_nOp) {
    case CaptureGame:
        if (pSettings)
            pSettings->SaveGameCapture(nBuffer);
        else
            eMemCard::s_status = eMemCard::eStatus_Failed;
        break;
    case RestoreGame:
        // Restoring is only requested here: the buffer number and a flag are left in the settings,
        // after the open dialogs are closed. The buffer must be in range and marked valid, and
        // there must be a current profile.
        if (pSettings && nBuffer >= 0 && nBuffer < pSettings->m_bufferValid.GetSize() &&
            pSettings->m_bufferValid[nBuffer] && pSettings->GetCurrentProfile()) {
            gcViewport::CloseAllDialogs();
            pSettings->m_nSlot = nBuffer;
            pSettings->m_nRequestFlags |= gcGameSettings::s_nRestoreRequested;
        } else if (eMemCard::s_status == eMemCard::eStatus_OK) {
            // No success stands for a refused restore; an earlier failure
            // stays, as it tells why (the load that did not fill the buffer).
            eMemCard::s_status = eMemCard::eStatus_Failed;
        }
        break;
    case SaveProfile: pProfile->Save(true, false, false); break;
    case LoadProfile: pProfile->Load(nList); break;
    case SaveGame:
    case SaveGameOverwrite:
        if (pSettings)
            pSettings->SaveGameSaveFile(nSlot, nBuffer, m_nOp == SaveGameOverwrite);
        else
            eMemCard::s_status = eMemCard::eStatus_Failed;
        break;
    case LoadGame:
        if (pSettings)
            pSettings->SaveGameLoadFile(nSlot, nBuffer);
        else
            eMemCard::s_status = eMemCard::eStatus_Failed;
        break;
    case DeleteProfile:
    case DeleteProfileFlagged:
        // The index counts in the headers found in storage, not in the loaded profiles. The name
        // serves as both folder and file.
        if (pSettings && nList >= 0 && nList < pSettings->m_profileHeaders.GetSize()) {
            char const* const pName = pSettings->m_profileHeaders[nList].m_szName;
            eMemCard::Delete(pName, pName, m_nOp == DeleteProfileFlagged);
        }
        break;
    case FormatStorage: eMemCard::Format(); break;
    case ListGames:
        if (pSettings)
            pSettings->SaveGameListGames();
        break;
    case SaveLock: SaveLockFile(); break;
    case CheckLock:
        // The answer is in the status alone; the action gives 1.0 whether or not the file exists.
        eMemCard::s_status =
            eMemCard::FileExists(kLock, kLock, nullptr) ? eMemCard::eStatus_OK : eMemCard::eStatus_NoFile;
        break;
    case ResetProfile: pProfile->Reset(true); break;
    case ListProfiles:
        if (pSettings)
            pSettings->ProfileList();
        break;
    // Not a profile op, so the profile value is read here as a plain number and no profile is
    // looked up.
    case SetStorageSlot: eMemCard::SetSlot(gcValueToInt(m_profile)); break;
    // The profile saves differ only in their flags: the second is true for CreateProfileOverwrite
    // and this op, the third for the two create ops, and the first is false for this op alone.
    case SaveProfileOverwrite: pProfile->Save(false, true, false); break;
    case CreateProfile: pProfile->Save(true, false, true); break;
    case CreateProfileOverwrite: pProfile->Save(true, true, true); break;
    case ClearAllRegionStates:
        if (pMap)
            ClearAll(*pMap);
        break;
    case ClearRegionStates:
        if (!pMap)
            break;
        // A negative slot clears the whole map, as ClearAllRegionStates does. Otherwise the slot
        // picks a group, whose entry may be null: slot 2 with an unset buffer passes -1 to group
        // 2, and with buffer 0 it passes 0.
        if (nSlot < 0)
            ClearAll(*pMap);
        else if (nSlot < pMap->m_regionSetGroups.GetSize() && pMap->m_regionSetGroups[nSlot])
            pMap->m_regionSetGroups[nSlot]->ClearRegionSetState(m_buffer.Get() ? nBuffer : -1);
        break;
    // The value is truncated first, so 0.5 switches auto-save off and 1 or -1 switches it on.
    case SetAutoSave: eMemCard::s_bAutoSaveEnabled = nSlot != 0; break;
    case DeleteStorageList: eMemCard::DeleteList(); break;
    case ResetProfileSaveGame: pProfile->ResetSaveGame(true); break;
    case ResetStorage: eMemCard::Reset(); break;
    default: break;
    }
    return 1.0f;
}

void gcDoSaveGameOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "SaveGameOp( %s", "???");
    struct Argument {
        gcDesiredValue const* pValue;
        bool bShown;
    };
    bool const bProfile = gcIsOneOf(m_nOp, kProfileOps) || m_nOp == SetStorageSlot;
    // The order shown is fixed and differs from the block's: LoadProfile lists the profile, then
    // the list index; SaveGame lists the slot, then the buffer.
    for (Argument const& argument :
         {Argument{&m_profile, bProfile}, Argument{&m_slot, gcIsOneOf(m_nOp, kSlotOps)},
          Argument{&m_listIndex, gcIsOneOf(m_nOp, kListOps)}, Argument{&m_buffer, gcIsOneOf(m_nOp, kBufferOps)}})
        if (argument.bShown) {
            AppendText(pBuffer, ", ");
            gcAppendValueText(pBuffer, *argument.pValue);
        }
    AppendText(pBuffer, " )");
}
