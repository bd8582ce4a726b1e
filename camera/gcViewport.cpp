/*
 * Runs the game's views as one set: it lays them out, advances their cameras and UI layers, draws
 * those layers and saves their state. Initialize builds the array and publishes it in s_viewports;
 * the loops over the views test that pointer, so before then they touch no view. SetConfiguration
 * turns a layout into active flags and rectangles, and UpdateAll and Draw then work on the active
 * views. The full-screen UI layer belongs to no view, so the operations on layers handle it
 * separately, before or after the views.
 */
#include "camera/gcViewport.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "math/mOCS.h"
#include "net/gcReplicationVisitor.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "platform/eVideo.h"
#include "render/eRenderTarget.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "world/eRoom.h"
#include "world/eStaticLight.h"

C_TYPE_DEFINE(gcViewport, cBase, .m_nTypeId = 238);

gcViewport* gcViewport::s_viewports = nullptr;
gcViewport::gcConfig gcViewport::s_curConfig = gcViewport::ConfigFull;
gcViewport::gcConfig gcViewport::s_prevConfig = gcViewport::ConfigFull;
bool gcViewport::s_bFullscreen = true;

namespace {

constexpr unsigned int kBlockVersion = 1;
constexpr int kNumSplitViews = 4;

// The number of active split-screen views of a configuration; 0 for an
// unknown one.
int ActiveCount(int nConfig)
{
    static constexpr int kActive[] = {1, 2, 2, 4, 4};
    return nConfig >= 0 && nConfig <= gcViewport::ConfigMainPlusThree ? kActive[nConfig] : 0;
}

// View i's rectangle of a known configuration on a W x H screen; halves and
// thirds truncate.
eViewport Layout(int nConfig, int i, int w, int h)
{
    switch (nConfig) {
    case gcViewport::ConfigTopBottom: return eViewport(0, (i & 1) * (h / 2), w, h / 2);
    case gcViewport::ConfigSideBySide: return eViewport((i & 1) * (w / 2), 0, w / 2, h);
    // Bit 0 of i picks the column and bit 1 the row: at 1920 x 1080, view 2 starts at (0, 540) and
    // view 3 at (960, 540).
    case gcViewport::ConfigQuadrants: return eViewport((i & 1) * (w / 2), (i >> 1) * (h / 2), w / 2, h / 2);
    // Subtracting w / 3 from w leaves the division's remainder to the large view, so both columns
    // fill the width: 1000 splits into 667 and 333.
    case gcViewport::ConfigMainPlusThree: {
        // One large view over two thirds of the width, three stacked in the
        // rest.
        int const x = w - w / 3;
        int const t = h / 3;
        // The last small view takes what truncation left over: h = 1000 gives heights 333, 333 and
        // 334, with no gap at the edge.
        int const u = (h - t) / 2;
        eViewport const kViews[kNumSplitViews] = {eViewport(0, 0, x, h), eViewport(x, 0, w / 3, t),
                                                  eViewport(x, t, w / 3, u), eViewport(x, t + u, w / 3, h - t - u)};
        return kViews[i];
    }
    default: return eViewport(0, 0, w, h);
    }
}

// The full-screen layer first, then the views' layers 0 to 4.
template <class Fn>
void ForEachLayerFullscreenFirst(Fn&& fn)
{
    // This order is a priority: DrawMouse and GetPausingDialog keep the first layer that answers.
    // Inactive views are visited too.
    fn(gcUI::s_fullscreenUI);
    for (int i = 0; gcViewport::s_viewports && i < gcViewport::s_nNumViewports; ++i)
        fn(gcViewport::s_viewports[i].m_camera.m_ui);
}

// A screen camera at the whole screen.
eCamera FullscreenOrtho()
{
    eCamera camera;
    camera.SetViewport(nullptr, false);
    camera.MakeOrtho(nullptr, true);
    return camera;
}

void DrawLayer(gcUI const& ui, eCamera const& ortho)
{
    eRect rect;
    ortho.GetOrthoRect(&rect);
    ui.Draw(ortho, mOCS::Identity(), rect);
}

} // namespace

gcViewport::gcViewport(cBase* pOwner) : cBase(pOwner) { m_camera.m_ui.SetOwner(this); }

