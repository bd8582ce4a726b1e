/*
 * Turns raw mouse readings into a per-frame record and draws the cursor and a drag box from it.
 * Update copies the live record, takes in raws and motion through PlatformUpdate, then works out
 * buttons, cursor position, idle time and the end of a drag, using the copy as the previous frame.
 * The drag calls and the drawing share that live record, so they see what the latest update and
 * drag call left there. Screen x and y are drawn on the world x and z axes, with y at 0.
 */
#include "platform/eInputMouse.h"

#include "effects/eSprite.h"
#include "math/mOCS.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "render/eStandardSpriteMtl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

constinit eInputMouse::eInputState eInputMouse::s_state;
constinit eInputMouse::eInputState eInputMouse::s_savedState;
constinit bool eInputMouse::s_bMouseNeedEndDrag = false;
void (*eInputMouse::s_pPlatformFill)(eInputState&) = nullptr;
void (*eInputMouse::s_pPlatformMoveCursor)(int, int) = nullptr;

namespace {

bool SameButtons(eInput::eButtonState const* a, eInput::eButtonState const* b, int n)
{
    return std::equal(a, a + n, b);
}

// The cursor moved by d and kept within +-nHalf, in 64 bits: a motion near
// the integer limits must neither wrap nor overflow.
int32_t MoveClamped(int32_t n, int32_t d, int32_t nHalf)
{
    // With nHalf 320, a cursor at 300 moved by 50 stops at 320. nHalf must not be negative, since
    // std::clamp needs its low bound at or below its high one.
    int64_t const v =
        std::clamp(static_cast<int64_t>(n) + d, static_cast<int64_t>(-nHalf), static_cast<int64_t>(nHalf));
    return static_cast<int32_t>(v);
}

} // namespace

void eInputMouse::eInputState::Reset()
{
    for (eInput::eButtonState& button : m_buttons)
        button = eInput::eButtonState();
    m_lastPressedButton = 0;
    // Presence is assumed until a reading update asks PlatformPresent; with no mouse, that update
    // sees true turn to false and sets m_bChanged.
    m_bPresent = true;
    m_bChanged = false;
    m_bMoved = false;
    m_bDragging = false;
    m_idleTime = 0;
    m_nDeltaX = m_nDeltaY = 0;
    m_nX = m_nY = 0;
    m_dragStart = m_dragEnd = mVec2(0.0f, 0.0f);
    m_dragColour = eColor::FromRGBA(255, 0, 255, 0);
    m_dragMaterial = cHandleT<eMaterial>();
}

bool eInputMouse::Initialize()
{
    if (!PlatformInitialize())
        return false;
    // eInputState::Reset leaves these three alone, so they get their starting values here.
    s_state.m_cursorSprite = cHandleT<eSprite>();
    s_state.m_nHideCount = 0;
    s_state.m_nReserved = 0;
    return true;
}

void eInputMouse::Uninitialize() { PlatformUninitialize(); }

void eInputMouse::ResetPos() { PlatformResetPos(); }

void eInputMouse::MoveCursor(int nX, int nY) { PlatformMoveCursor(nX, nY); }

void eInputMouse::PlatformUpdate()
{
    if (s_pPlatformFill)
        s_pPlatformFill(s_state);
}

void eInputMouse::Reset()
{
    s_state.Reset();
    s_savedState.Reset();
}

void eInputMouse::RecheckPresent() { s_state.m_bPresent = true; }

void eInputMouse::Update(cTimeValue dt, bool bRead, bool bCountIdle)
{
    eInputState& s = s_state;
    // The copy must be taken before anything is cleared: presence, button and idle changes are all
    // judged against it.
    eInputState const prev = s;
    PlatformPreUpdate();
    if (bRead) {
        for (eInput::eButtonState& b : s.m_buttons)
            b.m_nRaw = 0;
        s.m_bPresent = PlatformPresent();
        s.m_bChanged = s.m_bPresent != prev.m_bPresent;
    }
    // The wheel and the motion are put back to rest even in an update that does not read, so old
    // motion is not applied twice. Buttons 0-3 keep their raws in that case.
    s.m_buttons[s_nWheel].m_nRaw = 128;
    s.m_nDeltaX = s.m_nDeltaY = 0;
    if (bRead)
        PlatformUpdate();

    // If several buttons have m_bPressed set in one update, the highest index is remembered; if
    // none has, the earlier value stays.
    for (int b = 0; b < s_nWheel; ++b) {
        s.m_buttons[b].Update(prev.m_buttons[b], false, false, 0);
        if (s.m_buttons[b].m_bPressed)
            s.m_lastPressedButton = b;
    }
    s.m_buttons[s_nWheel].Update(prev.m_buttons[s_nWheel], false, true, 0);

    int nWidth = 0, nHeight = 0;
    eVideo::GetMaxWidthHeight(nWidth, nHeight);
    // Integer halves round toward zero.
    s.m_nX = MoveClamped(s.m_nX, s.m_nDeltaX, nWidth / 2);
    s.m_nY = MoveClamped(s.m_nY, s.m_nDeltaY, nHeight / 2);
    // This follows the reported motion, not the position: a cursor held at the screen edge still
    // counts as moved.
    s.m_bMoved = s.m_nDeltaX != 0 || s.m_nDeltaY != 0;

    // The wheel is compared too, but motion alone does not restart the idle time.
    if (!SameButtons(s.m_buttons, prev.m_buttons, s_nNumButtons))
        s.m_idleTime = 0;
    else if (bCountIdle)
        s.m_idleTime += dt;

    // The drag survives its release frame, so that its rectangle can be read,
    // and ends at the next update.
    if (s.m_buttons[s_nDragButton].m_bReleased)
        s_bMouseNeedEndDrag = true;
    else if (s_bMouseNeedEndDrag)
        EndDrag();
}

