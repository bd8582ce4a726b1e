/*
 * Keeps a layer's stack of open dialogs, from slot 0 at the bottom to m_nTopIndex at the top, with
 * -1 meaning empty. OpenDialog and CloseDialog pick the live copy of a shared dialog and call the
 * dialog's own handlers; ActualOpenDialog and ActualCloseDialog change the stack and pass the
 * focus on. A closed dynamic copy is only queued, and is freed later by FreeReleaseQueue, so code
 * still running in it keeps a valid object. Copy lookups read the static current layer, which is
 * why entry points set a gcUICurrentScope first.
 */
#include "ui/gcUI.h"

#include "core/cHandle.h"
#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "core/cObject.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "net/gcReplicationVisitor.h"
#include "render/eCamera.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "script/gcEvent.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIHandlers.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcUI, cBase, .m_nTypeId = 237);

gcUI* gcUI::s_pCurUI = nullptr;
// Built without s_nWorldLayer, so its pointer positions stay in screen coordinates.
gcUI gcUI::s_fullscreenUI(nullptr, 0);

namespace {

constexpr unsigned int kLayerVersion = 1;

} // namespace

gcUI::gcUI(cBase* pOwner, unsigned int nFlags) : cBase(pOwner), m_nFlags(nFlags)
{
    m_releaseQueue.reserve(s_nMaxDialogs);
}

cBase* gcUI::New(cMemPool* pPool, cBase* pOwner) { return new (pPool) gcUI(pOwner, 0); }

gcUI& gcUI::operator=(gcUI const& source)
{
    m_letterboxFader = source.m_letterboxFader;
    m_screenFader = source.m_screenFader;
    m_nFlags = source.m_nFlags;
    std::copy_n(source.m_pDialogs, s_nMaxDialogs, m_pDialogs);
    m_nTopIndex = source.m_nTopIndex;
    m_releaseQueue = source.m_releaseQueue;
    m_mousePos = source.m_mousePos;
    std::copy_n(source.m_remotePos, eInputJoystick::s_nNumControllers, m_remotePos);
    return *this;
}

void gcUI::AssignCopy(cBase const* pSource)
{
    if (gcUI const* pUI = dcast<gcUI const*>(pSource))
        *this = *pUI;
}

void gcUI::Write(cFile& file) const
{
    // The block carries a version and no content. The open dialogs are saved by the stream
    // overload of Write.
    cWriteBlock block(file, kLayerVersion);
    block.End();
}

bool gcUI::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kLayerVersion, true);
    if (block.GetVersion() != kLayerVersion) {
        block.Skip();
        return false;
    }
    return true;
}

void gcUI::Reset()
{
    m_letterboxFader.Reset();
    m_screenFader.Reset();
}

void gcUI::OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags)
{
    // An end event that dies with the pool is dropped first, so the fader keeps no pointer to a
    // deleted object.
    for (gcUIFader* pFader : {&m_letterboxFader, &m_screenFader})
        if (cObject::WillBeDeleted(pFader->GetEndEvent(), pPool, nFlags))
            pFader->ForgetEndEvent();
    gcUIDialog* pGoing[s_nMaxDialogs] = {};
    int nGoing = 0;
    // The dialogs to close are collected first and closed in a second loop, because closing one
    // shifts the slots this loop walks over.
    for (int i = 0; i <= m_nTopIndex; ++i) {
        gcUIDialog* const pDialog = m_pDialogs[i];
        // The owner counts as well: a live copy is owned by its shared dialog and has to go when
        // that dialog goes.
        if (cObject::WillBeDeleted(pDialog, pPool, nFlags) ||
            cObject::WillBeDeleted(pDialog->GetOwner(), pPool, nFlags))
            pGoing[nGoing++] = pDialog;
        else
            pDialog->OnMemPoolReset(pPool, nFlags);
    }
    gcUICurrentScope const scope(this, gcUIDialog::s_pCurDialog);
    for (int i = 0; i < nGoing; ++i) {
        gcUIDialog* const pDialog =
            (pGoing[i]->GetFlags() & gcUIDialog::s_nShared) ? GetActiveSpawnedDialog(pGoing[i]) : pGoing[i];
        pDialog->OnClosed(nullptr, nullptr, false);
    }
    // The copies just closed are freed now instead of waiting for the next Update.
    FreeReleaseQueue();
}