void gcViewport::AssignCopy(cBase const* pSource)
{
    if (auto const* pViewport = dcast<gcViewport const*>(pSource)) {
        m_camera = pViewport->m_camera;
        m_bActive = pViewport->m_bActive;
        m_bWorldView = pViewport->m_bWorldView;
    }
}

void gcViewport::GetName(char* pBuffer) const
{
    // The pointer difference is an index only for an element of s_viewports; a viewport created
    // elsewhere has no valid number.
    cStrFormat(pBuffer, "Viewport%i", static_cast<int>(this - s_viewports) + 1);
}

void gcViewport::Write(cFile& file) const
{
    cWriteBlock block(file, kBlockVersion);
    block.End();
}

bool gcViewport::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kBlockVersion, true);
    if (block.GetVersion() != kBlockVersion) {
        block.Skip();
        return false;
    }
    return true;
}

bool gcViewport::Initialize()
{
    // Made on the first call, so that their render cameras see the
    // configuration.
    static gcViewport s_viewportList[s_nNumViewports] = {
        gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr), gcViewport(nullptr),
    };
    s_viewports = s_viewportList;
    // Needs s_viewports to be set already, since ResetAll returns at once on null. Later calls
    // reuse the same objects and only reset them.
    ResetAll();
    return true;
}

gcViewport* gcViewport::Get(gcEntity const* pEntity)
{
    // Testing pEntity keeps a null argument from matching a camera whose follow handle resolves to
    // nothing.
    for (int i = 0; pEntity && s_viewports && i < s_nNumViewports; ++i) {
        gcViewport& viewport = s_viewports[i];
        gcCamera::gcState const& top = viewport.m_camera.GetTopState();
        if (viewport.m_bActive && top.m_nMode >= gcCamera::ModeFollowFixedDirection &&
            top.m_nMode <= gcCamera::ModeFollowWithAvoidance && top.m_follow.m_entity.Get() == pEntity)
            return &viewport;
    }
    return nullptr;
}

void gcViewport::SetConfiguration(gcConfig nConfig)
{
    s_curConfig = nConfig;
    int w = 0;
    int h = 0;
    eVideo::GetMaxWidthHeight(w, h);
    int const n = ActiveCount(nConfig);
    bool const bKnown = nConfig >= ConfigFull && nConfig <= ConfigMainPlusThree;
    for (int i = 0; s_viewports && i < kNumSplitViews; ++i) {
        s_viewports[i].m_bActive = i < n;
        if (bKnown) {
            eViewport const rect = Layout(nConfig, i, w, h);
            s_viewports[i].m_camera.m_renderCamera.SetViewport(&rect, true);
        }
    }
    s_bFullscreen = n <= 1;
}

void gcViewport::ResetAll()
{
    if (!s_viewports)
        return;
    for (int i = 0; i < s_nNumViewports; ++i) {
        s_viewports[i].m_camera.Reset();
        s_viewports[i].m_bWorldView = true;
    }
    s_viewports[s_nRenderTargetViewport].m_bActive = false;
    gcUI::s_fullscreenUI.GetLetterboxFader().Reset();
    gcUI::s_fullscreenUI.GetScreenFader().Reset();
    // Must come before SetConfiguration, which overwrites s_curConfig. From ConfigQuadrants the
    // first reset stores 3 as previous; a second one in a row stores 0.
    s_prevConfig = s_curConfig;
    SetConfiguration(ConfigFull);
    s_bFullscreen = true;
}

