#pragma once
// The reference by which scripts name a widget, and its resolver
// (gcDesiredUIWidgetHelper), which some UI actions hold on their own.
//
// A widget is named by a slot of the running frame, by the focused control
// or the control under the mouse pointer of the current layer's focused
// dialog, or fixed: a dialog handle with the widget's id in that dialog's
// control table. A fixed widget of a shared dialog is looked up in the
// dialog's live copy on the current layer, so that actions change the
// dialog on screen. The widget primaries follow the generic ones up to 8
// and then differ (stored references depend on both tables). The
// reference keeps a relationship accessor like every reference, but never
// resolves through it.
//
// File blocks:
// - the widget block, version 1, nested in its owner's block: primary
//   (s32), the dialog handle's record, the widget id (u32). Its version is
//   never tested.
// - the widget reference block, version 1 (read: exactly 1, with a
//   readable reference base block): the reference base block, then the
//   widget block.
#include "core/cHandle.h"
#include "script/gcDesiredObject.h"
#include "ui/gcUIWidget.h"

#include <cstdint>

class cReadBlock;
class cWriteBlock;
class gcUIDialog;

class gcDesiredUIWidgetHelper {
public:
    enum gcPrimary : int32_t {
        PrimaryNone = 0,
        PrimaryInitiator = 1,
        PrimaryParticipant1 = 2,
        PrimaryParticipant2 = 3,
        PrimaryParticipant3 = 4,
        PrimaryIterator = 5,
        PrimaryTempObject1 = 6,
        PrimaryHandle = 7,
        PrimaryTempObject2 = 8,
        PrimaryFocusedControl = 9,
        PrimaryTempObject3 = 10,
        PrimaryTempObject4 = 11,
        PrimaryTempObject5 = 12,
        PrimaryMouseOverControl = 13,
    };

    // The object of a frame slot (whatever its class), the focused control
    // of the current layer's focused dialog (its live copy when shared), or
    // the widget under the mouse pointer there. Null outside a running
    // frame, for PrimaryNone, PrimaryHandle and any value outside the table.
    cBase* GetEventObject() const;
    // The widget named, when it is a pType (null for a null pType). The
    // flag is not used.
    gcUIWidget* GetWidget(cType const* pType, bool bValidate) const;
    // The dialog named: the fixed dialog, a dialog slot, or a widget slot's
    // dialog; a shared dialog's live copy on the current layer. The flag is
    // not used.
    gcUIDialog* GetDialog(bool bValidate) const;
    // Appends the reference's text: the primary's, or for PrimaryHandle the
    // dialog handle's name followed by "." and the widget's name, ".???"
    // for an id naming no control, nothing for id 0.
    void GetText(char* pBuffer) const;
    // Nothing and false for PrimaryNone, and for PrimaryHandle naming no
    // widget; otherwise ", " when bSeparate, then the text: true.
    bool GetTextEx(char* pBuffer, bool bSeparate) const;
    // The text of a primary: "???" for PrimaryHandle and values outside the
    // table.
    static char const* GetPrimaryText(gcPrimary ePrimary);

    // The widget block nested inside outer.
    void Write(cWriteBlock& outer) const;
    // Reads the widget block from inside outer, its version untested; the
    // handle is cleared first, then resolved in the factory of pPool.
    void Read(cReadBlock& outer, cMemPool* pPool);

    int32_t m_nPrimary = PrimaryInitiator;
    // The dialog of PrimaryHandle.
    cHandleT<gcUIDialog> m_dialog;
    // The widget of PrimaryHandle in that dialog's control table; 0: none.
    cSubHandleT<gcUIWidget> m_widget;

private:
    // The fixed widget, in the live copy of a shared dialog; null when the
    // dialog or the widget does not resolve.
    gcUIWidget* GetFixedWidget() const;
};

class gcDesiredUIWidget : public gcDesiredObject {
    // Type id 489, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredUIWidget)

public:
    // The initiator primary, no dialog, widget 0.
    explicit gcDesiredUIWidget(cBase* pOwner) : gcDesiredObject(pOwner) {}
    // The accessor (gcDesiredObject), then the helper's three fields.
    gcDesiredUIWidget& operator=(gcDesiredUIWidget const& source);

    // Only from a gcDesiredUIWidget (or a class derived from it).
    void AssignCopy(cBase const* pSource) override;
    // The reference and its accessor, then the fixed dialog when it
    // resolves.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The widget reference block.
    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;

    // The helper's widget of any widget class.
    gcUIWidget* Get(bool bValidate) const { return m_helper.GetWidget(gcUIWidget::Type(), bValidate); }
    cBase* GetObject(bool bValidate) const override { return Get(bValidate); }
    void GetText(char* pBuffer) const override { m_helper.GetText(pBuffer); }
    cType const* GetDesiredType() const override { return gcUIWidget::Type(); }

    gcDesiredUIWidgetHelper m_helper;
};