void gcUI::Update(cTimeValue dt)
{
    gcUICurrentScope const scope(this, gcUIDialog::s_pCurDialog);
    m_letterboxFader.Update(dt);
    m_screenFader.Update(dt);
    // Called for its side effect: it refreshes the s_nMouseAvailable flag that GetMousePositions
    // tests. The result is not needed here.
    GetMouseAvailable();
    // A dialog's Update may open or close dialogs and so shift the stack. Walking a snapshot
    // updates each dialog that was open at the start once, and leaves newly opened ones for the
    // next call. Copies closed meanwhile are only queued until the end of this method.
    gcUIDialog* pOpen[s_nMaxDialogs] = {};
    int const nOpen = m_nTopIndex + 1;
    std::copy_n(m_pDialogs, nOpen, pOpen);
    for (int i = 0; i < nOpen; ++i)
        if (pOpen[i])
            pOpen[i]->Update(dt);
    FreeReleaseQueue();
}

bool gcUI::GetMouseAvailable()
{
    m_nFlags &= ~s_nMouseAvailable;
    // A mouse that is being dragged does not count. In that case, or with no mouse, one present
    // controller with its pointer enabled is enough.
    bool bAvailable = eInputMouse::s_state.m_bPresent && !eInputMouse::s_state.m_bDragging;
    for (int i = 0; i < eInputJoystick::s_nNumControllers && !bAvailable; ++i)
        bAvailable = eInputJoystick::s_state[i].m_bPresent && eInputJoystick::s_state[i].m_bPointerEnabled;
    if (bAvailable)
        m_nFlags |= s_nMouseAvailable;
    return bAvailable;
}

void gcUI::GetMousePositions(eCamera const& camera, mOCS const& frame) const
{
    // With no pointer available the positions keep their last values; they are not set to zero.
    if (!(m_nFlags & s_nMouseAvailable))
        return;
    bool const bWorld = (m_nFlags & s_nWorldLayer) != 0;
    // The screen position is stored first because CalcMousePos writes only on a hit. On a world
    // layer, a ray that misses the dialog plane thus leaves the raw screen position.
    auto const place = [&](mVec2 const& screen, mVec2& rPos) {
        rPos = screen;
        if (bWorld)
            CalcMousePos(screen, camera, frame, &rPos);
    };
    m_mousePos = {0.0f, 0.0f};
    if (eInputMouse::s_state.m_bPresent)
        place({static_cast<float>(eInputMouse::s_state.m_nX), static_cast<float>(eInputMouse::s_state.m_nY)},
              m_mousePos);
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
        eInputJoystick::eInputState const& remote = eInputJoystick::s_state[i];
        m_remotePos[i] = {0.0f, 0.0f};
        if (remote.m_bPresent && remote.m_bPointerEnabled)
            place({remote.m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_X].m_fValue,
                   remote.m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_Y].m_fValue},
                  m_remotePos[i]);
    }
}

// Casts a ray from the camera through the screen point, in the frame's local space, and meets it
// with the local plane y = 0. The local x and z become the 2D position: a hit at (10, 0, 20) gives
// {10, 20}. Without a hit pOut is left untouched, so the caller must set it beforehand.
void gcUI::CalcMousePos(mVec2 const& screen, eCamera const& camera, mOCS const& frame, mVec2* pOut)
{
    mVec3 world;
    camera.XformScreenToWorld(screen, &world);
    // A rigid frame inverts by its transpose; any other through the affine
    // inverse.
    auto const unit = [](mVec3 const& row) { return std::fabs(row.Dot(row) - 1.0f) <= 1e-10f; };
    // Only the row lengths are tested. A row of length 1.001 has the square 1.002001, far outside
    // the tolerance, so such a scaled frame takes the affine inverse.
    bool const bRigid = unit(frame.right) && unit(frame.forward) && unit(frame.up);
    mOCS inverse;
    if (!bRigid)
        inverse.AffineInverse(frame);
    auto const toLocal = [&](mVec3 const& point) {
        mVec3 local;
        if (bRigid)
            local.XformInv(point, frame);
        else
            local.Xform(point, inverse);
        return local;
    };
    mRay ray;
    ray.origin = toLocal(camera.m_cameraToWorld.position);
    ray.dir.Sub(toLocal(world), ray.origin);
    // A zero direction has no length to divide by, so it is left as it is.
    if (ray.dir.Dot(ray.dir) > 0.0f)
        ray.dir.Normalize();
    ray.length = 1e6f;
    mPlane const plane{{0.0f, 1.0f, 0.0f}, 0.0f};
    mRayVolHit hit;
    if (ray.Intersect(plane, &hit, false, false))
        *pOut = {hit.point.x, hit.point.z};
}

