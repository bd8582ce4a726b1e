#pragma once
// The drawable leaf widget of a dialog: one sprite chosen by its state
// (normal, disabled, focused), an optional focus sprite over it, the
// widget's resizable frame, and the content its subclasses draw through
// OnDraw. The text control and the buttons, boxes and marquees derive from
// it.
//
// Control block, version 7 (the only one read): the widget block, the
// control flags u32, the opacity u8 (the widget's byte, stored here), the
// control size (2 x f32), a sprite count s32 (written as 3) and that many
// sprite handles: normal, disabled, focused. Handles past the three slots
// are read and dropped; a negative count, or one the block cannot hold,
// fails the read.
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "effects/eSprite.h"
#include "math/mVec3.h"
#include "ui/gcUIWidget.h"

#include <cstdint>

class gcUIControl : public gcUIWidget {
    // Type id 513, parent gcUIWidget.
    C_TYPE(gcUIControl)

public:
    // Bits of m_nControlFlags; the others are stored and have no effect.
    // 0x1 wins over 0x40.
    static constexpr uint32_t s_nTiled = 0x1;
    // The state sprite is never the focused one: the focused sprite is laid
    // over it instead.
    static constexpr uint32_t s_nFocusOverlay = 0x2;
    // The control's size is its sprite's.
    static constexpr uint32_t s_nSpriteSize = 0x4;
    static constexpr uint32_t s_nShadowed = 0x40;

    static constexpr unsigned int s_nVersion = 7;

    // The state sprites by index.
    enum : int {
        SPRITE_NORMAL = 0,
        SPRITE_DISABLED = 1,
        SPRITE_FOCUSED = 2,
        SPRITE_COUNT = 3,
    };

    // Control flags 4, no sprites, control size (32, 32).
    explicit gcUIControl(cBase* pOwner) : gcUIWidget(pOwner) {}

    // The widget part, the flags, the three sprites and the control size.
    gcUIControl& operator=(gcUIControl const& source);
    // As operator=, from another control only.
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version or a failing widget block: false, past the block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The widget's references and the three sprites.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Adds the larger of the base size (the sprite's own under 0x4, else
    // the control size) and the content's size to both sizes; nothing for a
    // widget hidden without 0x2 unless it keeps its size.
    void OnGetSize(mVec2* pSize, mVec2* pContentSize, unsigned int nDrawFlags) const override;
    // The frame, the state sprite, the focus overlay, then OnDraw.
    void Draw(eCamera const& camera, mOCS const& frame, eRect const& area, eRect const& clip, float fOpacity,
              float fScale, float fAngle, unsigned int nDrawFlags) override;

    // The state sprite to draw: 1 when not enabled, else 0 with the focus
    // overlay, else 2 in the focused look, else 0; when that one does not
    // resolve, the first of 0, 1, 2 that does; null for none.
    virtual eSprite const* GetSpriteToDraw(unsigned int nDrawFlags) const;
    // The focus overlay's sprite: state sprite 2, null when it does not
    // resolve.
    virtual eSprite const* GetFocusedSpriteToDraw() const;
    // The size the content drawn by OnDraw needs; (0, 0) here.
    virtual void GetAdditionalDrawSize(mVec2* pSize, unsigned int nDrawFlags) const;
    // Draws the content at the content position and size, in the parent
    // frame, with the control's opacity, scale and angle (degrees); nothing
    // here.
    virtual void OnDraw(eCamera const& camera, mOCS const& frame, mVec2 const& contentPos, mVec2 const& contentSize,
                        float fOpacity, float fScale, float fAngle, unsigned int nDrawFlags);

    // Sets state sprite nIndex (0 to 2), marking the size dirty when it
    // changes.
    void SetStateSprite(int nIndex, cHandleT<eSprite> sprite);
    // Enabled as the draw flags judge it: the own flag under 0x2, else the
    // effective one.
    bool IsEnabledFor(unsigned int nDrawFlags) const;
    // Focusable, and focused or under a pointer it does not ignore.
    bool InFocusedLook() const;
    // The state index for the enabled and focused look (see
    // GetSpriteToDraw).
    int GetStateIndex(unsigned int nDrawFlags) const;

    uint32_t m_nControlFlags = s_nSpriteSize;
    cHandleT<eSprite> m_stateSprites[SPRITE_COUNT];
    // The control's own size in UI units, when not its sprite's.
    mVec2 m_controlSize{32.0f, 32.0f};

protected:
    // Reads a stored sprite count and that many handles into the nSlots
    // slots (each cleared first), reading and dropping the surplus. False
    // for a negative count or one the block cannot hold.
    static bool ReadSprites(cReadBlock& block, cMemPool* pPool, cHandleT<eSprite>* pSlots, int nSlots);
    // Writes the count and the nSlots handles.
    void WriteSprites(cWriteBlock& block, cHandleT<eSprite> const* pSlots, int nSlots) const;
    // The first of the handles that resolves, trying nIndex first.
    static eSprite const* FirstSprite(cHandleT<eSprite> const* pSlots, int nIndex);
};