void eInputMouse::BeginDrag(mVec2 const& pos, eColor colour, cHandleT<eMaterial> material)
{
    s_state.m_bDragging = true;
    s_state.m_dragColour = colour;
    s_state.m_dragMaterial = material;
    s_state.m_dragStart = pos;
    // Both corners start equal, so the drag counts as empty until UpdateDrag moves the end.
    s_state.m_dragEnd = pos;
    // Cancels an end still pending from an earlier release, which would otherwise stop this new
    // drag at the next update.
    s_bMouseNeedEndDrag = false;
}

void eInputMouse::UpdateDrag(mVec2 const& pos) { s_state.m_dragEnd = pos; }

// The corners and colour stay as they were; only the flags and the material handle are cleared.
void eInputMouse::EndDrag()
{
    s_bMouseNeedEndDrag = false;
    s_state.m_bDragging = false;
    s_state.m_dragMaterial = cHandleT<eMaterial>();
}

// Works for a drag in any direction: from (10, 40) to (4, 50) the values are 4, 40, 6 and 10.
void eInputMouse::GetDragRect(eRect* pRect)
{
    mVec2 const& a = s_state.m_dragStart;
    mVec2 const& b = s_state.m_dragEnd;
    *pRect = eRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

bool eInputMouse::IsDragEmpty()
{
    mVec2 const& a = s_state.m_dragStart;
    mVec2 const& b = s_state.m_dragEnd;
    return std::fabs(b.x - a.x) <= 1.0f && std::fabs(b.y - a.y) <= 1.0f;
}

void eInputMouse::Draw(eCamera const& camera)
{
    DrawCursor(camera);
    DrawDragBox(camera);
}

void eInputMouse::DrawCursor(eCamera const& camera)
{
    eInputState const& s = s_state;
    if (!s.m_bPresent || s.m_nHideCount >= 1)
        return;
    eSprite const* pSprite = s.m_cursorSprite.Get();
    if (!pSprite)
        return;
    mOCS frame = mOCS::Identity();
    frame.position.Set(static_cast<float>(s.m_nX), 0.0f, static_cast<float>(s.m_nY));
    pSprite->Draw(camera, frame, nullptr, nullptr, 1.0f);
}

void eInputMouse::DrawDragBox(eCamera const& camera)
{
    eInputState const& s = s_state;
    if (!s.m_bDragging)
        return;
    // The box is drawn with the sprite family's per-draw set-up; a material
    // of another family draws no box.
    eStandardSpriteMtl const* pMaterial = dcast<eStandardSpriteMtl const*>(s.m_dragMaterial.Get());
    if (!pMaterial)
        return;
    eMaterial::Select(pMaterial, &camera, nullptr);
    pMaterial->ApplyDynamic(camera, mOCS::Identity(), s.m_dragColour, 1.0f);

    eDynamicVertChunk chunk;
    if (!chunk.BeginLineList(4, 0.0f, mVec3(0.0f, 0.0f, 0.0f)))
        return;
    mVec2 const& a = s.m_dragStart;
    mVec2 const& b = s.m_dragEnd;
    // Start, (start x, end y), end, (end x, start y), back to start.
    mVec2 const corners[5] = {a, mVec2(a.x, b.y), b, mVec2(b.x, a.y), a};
    // The vertices are white because the drag colour is already given to ApplyDynamic.
    eColor const white(eColor::s_nWhite);
    // A line list takes its vertices in pairs, so inner corners are sent twice: 4 edges, 8
    // vertices.
    for (int i = 0; i < 4; ++i) {
        chunk.AddVertex(corners[i].x, 0.0f, corners[i].y, white, 0.0f, 0.0f);
        chunk.AddVertex(corners[i + 1].x, 0.0f, corners[i + 1].y, white, 0.0f, 0.0f);
    }
    chunk.End(nullptr);
    chunk.Draw();
}