void gcUI::FreeReleaseQueue()
{
    // A closed copy opened again keeps its place in the queue (once closed
    // it no longer names the layer that queued it), so a copy that is open
    // again on any layer is kept here, not freed. Freeing runs no dialog
    // code, so the queue does not change meanwhile.
    for (gcUIDialog* pDialog : m_releaseQueue) {
        // Clearing the bit lets ActualCloseDialog queue the copy again at its next close. Left
        // set, the copy would be skipped there and not freed.
        if (pDialog->GetUI())
            pDialog->SetState(pDialog->GetState() & ~gcUIDialog::s_nQueuedForRelease);
        else
            gcUIDialog::FreeDynamicInstance(pDialog);
    }
    m_releaseQueue.clear();
}

gcUIDialog* gcUI::OpenDialog(gcUIDialog* pDialog, gcDoUIShowDialog const* pAction, cHandle const& participant1,
                             cHandle const& participant2, float fParam1, float fParam2, float fParam3)
{
    // The copy count and lookup below read s_pCurUI, so this layer has to be current before they
    // run.
    gcUICurrentScope const scope(this, gcUIDialog::s_pCurDialog);
    if (m_nTopIndex + 1 >= s_nMaxDialogs)
        return nullptr;
    // With two copies allowed and one open, a second is created; with two open, the topmost of
    // them is opened again.
    if (pDialog->GetFlags() & gcUIDialog::s_nShared) {
        // With as many copies open here as may live, the topmost is reused
        // (with 0 allowed that is the shared dialog itself).
        gcUIDialog* const pCopy = GetActiveSpawnedDialogCount(pDialog) == pDialog->GetMaxLiveCopies()
            ? GetActiveSpawnedDialog(pDialog)
            : pDialog->CreateDynamicInstance(cGUID());
        if (!pCopy)
            return nullptr;
        pDialog = pCopy;
    }
    // Remembered before the close, because closing can clear the dialog's layer. The copy then
    // sits in the old layer's release queue, and Unqueue must be called on that layer to take it
    // out.
    gcUI* const pOldUI = pDialog->GetUI();
    if (pOldUI && pOldUI != this)
        pOldUI->CloseDialog(pDialog, nullptr, nullptr, false);
    if (pOldUI)
        pOldUI->Unqueue(pDialog);
    // Set before OnOpened runs, since a dialog without a layer counts as closed in
    // FreeReleaseQueue.
    pDialog->SetUI(this);
    pDialog->OnOpened(pAction, participant1, participant2, fParam1, fParam2, fParam3);
    return pDialog;
}

void gcUI::CloseDialog(gcUIDialog* pDialog, gcDoUIShowDialog const* pAction, float* pResult, bool bTransition)
{
    gcUICurrentScope const scope(this, gcUIDialog::s_pCurDialog);
    // The lookup prefers the dialog whose code is running, so a copy that closes its shared dialog
    // closes itself, even when another copy lies above it.
    if (pDialog->GetFlags() & gcUIDialog::s_nShared)
        pDialog = GetActiveSpawnedDialog(pDialog);
    pDialog->OnClosed(pAction, pResult, bTransition);
}

