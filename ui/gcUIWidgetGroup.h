#pragma once
// A widget group: the container widget of a dialog. Its children sit in a
// grid of rows x columns cells (row 0 at the top, cells indexed column +
// row x columns); each cell holds a circular draw ring of widgets linked
// through their next and previous draw links, drawn from the head on, so
// the widget before the head is on top. The group owns its children.
//
// Block, version 9 (reads 8 and 9): the widget part, the group flags u32
// (run-time bits as they stand), rows s32, columns s32, then per cell the
// ring from its head as polymorphic members ended by a null member, the
// opacity u8, the resizable sprite count s32 and that many sprite reference
// records, scroll x and y s16, the size as two f32. Row heights and column
// widths are measured again, not stored.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "ui/gcUIWidget.h"

#include <cstdint>

class cReadBlock;

class gcUIWidgetGroup : public gcUIWidget {
public:
    // Type id 133, parent gcUIWidget, created by New, no folder or
    // extension, flags 0.
    C_TYPE(gcUIWidgetGroup)

    // Bits of m_nGroupFlags.
    static constexpr uint32_t s_nFixedCols = 0x1;
    // Confirming a widget directly in the group runs the group's own
    // confirmation too.
    static constexpr uint32_t s_nConfirmReachesGroup = 0x2;
    static constexpr uint32_t s_nBackReachesGroup = 0x4;
    static constexpr uint32_t s_nOwnResizableSprites = 0x8;
    // The size is the stored size; children are clipped and scrolled.
    static constexpr uint32_t s_nFixedSize = 0x10;
    static constexpr uint32_t s_nFixedRows = 0x20;
    static constexpr uint32_t s_nCellsMeasured = 0x10000000;
    static constexpr uint32_t s_nChildEffectsPending = 0x20000000;
    static constexpr uint32_t s_nUIUpdateSubtreeEmpty = 0x40000000;
    static constexpr uint32_t s_nUpdateSubtreeEmpty = 0x80000000;
    static constexpr uint32_t s_nDefaultGroupFlags = s_nFixedCols | s_nFixedRows;

    static constexpr unsigned int s_nVersion = 9;
    static constexpr unsigned int s_nOldestVersion = 8;

    // Read by the widget copy: with it set, copies never take their
    // source's sub-handle. False at start; the system never sets it.
    static bool s_bInteractiveCopy;

    // The widget part, then flags 0x21, no cells, rows, columns or sprites,
    // scroll and size (0, 0).
    explicit gcUIWidgetGroup(cBase* pOwner);
    // Deletes every child directly, then frees the cells and arrays.
    ~gcUIWidgetGroup() override;

    // The widget part, the old children destroyed through the dialog, the
    // source's dimensions, flags, sprites, scroll and size, and a copy of
    // every child in the same cell and order.
    gcUIWidgetGroup& operator=(gcUIWidgetGroup const& source);
    // operator= from a group (or a class derived from it); nothing else.
    void AssignCopy(cBase const* pSource) override;

    // The block (see the top of this file).
    void Write(cFile& file) const override;
    // Reads the block, creating the children in pPool and registering them
    // in the dialog's control table. Another version, a widget part that
    // fails, or damaged dimensions skip the block: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // What a widget visits, the resizable sprites and every child.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Registers the group as a widget does, then every child.
    void InsertIntoDialog(gcUIDialog* pDialog) override;
    // The own sprites with s_nOwnResizableSprites, else the dialog's.
    cArray<cHandleT<eSprite>> const* GetResizableSprites() override;
    // A child effect pending, or the group's own effect running.
    bool NeedsEffectUpdate() const override;
    // The widget's test for message 27, then the Update subtree empty bit
    // from IsUpdateEmpty(false, false); the children are not visited.
    void InitialUpdate() override;
    // The same for message 26 and the UpdateUI subtree.
    void InitialUpdateUI() override;
    // The widget's update, then every child's unless the subtree is empty.
    void Update(cTimeValue dt, gcEventStackData const& stackData) override;
    // The widget's UI update, then, when effectively shown and the subtree
    // has work or effects pending, every child's; keeps the child effects
    // pending bit.
    void UpdateUI(cTimeValue dt, gcEventStackData const& stackData) override;
    // The children's results summed, plus the group's own confirmation.
    float OnConfirm(gcEventStackData const& stackData) override;
    // The children's results summed, plus the group's own back.
    float OnBack(gcEventStackData const& stackData) override;
    // Every child, then the group itself.
    void Focus(bool bOn, bool bNotify) override;
    // Recomputes the group's bit and, when it changed, every child's.
    bool HandleEnable(bool bNotify) override;
    bool HandleShow(bool bNotify) override;
    void OnGetSize(mVec2* pSize, mVec2* pContentSize, unsigned int nDrawFlags) const override;
    void Draw(eCamera const& camera, mOCS const& frame, eRect const& area, eRect const& clip, float fOpacity,
              float fScale, float fAngle, unsigned int nDrawFlags) override;
    // With bOwnHandlers, false when the group's own handlers react; then
    // false when any child (asked with its own handlers) is not empty.
    bool IsUpdateEmpty(bool bUI, bool bOwnHandlers) const override;

