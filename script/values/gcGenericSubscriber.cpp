#include "script/values/gcGenericSubscriber.h"

#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "game/gcGameSettings.h"

#include <bit>
#include <cstdint>

namespace {

constexpr unsigned int kListVersion = 1;
constexpr unsigned int kGenericVersion = 2;

// An item's 32-bit value.
uint32_t ItemBits(void* pItem) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pItem)); }
void* ItemOf(uint32_t nBits) { return reinterpret_cast<void*>(uintptr_t{nBits}); }

// item - 1 in 32 bits, so no item (0) gives -1.
int IndexOfNumberedItem(void* pItem) { return static_cast<int>(ItemBits(pItem) - 1u); }
// index + 1 when 0 <= nIndex < nCount, else no item.
void* NumberedItem(int nIndex, int nCount)
{
    return nIndex >= 0 && nIndex < nCount ? ItemOf(static_cast<uint32_t>(nIndex) + 1u) : nullptr;
}

float ValueOf(void* pItem) { return std::bit_cast<float>(ItemBits(pItem)); }

// The block of a subscriber of the settings: version 1 holding the base's.
bool ReadListBlock(cListSubscriber& subscriber, cFile& file, cMemPool* pPool)
{
    uint32_t const nFailures = file.GetFailureCount();
    {
        cReadBlock block(file, kListVersion, true);
        if (block.GetVersion() != kListVersion || !subscriber.cListSubscriber::Read(file, pPool)) {
            block.Skip();
            return false;
        }
    }
    // The block's checks end when it closes.
    return file.GetFailureCount() == nFailures;
}

void WriteListBlock(cListSubscriber const& subscriber, cFile& file)
{
    cWriteBlock block(file, kListVersion);
    subscriber.cListSubscriber::Write(file);
}

// Subscribes to one of the current game's lists.
void SubscribeTo(gcGameSettings::gcSubscription nKind, cListSubscriber* pSubscriber)
{
    if (gcGameSettings* pSettings = gcGameSettings::Get())
        pSettings->Subscribe(nKind, pSubscriber);
}

// Leaves the ring of one of the current game's lists. Without a game the
// ring is gone with its settings: only the links are cleared.
void UnsubscribeFrom(gcGameSettings::gcSubscription nKind, cListSubscriber* pSubscriber)
{
    if (!pSubscriber->m_pPrev || !pSubscriber->m_pNext)
        return;
    if (gcGameSettings* pSettings = gcGameSettings::Get()) {
        cListSubscriber*& rpHead = nKind == gcGameSettings::gcSubscription_SaveGames ? pSettings->m_pSaveGameSubscribers
                                                                                     : pSettings->m_pProfileSubscribers;
        cListSubscriber::Unlink(rpHead, pSubscriber);
        return;
    }
    pSubscriber->m_pPrev = nullptr;
    pSubscriber->m_pNext = nullptr;
}

int SaveGameCount()
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    return pSettings ? pSettings->m_saveHeaders.GetSize() : 0;
}

int ProfileCount()
{
    gcGameSettings const* pSettings = gcGameSettings::Get();
    return pSettings ? pSettings->m_nProfileCount : 0;
}

} // namespace

C_TYPE_DEFINE(gcSaveGameSubscriber, cListSubscriber, .m_nTypeId = 437);
C_TYPE_DEFINE(gcProfileSubscriber, cListSubscriber, .m_nTypeId = 495);
C_TYPE_DEFINE(gcGenericSubscriber, cListSubscriber, .m_nTypeId = 515);

// ---------------------------------------------------------------------------
// Saved games

void gcSaveGameSubscriber::Write(cFile& file) const { WriteListBlock(*this, file); }

bool gcSaveGameSubscriber::Read(cFile& file, cMemPool* pPool) { return ReadListBlock(*this, file, pPool); }

void gcSaveGameSubscriber::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcSaveGameSubscriber const*>(pSource))
        CopyListState(*p);
}

void gcSaveGameSubscriber::Attach()
{
    cListSubscriber::Attach();
    SubscribeTo(gcGameSettings::gcSubscription_SaveGames, this);
}

void gcSaveGameSubscriber::Detach()
{
    UnsubscribeFrom(gcGameSettings::gcSubscription_SaveGames, this);
    cListSubscriber::Detach();
}

int gcSaveGameSubscriber::GetIndex(void* pItem) const { return IndexOfNumberedItem(pItem); }