void gcUI::CloseAllDialogs()
{
    // Close events can open further dialogs, so the stack is emptied in passes. The limit ends the
    // loop when a dialog opens again at each close; some dialogs may then still be open.
    constexpr int nMaxPasses = 10;
    gcUICurrentScope const scope(this, gcUIDialog::s_pCurDialog);
    // Each pass works on a fresh snapshot, as OnClosed can shift the slots.
    for (int nPass = 0; nPass < nMaxPasses && m_nTopIndex >= 0; ++nPass) {
        gcUIDialog* pOpen[s_nMaxDialogs] = {};
        int const nOpen = m_nTopIndex + 1;
        std::copy_n(m_pDialogs, nOpen, pOpen);
        for (int i = 0; i < nOpen; ++i)
            pOpen[i]->OnClosed(nullptr, nullptr, false);
    }
}

void gcUI::Unqueue(gcUIDialog* pDialog)
{
    // The state bit tells whether a copy is queued, which spares the search for dialogs that are
    // not.
    if (!(pDialog->GetState() & gcUIDialog::s_nQueuedForRelease))
        return;
    // The last entry moves into the freed place.
    auto const it = std::find(m_releaseQueue.begin(), m_releaseQueue.end(), pDialog);
    if (it != m_releaseQueue.end()) {
        *it = m_releaseQueue.back();
        m_releaseQueue.pop_back();
    }
    // Cleared even when this layer's queue does not hold the dialog.
    pDialog->SetState(pDialog->GetState() & ~gcUIDialog::s_nQueuedForRelease);
}

int gcUI::FindDialog(gcUIDialog const* pDialog) const
{
    for (int i = m_nTopIndex; i >= 0; --i)
        if (m_pDialogs[i] == pDialog)
            return i;
    return -1;
}

void gcUI::RemoveAt(int nIndex)
{
    // With m_nTopIndex 3 and nIndex 1, slots 2 and 3 move down to 1 and 2, slot 3 becomes null and
    // the top index 2. The order of the rest is kept. nIndex must name an occupied slot.
    for (int i = nIndex; i < m_nTopIndex; ++i)
        m_pDialogs[i] = m_pDialogs[i + 1];
    m_pDialogs[m_nTopIndex--] = nullptr;
}

// Returns true only when the dialog was not yet in the stack. One that is already there is moved
// to the top, or left alone if it has the focus, and the result is false. A newly added dialog
// gets no OnFocused(true) from here.
bool gcUI::ActualOpenDialog(gcUIDialog* pDialog)
{
    int const nIndex = FindDialog(pDialog);
    if (nIndex < 0) {
        // Read before the stack changes, as afterwards the new dialog may be the one found.
        gcUIDialog* const pPrevious = GetFocusedDialog();
        ++m_nTopIndex;
        if (m_nTopIndex == 0) {
            m_pDialogs[0] = pDialog;
        } else if (pDialog->TakesFocus()) {
            // Take a stack of A and an always-on-top T, and open B, which takes focus. nSlot
            // starts at 2, T moves from slot 1 to 2, and B lands in slot 1, above A and below T.
            int nSlot = m_nTopIndex;
            if (!(pDialog->GetFlags() & gcUIDialog::s_nAlwaysOnTop)) {
                // Below the run of always-on-top dialogs at the top.
                while (nSlot > 0 && (m_pDialogs[nSlot - 1]->GetFlags() & gcUIDialog::s_nAlwaysOnTop)) {
                    m_pDialogs[nSlot] = m_pDialogs[nSlot - 1];
                    --nSlot;
                }
            }
            m_pDialogs[nSlot] = pDialog;
        } else {
            // A dialog that takes no focus goes to the very bottom, so the others move up by one.
            for (int i = m_nTopIndex; i > 0; --i)
                m_pDialogs[i] = m_pDialogs[i - 1];
            m_pDialogs[0] = pDialog;
        }
        // Told even when the new dialog lands below an always-on-top dialog
        // that keeps the focus.
        if (pPrevious && pDialog->TakesFocus())
            pPrevious->OnFocused(false);
        if (!(m_nFlags & s_nWorldLayer))
            eInput::Update(0, false, true);
        return true;
    }
    gcUIDialog* const pFocused = GetFocusedDialog();
    if (pFocused == pDialog)
        return false;
    // RemoveAt lowers the top index and the next line raises it again, so the number of open
    // dialogs stays the same.
    RemoveAt(nIndex);
    m_pDialogs[++m_nTopIndex] = pDialog;
    if (pDialog->TakesFocus()) {
        if (pFocused)
            pFocused->OnFocused(false);
        pDialog->OnFocused(true);
    }
    Unqueue(pDialog);
    return false;
}