void gcViewport::UpdateAll(cTimeValue step)
{
    // A positive step is also what makes the divisions by dt below valid.
    if (!s_viewports || step <= 0)
        return;
    gcMap const* const pMap = gcMap::GetBuilt();
    bool const bPaused = pMap && (pMap->GetState() & gcMap::STATE_PAUSED);
    float const dt = step.GetSeconds();
    for (int i = 0; i < s_nNumViewports; ++i) {
        gcViewport& viewport = s_viewports[i];
        if (!viewport.m_bActive)
            continue;
        gcCamera& camera = viewport.m_camera;
        eCamera& render = camera.m_renderCamera;
        // When this returns true the view is done for the frame: motion, effects, projection, its
        // UI layer and the clearing of m_bSnap are all passed over.
        if (camera.HandlePausedState())
            continue;
        if (!bPaused) {
            // Remembered before the motion update, so that the comparison after it tells whether
            // the camera changed rooms in this step.
            eRoom const* const pRoom = render.m_pRoom;
            camera.UpdateMotion(step);
            camera.UpdateEnvironment(step, render.m_pRoom != pRoom);
        }
        // From here on the work also runs while the map is paused, so effects, projection and the
        // view's UI layer are still updated.
        render.m_effectMgr.Update(step);
        if (camera.m_bOrtho) {
            camera.m_zoomMotion.Update(dt, 1.0f / dt);
            render.SetOrtho(camera.m_zoomMotion.m_fValue);
        } else {
            camera.m_fovMotion.Update(dt, 1.0f / dt);
            // Near and far are read back from the current frustum so that only the angle changes.
            // The far plane's dist has the opposite sign: -500 there means a far distance of 500.
            float const fNear = render.m_localFrustum.planes[mFrustum::kNear].dist;
            float const fFar = -render.m_localFrustum.planes[mFrustum::kFar].dist;
            render.SetFOV(camera.m_fovMotion.m_fValue, fNear, fFar);
        }
        render.Update(step);
        camera.m_ui.Update(step);
        // A snap lasts for one completed update; a view skipped above keeps its flag until its
        // next one.
        camera.m_bSnap = false;
    }
    if (!s_viewports[0].m_camera.m_bFreeLook)
        gcUI::s_fullscreenUI.Update(step);
}

void gcViewport::Draw()
{
    gcMap const* const pMap = gcMap::GetBuilt();
    for (int i = 0; s_viewports && i < s_nNumViewports; ++i) {
        gcViewport const& viewport = s_viewports[i];
        if (!viewport.m_bActive)
            continue;
        eCamera const& render = viewport.m_camera.m_renderCamera;
        eVideo::SetViewport(&render.m_viewport);
        eCamera ortho;
        ortho.MakeOrtho(&render, s_curConfig == ConfigFull);
        eVideo::SetCamera(ortho);
        if (pMap)
            if (eStaticSunLight const* const pSun = pMap->m_sunLight.Get())
                pSun->DrawLensFlare(pMap->GetWorld(), render, ortho);
        DrawLayer(viewport.m_camera.m_ui, ortho);
    }
    eCamera const ortho = FullscreenOrtho();
    // The loop leaves the last active view's viewport and camera selected, so both are replaced
    // before the full-screen layer is drawn on top.
    eVideo::SetViewport(nullptr);
    eVideo::SetCamera(ortho);
    DrawLayer(gcUI::s_fullscreenUI, ortho);
    DrawMouse();
}

void gcViewport::DrawMouse()
{
    eCamera const ortho = FullscreenOrtho();
    eVideo::SetViewport(nullptr);
    eVideo::SetCamera(ortho);
    // The first layer with a focused dialog decides whether the pointer is
    // wanted.
    bool bWanted = false;
    bool bDecided = false;
    // Only the foremost focused dialog counts: if it ignores the pointer, a dialog in a later
    // layer cannot bring the pointer back. With no focused dialog at all the pointer stays
    // unwanted.
    ForEachLayerFullscreenFirst([&](gcUI const& ui) {
        if (bDecided)
            return;
        if (gcUIDialog const* const pFocused = ui.GetFocusedDialog()) {
            bDecided = true;
            bWanted = !(pFocused->GetFlags() & gcUIDialog::s_nIgnoresPointer);
        }
    });
    int32_t& nHide = eInputMouse::s_state.m_nHideCount;
    // The count moves by at most one per call: from 3 it takes three calls to reach 0 when the
    // pointer is wanted, and from 0 one call brings it to 1, where it stays, when it is not.
    if (bWanted && nHide > 0)
        --nHide;
    else if (!bWanted && nHide <= 0)
        ++nHide;
    eInputMouse::Draw(ortho);
    eInputJoystick::Draw(ortho);
}

void gcViewport::MemoryCardReplicateDynamic(gcReplicationVisitor& visitor)
{
    ForEachLayerFullscreenFirst([&](gcUI& ui) { ui.MemoryCardReplicateDynamic(visitor); });
}

