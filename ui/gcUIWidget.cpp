/*
 * Carries what UI widgets share: flags, a slot in the dialog's table, neighbour links, message
 * handlers and small scale and opacity effects. The own settings (enabled, shown) are kept apart
 * from the effective ones, which also need the parent group's effective state; changes are
 * reported to the dialog. Messages reach the handlers in use with the dialog made current, and
 * SendRecursive climbs from the widget through its groups to the dialog until one handles the
 * message. The first Update and UpdateUI after a read cache whether the handlers react. On removal
 * a widget leaves its cell and its slot before it is deleted.
 */
#include "ui/gcUIWidget.h"

#include "core/cArray.h"
#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cReferenceWalk.h"
#include "game/gcStateMessages.h"
#include "math/mMath.h"
#include "platform/eAudio.h"
#include "platform/eSoundData.h"
#include "render/eNestedBlock.h"
#include "script/gcEvent.h"
#include "script/gcMessageHandler.h"
#include "script/gcStateInfo.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIHandlers.h"
#include "ui/gcUIWidgetGroup.h"

#include <cmath>
#include <numbers>

C_TYPE_DEFINE(gcUIWidget, cNamed, .m_nTypeId = 132);

namespace {

using gcMsg = gcStateMessages;

// The system message of a widget losing focus (the enumeration's entry 25).
constexpr int kUnfocused = 25;

// The parameters of a message a widget sends for itself: the widget as the
// initiator, its dialog's participants (null when gone), handled set.
gcEventParams WidgetParams(gcUIWidget const& widget)
{
    gcEventParams params;
    params.m_pInitiator = const_cast<gcUIWidget*>(&widget);
    if (gcUIDialog const* pDialog = widget.m_pParentDialog) {
        params.m_pParticipants[0] = pDialog->GetParticipant1().Get();
        params.m_pParticipants[1] = pDialog->GetParticipant2().Get();
    }
    params.m_bHandled = true;
    return params;
}

// Send with the parameters kept, so the caller sees the handled flag. A
// widget outside any dialog never receives messages: nothing runs.
float SendKept(gcUIWidget const& widget, gcEnumerationKey const& key, gcEventParams& params,
               gcEventStackData const& stackData)
{
    gcUIDialog* const pDialog = widget.m_pParentDialog;
    if (!pDialog)
        return 0.0f;
    // Held until the handlers have returned, so that they run with this dialog and its UI as the
    // current ones.
    gcUICurrentScope const scope(pDialog->GetUI(), pDialog);
    return gcUISendToHandlers(*widget.m_pHandlersInUse, key, params, stackData);
}

// Sends system message nIndex with the widget's own parameters.
float SendSystem(gcUIWidget const& widget, int nIndex, gcEventStackData const& stackData)
{
    return widget.Send(gcStateInfo::GetSystemMessage(nIndex), WidgetParams(widget), stackData);
}

// Plays a focus or confirm sound when it resolves: not positional, pitch
// 1.0, on the television.
void PlayWidgetSound(cHandleT<eSoundData> const& sound)
{
    if (sound.Get())
        eAudio::PlaySound(sound, nullptr, 0, 0, false, 1.0f, -1);
}

// The dialog hears of a widget whose flags changed.
void NotifyDialog(gcUIWidget* pWidget, uint32_t nBefore, bool bNotify)
{
    if (bNotify && pWidget->m_pParentDialog)
        pWidget->m_pParentDialog->OnControlChanged(pWidget, nBefore, pWidget->m_nFlags);
}

// Sets or clears an own setting (enabled, shown) and, when it changed,
// marks the size dirty and recomputes the effective bit with handle,
// notifying the dialog.
void ChangeSetting(gcUIWidget& widget, uint32_t nBit, bool bOn, bool (gcUIWidget::*pHandle)(bool))
{
    // Compares the own setting, not the effective bit: enabling an enabled widget inside a
    // disabled group does nothing.
    if (((widget.m_nFlags & nBit) != 0) == bOn)
        return;
    widget.SetWidgetFlag(static_cast<int>(nBit), bOn);
    widget.SetSizeDirty();
    (widget.*pHandle)(true);
}

// Stores a scale as 1/2048 units, rounded to nearest.
uint16_t StoreScale(float fScale) { return static_cast<uint16_t>(mRound(2048.0f * fScale)); }

// Stores an opacity factor as a byte, the integer part of 255 x clamp(o).
uint8_t StoreOpacity(float fOpacity)
{
    // Clamped first, since a value outside 0 to 1 would not fit the byte. An opacity of 0.5 gives
    // 127.5 and is stored as 127.
    float const f = fOpacity < 0.0f ? 0.0f : fOpacity > 1.0f ? 1.0f : fOpacity;
    return static_cast<uint8_t>(255.0f * f);
}

} // namespace