bool gcUI::ActualCloseDialog(gcUIDialog* pDialog, bool bNotify)
{
    if (m_nTopIndex < 0)
        return false;
    int const nIndex = FindDialog(pDialog);
    bool const bRemoved = nIndex >= 0;
    bool bHadFocus = false;
    if (bRemoved) {
        // Has to be read before RemoveAt, after which the dialog can no longer be found as the
        // focused one.
        bHadFocus = GetFocusedDialog() == pDialog;
        RemoveAt(nIndex);
        uint32_t const nState = pDialog->GetState();
        // Only dynamic copies are freed by the layer. The queued bit keeps a copy from entering
        // the queue twice, which would free it twice.
        if ((nState & gcUIDialog::s_nDynamicInstance) && !(nState & gcUIDialog::s_nQueuedForRelease)) {
            m_releaseQueue.push_back(pDialog);
            pDialog->SetState(nState | gcUIDialog::s_nQueuedForRelease);
        }
        if (bNotify && !(m_nFlags & s_nWorldLayer))
            eInput::Update(0, false, true);
    }
    // The heir to the focus is noted before the hide events run. If those events change the focus,
    // the comparison below fails and no OnFocused(true) is sent from here.
    gcUIDialog* const pFocused = GetFocusedDialog();
    if (bRemoved) {
        if (bNotify)
            pDialog->OnShown(false);
        else
            pDialog->ClearEvents();
        // The hide events may have opened it again.
        if (FindDialog(pDialog) < 0)
            pDialog->SetUI(nullptr);
    }
    if (bNotify && bHadFocus) {
        gcUIDialog* const pNow = GetFocusedDialog();
        if (pNow && pNow == pFocused)
            pNow->OnFocused(true);
    }
    return bRemoved;
}

gcUIDialog* gcUI::GetFocusedDialog() const
{
    // Searched from the top down, so dialogs that take no focus are passed over and the highest
    // one that does is returned.
    for (int i = m_nTopIndex; i >= 0; --i)
        if (m_pDialogs[i] && m_pDialogs[i]->TakesFocus())
            return m_pDialogs[i];
    return nullptr;
}

gcUIDialog* gcUI::GetPausingDialog() const
{
    for (int i = m_nTopIndex; i >= 0; --i)
        if (m_pDialogs[i] && m_pDialogs[i]->PausesGame())
            return m_pDialogs[i];
    return nullptr;
}

gcUIDialog* gcUI::GetActiveSpawnedDialog(gcUIDialog const* pDialog)
{
    gcUIDialog* const pGiven = const_cast<gcUIDialog*>(pDialog);
    gcUI const* const pUI = s_pCurUI;
    if (!pUI || !pDialog)
        return pGiven;
    // Code running in a copy means that copy when it names the shared dialog, so this test comes
    // before the search from the top.
    if (gcUIDialog::s_pCurDialog && gcUIDialog::s_pCurDialog->GetOwner() == pDialog)
        return gcUIDialog::s_pCurDialog;
    for (int i = pUI->m_nTopIndex; i >= 0; --i)
        if (pUI->m_pDialogs[i] && pUI->m_pDialogs[i]->GetOwner() == pDialog)
            return pUI->m_pDialogs[i];
    return pGiven;
}

int gcUI::GetActiveSpawnedDialogCount(gcUIDialog const* pDialog)
{
    gcUI const* const pUI = s_pCurUI;
    if (!pUI || !pDialog)
        return 0;
    // An empty stack has the top index -1, which makes the range end equal its start and the count
    // 0.
    return static_cast<int>(std::count_if(pUI->m_pDialogs, pUI->m_pDialogs + (pUI->m_nTopIndex + 1),
                                          [pDialog](gcUIDialog const* p) { return p && p->GetOwner() == pDialog; }));
}