void gcViewport::MemCardReplicate(gcReplicationVisitor& visitor)
{
    uint32_t const nMode = visitor.GetMode();
    // With both mode bits set, writing wins. The read branch must consume the records in the order
    // written here, and a camera is stored whether its view is active or not.
    if (nMode & gcReplicationVisitor::MODE_WRITE) {
        cOutStream* const pStream = visitor.GetOutStream();
        if (!pStream)
            return;
        gcUI::s_fullscreenUI.Write(*pStream);
        for (int i = 0; s_viewports && i < s_nNumViewports; ++i)
            s_viewports[i].m_camera.Write(*pStream);
    } else if (nMode & gcReplicationVisitor::MODE_READ) {
        cInStream* const pStream = visitor.GetInStream();
        if (!pStream)
            return;
        gcUI::s_fullscreenUI.Read(*pStream);
        for (int i = 0; s_viewports && i < s_nNumViewports; ++i)
            s_viewports[i].m_camera.Read(*pStream);
    }
}

gcUIDialog* gcViewport::GetPausingDialog()
{
    gcUIDialog* pPausing = nullptr;
    ForEachLayerFullscreenFirst([&](gcUI const& ui) {
        if (!pPausing)
            pPausing = ui.GetPausingDialog();
    });
    return pPausing;
}

void gcViewport::AddToWorld(eWorld* pWorld)
{
    if (!s_viewports)
        return;
    for (int i = 0; i < s_nNumViewports; ++i) {
        eCamera& camera = s_viewports[i].m_camera.m_renderCamera;
        camera.m_pWorld = pWorld;
        camera.m_pRoom = nullptr;
    }
}

void gcViewport::Clear()
{
    if (!s_viewports)
        return;
    gcViewport& target = s_viewports[s_nRenderTargetViewport];
    eCamera& camera = target.m_camera.m_renderCamera;
    eRenderTarget* const pTarget = camera.m_renderTarget.Get();
    if (!target.m_bActive || !pTarget)
        return;
    pTarget->Select(cHandleT<eTexture>(), true, true, pTarget->m_bCameraTarget ? 0u : 0xFF000000u, nullptr);
    pTarget->Unselect();
    eViewport const viewport(0, 0, pTarget->m_nWidth, pTarget->m_nHeight);
    camera.SetViewport(&viewport, false);
}

int gcViewport::GetListeners(mOCS* pListeners)
{
    int nCount = 0;
    // Results are packed without gaps: with views 0 and 4 qualifying, entries 0 and 1 are filled
    // and 2 is returned.
    for (int i = 0; s_viewports && i < s_nNumViewports; ++i)
        if (s_viewports[i].m_bActive && s_viewports[i].m_bWorldView)
            pListeners[nCount++] = s_viewports[i].m_camera.m_renderCamera.m_cameraToWorld;
    return nCount;
}

void gcViewport::OnMapEnded()
{
    // Closing comes first, so that instances it puts in the release queues are freed below in the
    // same call.
    CloseAllDialogs();
    for (int i = 0; s_viewports && i < s_nNumViewports; ++i)
        s_viewports[i].m_camera.m_ui.FreeReleaseQueue();
    gcUI::s_fullscreenUI.FreeReleaseQueue();
}

void gcViewport::CloseAllDialogs()
{
    for (int i = 0; s_viewports && i < s_nNumViewports; ++i)
        s_viewports[i].m_camera.m_ui.CloseAllDialogs();
    gcUI::s_fullscreenUI.CloseAllDialogs();
}

void gcViewport::OnMemPoolResetAll(cMemPool const* pPool, unsigned int nFlags)
{
    gcUI::s_fullscreenUI.OnMemPoolReset(pPool, nFlags);
    for (int i = 0; s_viewports && i < s_nNumViewports; ++i) {
        eCamera& camera = s_viewports[i].m_camera.m_renderCamera;
        // The room is a raw pointer, so it must be cleared while the object can still be examined,
        // before the pool goes.
        if (camera.m_pRoom && cObject::WillBeDeleted(camera.m_pRoom, pPool, nFlags))
            camera.m_pRoom = nullptr;
        s_viewports[i].m_camera.m_ui.OnMemPoolReset(pPool, nFlags);
    }
}