void* gcSaveGameSubscriber::GetItem(int nIndex) const { return NumberedItem(nIndex, SaveGameCount()); }

// ---------------------------------------------------------------------------
// Profiles

void gcProfileSubscriber::Write(cFile& file) const { WriteListBlock(*this, file); }

bool gcProfileSubscriber::Read(cFile& file, cMemPool* pPool) { return ReadListBlock(*this, file, pPool); }

void gcProfileSubscriber::AssignCopy(cBase const* pSource)
{
    if (auto const* p = dcast<gcProfileSubscriber const*>(pSource))
        CopyListState(*p);
}

void gcProfileSubscriber::Attach()
{
    cListSubscriber::Attach();
    SubscribeTo(gcGameSettings::gcSubscription_Profiles, this);
}

void gcProfileSubscriber::Detach()
{
    UnsubscribeFrom(gcGameSettings::gcSubscription_Profiles, this);
    cListSubscriber::Detach();
}

int gcProfileSubscriber::GetIndex(void* pItem) const { return IndexOfNumberedItem(pItem); }

void* gcProfileSubscriber::GetItem(int nIndex) const { return NumberedItem(nIndex, ProfileCount()); }

// ---------------------------------------------------------------------------
// Script lists

void gcGenericSubscriber::Write(cFile& file) const
{
    cWriteBlock block(file, kGenericVersion);
    cListSubscriber::Write(file);
    block.Write(m_values.GetSize());
}

bool gcGenericSubscriber::Read(cFile& file, cMemPool* pPool)
{
    uint32_t const nFailures = file.GetFailureCount();
    int nCapacity = 0;
    {
        cReadBlock block(file, kGenericVersion, true);
        if (block.GetVersion() != kGenericVersion || !cListSubscriber::Read(file, pPool)) {
            block.Skip();
            return false;
        }
        block.Read(nCapacity);
    }
    // The block's checks end when it closes; only a sound block changes the
    // slots. They keep their values as far as both sizes go, new ones are
    // 0.0; a capacity that cannot be had leaves them as they were.
    return file.GetFailureCount() == nFailures && nCapacity >= 0 && m_values.SetSize(nCapacity, 0.0f);
}

void gcGenericSubscriber::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<gcGenericSubscriber const*>(pSource);
    if (!p || p == this)
        return;
    CopyListState(*p);
    m_values = p->m_values;
}

int gcGenericSubscriber::GetIndex(void* pItem) const
{
    int const nSlots = m_values.GetSize();
    if (nSlots == 0)
        return IndexOfNumberedItem(pItem);
    float const fValue = ValueOf(pItem);
    int const nCount = m_nCount < nSlots ? m_nCount : nSlots;
    for (int i = 0; i < nCount; ++i) {
        if (m_values[i] == fValue)
            return i;
    }
    return -1;
}

void* gcGenericSubscriber::GetItem(int nIndex) const
{
    int const nSlots = m_values.GetSize();
    if (nSlots == 0)
        return ItemOf(static_cast<uint32_t>(nIndex) + 1u);
    return nIndex >= 0 && nIndex < nSlots ? ItemOf(std::bit_cast<uint32_t>(m_values[nIndex])) : nullptr;
}

void gcGenericSubscriber::OnAdded(void* pItem)
{
    int const nSlots = m_values.GetSize();
    if (nSlots == 0) {
        cListSubscriber::OnAdded(pItem);
        return;
    }
    if (m_nCount < 0 || m_nCount >= nSlots)
        return;
    int const nSlot = m_nCount;
    cListSubscriber::OnAdded(pItem);
    m_values[nSlot] = ValueOf(pItem);
}

void gcGenericSubscriber::OnRemoved(void* pItem)
{
    int const nCount = m_nCount;
    // The base counts down for any item; one the list does not hold would
    // take the count below what the slots hold (to -1 on an empty list).
    int const nIndex = GetIndex(pItem);
    if (nIndex < 0 || nIndex >= nCount)
        return;
    cListSubscriber::OnRemoved(pItem);
    if (m_values.GetSize() == 0)
        return;
    int const nFound = GetIndex(pItem);
    if (nFound < 0 || nFound >= nCount - 1)
        return;
    for (int i = nFound; i < nCount - 1 && i + 1 < m_values.GetSize(); ++i)
        m_values[i] = m_values[i + 1];
}