mVec2 gcUIWidget::s_extraCellPadLeftTop{0.0f, 0.0f};
mVec2 gcUIWidget::s_extraCellPadRightBottom{0.0f, 0.0f};

// The base is constructed first, so the owner is already known when GetParentDialog follows it.
// Each neighbour starts with the widget's own dialog and no widget chosen.
gcUIWidget::gcUIWidget(cBase* pOwner) : cNamed(pOwner), m_pParentDialog(GetParentDialog())
{
    for (gcUIWidgetPair& neighbor : m_neighbors)
        neighbor.m_handle = cHandleT<gcUIDialog>(m_pParentDialog);
}

// The dialog's pointer records may still name this widget, so they are cleared while its address
// is valid. The dialog must therefore outlive its widgets or have been unset in them.
gcUIWidget::~gcUIWidget()
{
    if (m_pParentDialog)
        m_pParentDialog->ForgetPointerWidget(this);
    m_messageHandlers.RemoveAll();
}

// The running effect and the current scale are not copied, and the slot is taken over just in the
// group case below.
gcUIWidget& gcUIWidget::operator=(gcUIWidget const& source)
{
    cNamed::operator=(source);
    m_nFlags = source.m_nFlags;
    m_nOrigin = source.m_nOrigin;
    m_nPosX = source.m_nPosX;
    m_nPosY = source.m_nPosY;
    m_nCellPadLeft = source.m_nCellPadLeft;
    m_nCellPadTop = source.m_nCellPadTop;
    m_nCellPadRight = source.m_nCellPadRight;
    m_nCellPadBottom = source.m_nCellPadBottom;
    m_fAngle = source.m_fAngle;
    m_nOpacity = source.m_nOpacity;

    // A dynamic instance runs its source's reactions: the handlers belong to
    // the source and are not copied.
    if (m_pParentDialog && (m_pParentDialog->GetState() & gcUIDialog::s_nDynamicInstance)) {
        // The list is borrowed, so the source must outlive this widget.
        m_pHandlersInUse = &source.m_messageHandlers;
    } else {
        m_messageHandlers = source.m_messageHandlers;
        m_pHandlersInUse = &m_messageHandlers;
    }

    // A neighbour's sub-handle is a place in one dialog's table, so it stays meaningful within the
    // same dialog. It also does when a group is copied into another dialog and its members keep
    // their slot numbers, which is the second case; otherwise the links are dropped.
    bool bKeepNeighbors = source.m_pParentDialog == m_pParentDialog;
    if (!bKeepNeighbors && GetParentGroup() && !gcUIWidgetGroup::s_bInteractiveCopy &&
        source.m_subHandle.m_nSubHandle != 0) {
        m_subHandle = source.m_subHandle;
        bKeepNeighbors = true;
        RegisterAtOwnSlot();
    }
    for (int i = 0; i < NEIGHBOR_COUNT; ++i) {
        m_neighbors[i].m_handle = cHandleT<gcUIDialog>(m_pParentDialog);
        m_neighbors[i].m_subHandle = bKeepNeighbors ? source.m_neighbors[i].m_subHandle : cSubHandleT<gcUIWidget>();
    }
    m_focusSound = source.m_focusSound;
    m_confirmSound = source.m_confirmSound;
    return *this;
}

