#pragma once
// The mouse: four buttons and a wheel, a cursor kept inside the screen, and a
// drag rectangle that the user interface drives. This console has no mouse:
// its console half is empty, so the record reports no mouse after the first
// reading update, but the rest works and is read every frame.
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mVec3.h"
#include "platform/eColor.h"
#include "platform/eInput.h"

#include <cstdint>

class eCamera;
class eMaterial;
class eSprite;

class eInputMouse {
public:
    static constexpr int s_nNumButtons = 5;
    // Buttons 0-3; 4 is the wheel, a centred axis.
    static constexpr int s_nWheel = 4;
    // The button whose release ends a drag.
    static constexpr int s_nDragButton = 1;

    class eInputState {
    public:
        // The reset values; the hide count, the reserved word and the cursor
        // sprite are kept.
        void Reset();

        eInput::eButtonState m_buttons[s_nNumButtons];
        // The last of buttons 0-3 pressed.
        int32_t m_lastPressedButton = 0;
        bool m_bPresent = true;
        bool m_bChanged = false;
        bool m_bMoved = false;
        bool m_bDragging = false;
        // The cursor is drawn only while this is below 1.
        int32_t m_nHideCount = 0;
        int32_t m_nReserved = 0;
        // Ticks since the buttons last changed.
        cTimeValue m_idleTime = 0;
        // Motion reported this frame, and the cursor, in pixels from the
        // screen centre.
        int32_t m_nDeltaX = 0;
        int32_t m_nDeltaY = 0;
        int32_t m_nX = 0;
        int32_t m_nY = 0;
        cHandleT<eSprite> m_cursorSprite;
        mVec2 m_dragStart{};
        mVec2 m_dragEnd{};
        eColor m_dragColour = 0;
        cHandleT<eMaterial> m_dragMaterial;
    };

    static eInputState s_state;
    static eInputState s_savedState;
    // The drag button was released: the drag ends at the next update.
    static bool s_bMouseNeedEndDrag;

    // PlatformInitialize; on success the cursor sprite, hide count and
    // reserved word to 0.
    static bool Initialize();
    static void Uninitialize();
    static void ResetPos();
    static void MoveCursor(int nX, int nY);
    // Live and saved records to their reset values.
    static void Reset();
    static void RecheckPresent();
    // The frame update (dt in ticks, read, count idle).
    static void Update(cTimeValue dt, bool bRead, bool bCountIdle);

    // A drag from pos with the colour and material handed to the drawing.
    static void BeginDrag(mVec2 const& pos, eColor colour, cHandleT<eMaterial> material);
    static void UpdateDrag(mVec2 const& pos);
    static void EndDrag();
    // The rectangle spanned by the two corners.
    static void GetDragRect(eRect* pRect);
    // Both sides at most 1 unit long.
    static bool IsDragEmpty();
    static bool IsDragging() { return s_state.m_bDragging; }

    // The cursor, then the drag box.
    static void Draw(eCamera const& camera);
    // The cursor sprite at the cursor, when present, live and not hidden.
    static void DrawCursor(eCamera const& camera);
    // While dragging with a live standard sprite material: the rectangle's
    // four edges as lines in the drag colour.
    static void DrawDragBox(eCamera const& camera);

    // Console half: empty on this console (no mouse).
    static bool PlatformInitialize() { return true; }
    static bool PlatformPresent() { return false; }
    static void PlatformPreUpdate() {}
    // A console with a mouse fills the raws of buttons 0-4 and the deltas:
    // here s_pPlatformFill, when one is set.
    static void PlatformUpdate();
    static void PlatformUninitialize() {}
    static void PlatformResetPos() {}
    // Moves a host mouse's cursor: s_pPlatformMoveCursor, when one is set.
    static void PlatformMoveCursor(int nX, int nY)
    {
        if (s_pPlatformMoveCursor)
            s_pPlatformMoveCursor(nX, nY);
    }

    // Where a mouse's raws and deltas come from on a host that has one:
    // called by each reading update after they are cleared. Null on this
    // console; tests set it.
    static void (*s_pPlatformFill)(eInputState& state);
    // Where a cursor moved by the game goes on a host that has a mouse. Null
    // on this console; tests set it.
    static void (*s_pPlatformMoveCursor)(int nX, int nY);
};