void gcUI::Write(cOutStream& stream) const
{
    // Entries go out from the bottom to the top, each after a 1, and a 0 ends the list. Read
    // appends them in the same order, which restores the stacking. Hidden dialogs are left out.
    for (gcUIDialog const* pDialog : m_pDialogs) {
        if (!pDialog || (pDialog->GetFlags() & gcUIDialog::s_nHidden))
            continue;
        stream.Write(1u, 1, false);
        cHandle(pDialog).Write(stream);
        pDialog->Write(stream);
    }
    stream.Write(0u, 1, false);
}

void gcUI::Read(cInStream& stream)
{
    // Events stay off while the stack is rebuilt. The loop is left only by break, so the matching
    // increment at the end is reached.
    --gcEvent::s_nEnableEvents;
    // A stream of more entries than the stack holds, or one cut short,
    // ends the pass: the writer never writes more than 32.
    for (;;) {
        unsigned int nMore = 0;
        stream.Read(nMore, 1, false);
        if (!nMore || stream.m_bOverflow)
            break;
        cHandle handle;
        handle.Read(stream);
        gcUIDialog* const pDialog = dcast<gcUIDialog*>(handle.Get());
        // A dialog already restored here or on another layer (a damaged
        // save can name one twice) stays where it is.
        if (pDialog && m_nTopIndex + 1 < s_nMaxDialogs && FindDialog(pDialog) < 0 &&
            (!pDialog->GetUI() || pDialog->GetUI() == this)) {
            // Added directly and not through ActualOpenDialog, so the saved order is kept and no
            // focus message is sent.
            m_pDialogs[++m_nTopIndex] = pDialog;
            pDialog->SetUI(this);
            pDialog->Read(stream);
        } else {
            // Read and dropped, so the next entry starts in its place.
            gcUIDialog discard(nullptr);
            discard.Read(stream);
        }
    }
    ++gcEvent::s_nEnableEvents;
}

// Saves which dynamic copies exist and creates them again on loading. Only the objects are
// restored here, not their place in the stack; the stream overload of Read puts a dialog on the
// stack once its handle resolves. This pass must therefore come first for the copies to be found.
void gcUI::MemoryCardReplicateDynamic(gcReplicationVisitor& visitor)
{
    if (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = visitor.GetOutStream();
        if (!pStream)
            return;
        for (gcUIDialog const* pDialog : m_pDialogs) {
            if (!pDialog || (pDialog->GetFlags() & gcUIDialog::s_nHidden) ||
                !(pDialog->GetState() & gcUIDialog::s_nDynamicInstance))
                continue;
            pStream->Write(1u, 1, false);
            // A copy's owner is its shared dialog, which the reading side needs as the source for
            // the new copy.
            cHandle(dcast<cObject const*>(pDialog->GetOwner())).Write(*pStream);
            cObjectKey(pDialog->GetGUID()).Write(*pStream);
        }
        pStream->Write(0u, 1, false);
        return;
    }
    cInStream* const pStream = visitor.GetInStream();
    if (!(visitor.GetMode() & gcReplicationVisitor::MODE_READ) || !pStream)
        return;
    --gcEvent::s_nEnableEvents;
    CloseAllDialogs();
    // Closing only queues the old copies. They are freed before the loop, since a copy that still
    // held its key would be found by cManager::Find and keep the saved one from being created.
    FreeReleaseQueue();
    for (;;) {
        unsigned int nMore = 0;
        pStream->Read(nMore, 1, false);
        if (!nMore || pStream->m_bOverflow)
            break;
        cHandle source;
        source.Read(*pStream);
        cObjectKey key;
        key.Read(*pStream);
        // The copy's GUID (key, 0) gives it the stored key again, so the
        // rest of the saved game finds it.
        gcUIDialog* const pSource = dcast<gcUIDialog*>(source.Get());
        // Both records are already read at this point, so an entry that is skipped leaves the
        // stream at the next one. A key already in use gets no second object.
        if (pSource && !cManager::Find(key))
            pSource->CreateDynamicInstance(cGUID(key.m_nKey, 0));
    }
    ++gcEvent::s_nEnableEvents;
}