void gcUIWidget::Write(cFile& file) const
{
    // The field order must match Read, which also decides by version which of the later fields are
    // present.
    eWriteNestedBlock(file, s_nVersion, [&](cWriteBlock& block) {
        cNamed::Write(file);
        block.Write(static_cast<unsigned int>(m_nFlags));
        block.Write(static_cast<unsigned int>(m_subHandle.m_nSubHandle));
        for (gcUIWidgetPair const& neighbor : m_neighbors)
            neighbor.Write(block);
        block.Write(static_cast<int>(m_nOrigin));
        for (int16_t const nValue :
             {m_nPosX, m_nPosY, m_nCellPadLeft, m_nCellPadTop, m_nCellPadRight, m_nCellPadBottom})
            block.Write(static_cast<short>(nValue));
        block.Write(m_fAngle);
        m_messageHandlers.Write(block);
        // The count goes ahead of the handles, so a reader can step over more sounds than it
        // knows.
        block.Write(static_cast<int>(s_nNumSounds));
        m_focusSound.Write(block, this);
        m_confirmSound.Write(block, this);
    });
}

bool gcUIWidget::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, s_nVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // An unknown version is turned away before the base part is read, and Skip leaves the file
    // past the block.
    if (nVersion < s_nOldestVersion || nVersion > s_nVersion || !cNamed::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
    unsigned int nWord = 0;
    block.Read(nWord);
    m_nFlags = nWord;
    block.Read(nWord);
    m_subHandle.m_nSubHandle = nWord;
    for (gcUIWidgetPair& neighbor : m_neighbors)
        neighbor.Read(block, pOwnPool);
    int nOrigin = 0;
    block.Read(nOrigin);
    m_nOrigin = static_cast<eSprite::eOrigin>(nOrigin);
    for (int16_t* pValue : {&m_nPosX, &m_nPosY, &m_nCellPadLeft, &m_nCellPadTop, &m_nCellPadRight, &m_nCellPadBottom}) {
        short nValue = 0;
        block.Read(nValue);
        *pValue = nValue;
    }
    // Blocks before version 6 have no angle, so a widget read again must not keep its earlier one.
    m_fAngle = 0.0f;
    if (nVersion >= 6)
        block.Read(m_fAngle);
    m_messageHandlers.Read(block);
    m_focusSound = cHandleT<eSoundData>();
    m_confirmSound = cHandleT<eSoundData>();
    if (nVersion >= 7) {
        // The writer always stores two sounds; handles past the widget's two
        // slots are read (so the rest of the block stays in step) and
        // dropped. A count the block cannot hold fails the file.
        int nSounds = 0;
        if (!cArrayReadCount(block, sizeof(uint32_t), INT32_MAX, &nSounds))
            return false;
        cHandleT<eSoundData>* const pSlots[s_nNumSounds] = {&m_focusSound, &m_confirmSound};
        for (int i = 0; i < nSounds; ++i) {
            if (i < s_nNumSounds) {
                pSlots[i]->Read(block, pOwnPool);
            } else {
                cHandle().SkipRead(block, pOwnPool);
            }
        }
    }

    // The focus is not taken from the file: with the bit left set, Focus(true) would see no change
    // and return without sound, message or notice to the dialog.
    m_nFlags &= ~s_nFocused;
    // Just the sub-handles read above are kept; the links are bound to the dialog this widget is
    // in now.
    for (gcUIWidgetPair& neighbor : m_neighbors)
        neighbor.m_handle = cHandleT<gcUIDialog>(m_pParentDialog);
    SetSizeDirty();
    // Makes the first update of each kind work out its "empty" bit anew from the handlers just
    // read, in place of the stored bit.
    m_nFlags |= s_nUpdatePending | s_nUIUpdatePending;
    return true;
}