    // The counts of the row heights and column widths (0 when absent).
    int GetNumRows() const { return m_rowHeights.GetSize(); }
    int GetNumCols() const { return m_colWidths.GetSize(); }
    // Gives the group nRows x nCols cells: rings of cells that remain keep
    // their row and column, those of dropped cells are deleted; kept row
    // heights and column widths keep their values, new ones are 0.
    void SetDimensions(int nRows, int nCols);
    // The head of the cell's ring, or null; the cell must be valid.
    gcUIWidget* GetCellWidget(gcUICell cell) const;
    // Resolves the widget in the group's dialog (a shared one's live copy)
    // and finds the cell holding it: row by row, columns left to right.
    bool FindWidgetCell(cSubHandleT<gcUIWidget> widget, gcUICell* pCell) const;
    // Puts pWidget into the cell of index nCell: right after pAfter, or
    // without it at the end of the ring (the head in an empty cell); the
    // group becomes its owner.
    void InsertInDrawOrder(int nCell, gcUIWidget* pWidget, gcUIWidget* pAfter);
    // The same with both widgets named by sub-handle in the group's dialog;
    // nothing when the widget does not resolve.
    void InsertInDrawOrder(gcUICell cell, cSubHandleT<gcUIWidget> widget, cSubHandleT<gcUIWidget> after);
    // Unlinks pWidget from the cell's ring (the head moves on) and clears
    // its owner.
    void RemoveCellWidget(gcUICell cell, gcUIWidget* pWidget);
    // Removes every widget of the cell and destroys it: through the dialog
    // (bThroughDialog), else directly.
    void DeleteCellWidgets(gcUICell cell, bool bThroughDialog);
    // DeleteCellWidgets on every cell in array order.
    void DeleteAllWidgets(bool bThroughDialog);
    // The cell whose ring holds pWidget, searched as FindWidgetCell does.
    bool FindCellOf(gcUIWidget const* pWidget, gcUICell* pCell) const;
    // Calls visit(pChild) for every child: cells in array order, each ring
    // from its head. The next child is taken before each call, so visit may
    // take the child out of its ring.
    template <class F>
    void ForEachChild(F&& visit) const
    {
        int const nCells = GetNumRows() * GetNumCols();
        for (int i = 0; m_ppCells && i < nCells; ++i) {
            gcUIWidget* pChild = m_ppCells[i];
            while (pChild) {
                // Against the head as it stands, which moves on when visit
                // takes the head out.
                gcUIWidget* const pNext = pChild->m_pNextZ == m_ppCells[i] ? nullptr : pChild->m_pNextZ;
                visit(pChild);
                pChild = pNext;
            }
        }
    }

    // Measures every row height and column width (the draw flags given).
    void ComputeChildSize(unsigned int nDrawFlags) const;
    // Spreads spare room of the area over the rows and columns that are not
    // fixed.
    void ResizeCellsEvenly(eRect const& area, unsigned int nDrawFlags) const;
    // The offset of the cell's lower-left corner in the cell area; (0, 0)
    // outside the grid.
    mVec2 GetCellPos(gcUICell cell) const;
    // With child effects pending, one effect step on every child whose
    // effect runs.
    void UpdateChildEffects(cTimeValue dt);

    uint32_t m_nGroupFlags = s_nDefaultGroupFlags;
    // Content offset of a fixed-size group in quarter units.
    int16_t m_nScrollX = 0;
    int16_t m_nScrollY = 0;
    // rows x columns ring heads, null for an empty cell; null without cells.
    gcUIWidget** m_ppCells = nullptr;
    // Measured, not stored; mutable since measuring is part of a size query.
    mutable cArray<float> m_rowHeights;
    mutable cArray<float> m_colWidths;
    cArray<cHandleT<eSprite>> m_resizableSprites;
    // The size with s_nFixedSize, else the minimum size of the cell area.
    mVec2 m_size{0.0f, 0.0f};
    // Run time: how many children are effectively shown (see HandleShow).
    uint16_t m_nShownCount = 0;

private:
    // Sets (true) or clears (false) the bits of nMask in the group flags.
    void SetGroupFlag(uint32_t nMask, bool bOn);
    // Reads the members of cell nCell up to its null member, placing and
    // registering each child; false when a child fails to read.
    bool ReadCell(cReadBlock& block, int nCell, cMemPool* pPool);
};