void gcUIWidget::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags)
{
    cNamed::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (gcUIWidgetPair const& neighbor : m_neighbors)
        cVisitReference(nMask, this, neighbor.Get(), pVisitor, pData, nFlags);
    // Visits the widget's own list, not the one in use, since a borrowed list belongs to its
    // source.
    for (int i = 0; i < m_messageHandlers.GetSize(); ++i)
        cVisitReference(nMask, this, m_messageHandlers[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_focusSound.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_confirmSound.Get(), pVisitor, pData, nFlags);
}

void gcUIWidget::InsertIntoDialog(gcUIDialog* pDialog)
{
    m_pParentDialog = pDialog;
    if (!pDialog)
        return;
    int const nCount = pDialog->GetNumControls();
    int nSlot = 0;
    // Takes the lowest empty slot and grows the table just when there is none: with three slots
    // and slot 1 empty the widget gets 1, with all three taken it gets 3.
    while (nSlot < nCount && pDialog->GetControlAt(nSlot))
        ++nSlot;
    // When the table cannot grow, the widget keeps the dialog pointer but gets no slot and no new
    // handle.
    if (nSlot == nCount && !pDialog->SetNumControls(nCount + 1))
        return;
    pDialog->SetControlAt(nSlot, this);
    m_subHandle.Create(nSlot, false);
}

cArray<cHandleT<eSprite>> const* gcUIWidget::GetResizableSprites()
{
    return m_pParentDialog ? &m_pParentDialog->m_widgetFrameSprites : nullptr;
}

bool gcUIWidget::NeedsEffectUpdate() const { return (m_nFlags & s_nEffectRunning) != 0; }

void gcUIWidget::PlayEffect(gcUIEffect nEffect)
{
    m_nEffectTime = 0;
    m_nEffect = nEffect;
    // Does its first step at once and leaves the running bit as it is. An ending pop or fade comes
    // through here with the bit still set, and so carries on as a settle.
    if (nEffect == EFFECT_SETTLE) {
        UpdateEffect(0);
        return;
    }
    // Every group up to the top is marked, so the running effect can be noticed from any level
    // above.
    for (gcUIWidgetGroup* pGroup = GetParentGroup(); pGroup; pGroup = pGroup->GetParentGroup())
        pGroup->m_nGroupFlags |= gcUIWidgetGroup::s_nChildEffectsPending;
    m_nFlags |= s_nEffectRunning;
    if (nEffect == EFFECT_POP) {
        m_nScale = s_nScaleOne;
        SetSizeDirty();
        m_nOpacity = 255;
    } else if (nEffect == EFFECT_FADE_OUT) {
        m_nOpacity = 255;
    }
}

void gcUIWidget::InitialUpdate()
{
    // Caches the answer, so that Update need not search the handlers each time.
    SetWidgetFlag(s_nUpdateEmpty, !gcUIAnyHandlerReacts(*m_pHandlersInUse, gcMsg::gcSystemMessage_UIUpdate));
}

void gcUIWidget::InitialUpdateUI()
{
    SetWidgetFlag(s_nUIUpdateEmpty, !gcUIAnyHandlerReacts(*m_pHandlersInUse, gcMsg::gcSystemMessage_UIUIUpdate));
}

// The message goes just to a focused widget, though the first-time setup is done without focus
// too.
void gcUIWidget::Update(cTimeValue, gcEventStackData const& stackData)
{
    if (m_nFlags & s_nUpdatePending) {
        InitialUpdate();
        m_nFlags &= ~s_nUpdatePending;
    }
    if (!(m_nFlags & s_nFocused) || (m_nFlags & s_nUpdateEmpty))
        return;
    SendSystem(*this, gcMsg::gcSystemMessage_UIUpdate, stackData);
}

void gcUIWidget::UpdateUI(cTimeValue dt, gcEventStackData const& stackData)
{
    if (m_nFlags & s_nUIUpdatePending) {
        InitialUpdateUI();
        m_nFlags &= ~s_nUIUpdatePending;
    }
    // Comes before the empty test, so a widget without a reacting handler still animates. Unlike
    // Update, this path does not ask for the focus.
    if (m_nFlags & s_nEffectRunning)
        UpdateEffect(dt);
    if (m_nFlags & s_nUIUpdateEmpty)
        return;
    SendSystem(*this, gcMsg::gcSystemMessage_UIUIUpdate, stackData);
}

float gcUIWidget::OnConfirm(gcEventStackData const& stackData)
{
    // Answers 1.0 without a sound and without running a handler.
    if (m_nFlags & s_nIgnoresConfirm)
        return 1.0f;
    PlayWidgetSound(m_confirmSound);
    return SendSystem(*this, gcMsg::gcSystemMessage_UIConfirm, stackData);
}

float gcUIWidget::OnBack(gcEventStackData const& stackData)
{
    return SendSystem(*this, gcMsg::gcSystemMessage_UIBack, stackData);
}

void gcUIWidget::Enable(bool bOn) { ChangeSetting(*this, s_nEnabled, bOn, &gcUIWidget::HandleEnable); }

// Gaining focus has conditions, losing it has none, so a widget that was hidden or disabled can
// still be unfocused. The flag changes before the message is sent, so handlers see the new state;
// the dialog is told after they have run.
void gcUIWidget::Focus(bool bOn, bool bNotify)
{
    if (((m_nFlags & s_nFocused) != 0) == bOn)
        return;
    uint32_t constexpr nCanFocus = s_nFocusable | s_nEffectivelyEnabled | s_nEffectivelyShown;
    // All three bits must be set, hence the comparison with the whole mask rather than with zero.
    if (bOn && (m_nFlags & nCanFocus) != nCanFocus)
        return;
    uint32_t const nBefore = m_nFlags;
    SetWidgetFlag(s_nFocused, bOn);
    // A widget focused before its first UI update (its dialog opening)
    // makes no sound.
    if (bOn && !(m_nFlags & s_nUIUpdatePending))
        PlayWidgetSound(m_focusSound);
    SendSystem(*this, bOn ? gcMsg::gcSystemMessage_UIFocused : kUnfocused, gcEventStackData());
    NotifyDialog(this, nBefore, bNotify);
}

// Works out the effective bit again from the own setting and the group's effective bit: an enabled
// widget in a disabled group is not effectively enabled. Returns whether the bit changed. No
// message is sent, unlike in HandleShow.
bool gcUIWidget::HandleEnable(bool bNotify)
{
    gcUIWidgetGroup const* const pGroup = GetParentGroup();
    bool const bEffective = (m_nFlags & s_nEnabled) && (!pGroup || (pGroup->m_nFlags & s_nEffectivelyEnabled));
    if (bEffective == ((m_nFlags & s_nEffectivelyEnabled) != 0))
        return false;
    uint32_t const nBefore = m_nFlags;
    SetWidgetFlag(s_nEffectivelyEnabled, bEffective);
    NotifyDialog(this, nBefore, bNotify);
    return true;
}

// The bit and the group's count are updated before the message goes out, so a handler finds both
// current. Returns false, with no message sent, when the effective state stays the same.
bool gcUIWidget::HandleShow(bool bNotify)
{
    gcUIWidgetGroup* const pGroup = GetParentGroup();
    bool const bEffective = (m_nFlags & s_nShown) && (!pGroup || (pGroup->m_nFlags & s_nEffectivelyShown));
    if (bEffective == ((m_nFlags & s_nEffectivelyShown) != 0))
        return false;
    uint32_t const nBefore = m_nFlags;
    SetWidgetFlag(s_nEffectivelyShown, bEffective);
    // The counts tell the layer whether a dialog has anything to draw; a
    // group further up counts at least one shown member once anything below
    // it is shown.
    if (pGroup && bEffective) {
        ++pGroup->m_nShownCount;
        // Stops at the first group that already counts a shown member. With counts of 0 in the two
        // groups above and 2 in the third, the two become 1 and the third stays at 2.
        for (gcUIWidgetGroup* pAbove = pGroup->GetParentGroup(); pAbove && pAbove->m_nShownCount == 0;
             pAbove = pAbove->GetParentGroup())
            pAbove->m_nShownCount = 1;
    } else if (pGroup && pGroup->m_nShownCount > 0) {
        --pGroup->m_nShownCount;
    }
    SendSystem(*this, bEffective ? gcMsg::gcSystemMessage_UIShown : gcMsg::gcSystemMessage_UIHidden,
               gcEventStackData());
    NotifyDialog(this, nBefore, bNotify);
    return true;
}

void gcUIWidget::Show(bool bOn) { ChangeSetting(*this, s_nShown, bOn, &gcUIWidget::HandleShow); }

// Asks the handlers directly instead of using the cached bits, so the answer holds before the
// first update too.
bool gcUIWidget::IsUpdateEmpty(bool bUI, bool) const
{
    return !gcUIAnyHandlerReacts(*m_pHandlersInUse,
                                 bUI ? gcMsg::gcSystemMessage_UIUIUpdate : gcMsg::gcSystemMessage_UIUpdate);
}

float gcUIWidget::Send(gcEnumerationKey const& key, gcEventParams const& params,
                       gcEventStackData const& stackData) const
{
    // A copy is passed on, so a handler's change to the handled flag does not reach the caller.
    gcEventParams running = params;
    return SendKept(*this, key, running, stackData);
}

// Each level sends with parameters of its own, so the initiator becomes the group once the group
// takes over. The result is that of the level that handled the message, or of the last one asked.
float gcUIWidget::SendRecursive(gcEnumerationKey const& key, gcEventStackData const& stackData)
{
    gcEventParams params = WidgetParams(*this);
    // WidgetParams sets the flag, so it must be cleared here; otherwise every message would count
    // as handled and stop at this widget.
    params.m_bHandled = false;
    float const fResult = SendKept(*this, key, params, stackData);
    if (params.m_bHandled)
        return fResult;
    if (gcUIWidgetGroup* const pGroup = GetParentGroup())
        return pGroup->SendRecursive(key, stackData);
    if (gcUIDialog const* const pDialog = m_pParentDialog) {
        gcEventParams dialogParams = pDialog->MakeEventParams();
        dialogParams.m_bHandled = false;
        return pDialog->Send(key, dialogParams, stackData);
    }
    return fResult;
}

void gcUIWidget::CaptureFocus(bool bOn)
{
    // Just a focused widget may start capturing, while releasing always works.
    if (bOn && !(m_nFlags & s_nFocused))
        return;
    SetWidgetFlag(s_nCapturesFocus, bOn);
}

gcUIWidgetGroup* gcUIWidget::GetParentGroup() const { return dcast<gcUIWidgetGroup*>(GetOwner()); }

// Climbs through the groups, because a member is owned by its group and just the outermost one by
// the dialog. Null when there is no dialog at the top.
gcUIDialog* gcUIWidget::GetParentDialog() const
{
    if (gcUIWidgetGroup const* pGroup = GetParentGroup())
        return pGroup->GetParentDialog();
    return dcast<gcUIDialog*>(GetOwner());
}

// Finds the end of the first unbroken run of focusable groups, not the topmost one of all. With
// focusable A inside focusable B inside unfocusable C the result is B, even if a group above C is
// focusable. Without such a group the widget itself is returned if it is focusable, else null.
gcUIWidget* gcUIWidget::GetOuterMostFocusable(gcUIWidget* pStop) const
{
    for (gcUIWidgetGroup* pGroup = GetParentGroup(); pGroup;) {
        gcUIWidgetGroup* const pAbove = pGroup->GetParentGroup();
        if ((pGroup->m_nFlags & s_nFocusable) && (pAbove == pStop || !pAbove || !(pAbove->m_nFlags & s_nFocusable)))
            return pGroup;
        pGroup = pAbove;
    }
    return (m_nFlags & s_nFocusable) ? const_cast<gcUIWidget*>(this) : nullptr;
}

// Changes the widget within the link; the dialog the link is bound to stays.
void gcUIWidget::SetNeighbor(gcUINeighbor nDirection, cSubHandleT<gcUIWidget> widget)
{
    m_neighbors[nDirection].m_subHandle = widget;
}

cSubHandleT<gcUIWidget> gcUIWidget::GetNeighbor(gcUINeighbor nDirection) const
{
    return m_neighbors[nDirection].m_subHandle;
}

gcUIWidget* gcUIWidget::GetNeighborWidget(gcUINeighbor nDirection) const
{
    gcUIWidgetPair const& neighbor = m_neighbors[nDirection];
    gcUIDialog const* pDialog = neighbor.Get();
    if (!pDialog)
        return nullptr;
    // The link may name a dialog of which a spawned copy is the active one, so the widget is
    // looked up in that copy.
    pDialog = gcUI::GetActiveSpawnedDialog(pDialog);
    return pDialog ? pDialog->GetControl(neighbor.m_subHandle, 0) : nullptr;
}

// The mask may hold several bits, which are set or cleared together.
void gcUIWidget::SetWidgetFlag(int nMask, bool bOn)
{
    if (bOn)
        m_nFlags |= static_cast<uint32_t>(nMask);
    else
        m_nFlags &= ~static_cast<uint32_t>(nMask);
}

// Takes the widget out of its group's cell and out of other widgets' links without deleting it. A
// widget with no ring links is in no cell ring and is left alone.
void gcUIWidget::Detach()
{
    if (!m_pNextZ && !m_pPrevZ)
        return;
    if (gcUIWidgetGroup* pGroup = GetParentGroup()) {
        gcUICell cell;
        // By the widget itself rather than its handle, so that a widget the
        // table does not hold still leaves its ring.
        if (pGroup->FindCellOf(this, &cell))
            pGroup->RemoveCellWidget(cell, this);
    }
    gcUIDialog* const pDialog = m_pParentDialog;
    if (!pDialog)
        return;
    for (int nSlot = 0; nSlot < pDialog->GetNumControls(); ++nSlot) {
        gcUIWidget* const pOther = pDialog->GetControlAt(nSlot);
        if (!pOther || pOther == this)
            continue;
        for (int i = 0; i < NEIGHBOR_COUNT; ++i) {
            auto const nDirection = static_cast<gcUINeighbor>(i);
            // Compares the widget a link resolves to, not its handle, so this widget must still be
            // found through the dialog at this point.
            if (pOther->GetNeighborWidget(nDirection) == this)
                pOther->SetNeighbor(nDirection, cSubHandleT<gcUIWidget>());
        }
    }
}

// Puts the widget into the slot its copied handle names. A slot beyond the end of the table leaves
// it unregistered, as the table is not grown here.
void gcUIWidget::RegisterAtOwnSlot()
{
    gcUIDialog* const pDialog = m_pParentDialog;
    // The low 16 bits of a handle are the slot: 0x00030005 means slot 5.
    int const nSlot = static_cast<int>(m_subHandle.m_nSubHandle & 0xFFFFu);
    if (!pDialog || nSlot >= pDialog->GetNumControls())
        return;
    gcUIWidget* const pOld = pDialog->GetControlAt(nSlot);
    // A group above this widget holding the slot (a copy from another
    // dialog whose slots collide) stays: the widget goes unregistered.
    for (gcUIWidgetGroup const* pGroup = GetParentGroup(); pOld && pGroup; pGroup = pGroup->GetParentGroup()) {
        if (pGroup == pOld)
            return;
    }
    // The previous holder is deleted together with what it owns, so pointers to it must not be
    // used afterwards.
    if (pOld && pOld != this)
        pOld->Discard();
    pDialog->SetControlAt(nSlot, this);
}

namespace {

// Empties the table slots that hold pWidget or a widget below it.
void ClearSlots(gcUIDialog* pDialog, gcUIWidget* pWidget)
{
    int const nSlot = static_cast<int>(pWidget->GetHandle().m_nSubHandle & 0xFFFFu);
    // The slot is emptied just when it holds this very widget, because after a collision another
    // widget may be registered under the same number.
    if (nSlot < pDialog->GetNumControls() && pDialog->GetControlAt(nSlot) == pWidget)
        pDialog->SetControlAt(nSlot, nullptr);
    if (auto const* pGroup = dcast<gcUIWidgetGroup const*>(pWidget))
        pGroup->ForEachChild([&](gcUIWidget* pChild) { ClearSlots(pDialog, pChild); });
}

} // namespace

// The order matters: the group lets go of the widget first, the slots are emptied while the
// members can still be walked, and the deletion comes last. The widget must come from new, and the
// caller must not touch it after this call.
void gcUIWidget::Discard()
{
    if (gcUIWidgetGroup* const pGroup = GetParentGroup()) {
        gcUICell cell;
        if (pGroup->FindCellOf(this, &cell))
            pGroup->RemoveCellWidget(cell, this);
    }
    if (m_pParentDialog)
        ClearSlots(m_pParentDialog, this);
    delete this;
}

// Includes the groups above, whose layout depends on the sizes of their members.
void gcUIWidget::SetSizeDirty()
{
    for (gcUIWidget* pWidget = this; pWidget; pWidget = pWidget->GetParentGroup())
        pWidget->m_nFlags |= s_nSizeDirty;
}

// Most steps move a fixed part of the way per call, whatever dt is; just the pulse time uses dt.
// The values are worked out as floats and stored back in their small integer forms.
void gcUIWidget::UpdateEffect(cTimeValue dt)
{
    float const fScale = m_nScale / 2048.0f;
    float const fOpacity = m_nOpacity / 255.0f;
    float const fFactor = m_nEffectOpacity / 255.0f;
    switch (m_nEffect) {
    case EFFECT_SETTLE:
        if (fFactor != 1.0f) {
            m_nEffectOpacity = StoreOpacity(0.8f * fFactor + 0.2f);
        } else if (fScale != 1.0f) {
            m_nScale = StoreScale(0.8f * fScale + 0.2f);
            SetSizeDirty();
        } else {
            m_nFlags &= ~s_nEffectRunning;
        }
        break;
    case EFFECT_FOCUS_PULSE: {
        bool const bLooked =
            (m_nFlags & s_nFocused) || ((m_nFlags & s_nPointerOver) && !(m_nFlags & s_nIgnoresPointer));
        gcUI const* const pUI = m_pParentDialog ? m_pParentDialog->GetUI() : nullptr;
        // Pulses just while the widget is focusable, is focused or pointed at, and its dialog has
        // the focus. Otherwise the scale stays where the last step left it.
        if (!(m_nFlags & s_nFocusable) || !bLooked || !pUI || pUI->GetFocusedDialog() != m_pParentDialog ||
            (m_nFlags & s_nIgnoresParentScale))
            break;
        [[fallthrough]];
    }
    case EFFECT_PULSE: {
        // One cycle a second; the low 16 bits of dt are used.
        m_nEffectTime = static_cast<uint16_t>((m_nEffectTime + static_cast<uint16_t>(dt.m_nTicks)) % 600);
        float const fTarget = 1.0f + 0.15f * std::sin(2.0f * std::numbers::pi_v<float> * m_nEffectTime / 600.0f);
        // Moves a fifth of the way to the target. At time 150 the target is 1.15, so a scale of
        // 1.0 becomes 1.03, stored as 2109.
        m_nScale = StoreScale(0.8f * fScale + 0.2f * fTarget);
        SetSizeDirty();
        break;
    }
    case EFFECT_POP: {
        // Approaches 2.0, where 0.8 x 2.0 + 0.4 gives 2.0 again: from 1.0 it goes to 1.2 and then
        // 1.36. The opacity shrinks by a fifth on each step meanwhile.
        float fNewScale = 0.8f * fScale + 0.4f;
        float fNewOpacity = 0.8f * fOpacity * fFactor;
        if (std::fabs(fNewScale - 2.0f) <= 0.01f) {
            // PlayEffect runs a settle step that may change the stored scale. The stores below
            // come after it and win, so the widget ends at normal size and fully transparent.
            PlayEffect(EFFECT_SETTLE);
            fNewScale = 1.0f;
            fNewOpacity = 0.0f;
        }
        m_nScale = StoreScale(fNewScale);
        SetSizeDirty();
        m_nOpacity = StoreOpacity(fNewOpacity);
        break;
    }
    case EFFECT_FADE_OUT: {
        float fNewOpacity = 0.8f * fOpacity * fFactor;
        // A stored opacity goes from 255 to 204 to 163 while the effect factor is full. A stored 4
        // still gives 3, but 3 gives about 0.0094, which ends the fade at exactly 0.
        if (std::fabs(fNewOpacity) <= 0.01f) {
            PlayEffect(EFFECT_SETTLE);
            fNewOpacity = 0.0f;
        }
        m_nOpacity = StoreOpacity(fNewOpacity);
        break;
    }
    default: break;
    }
}
