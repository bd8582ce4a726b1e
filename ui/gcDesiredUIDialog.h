#pragma once
// The reference by which scripts name a dialog: the generic object
// reference bound to gcUIDialog, with the generic primaries. A new one
// names the event's initiator. Its block is the generic reference block.
//
// The initiator may be the dialog itself or one of its widgets (a widget's
// message runs with the widget as initiator): both name the dialog. The
// result is the dialog named, never mapped to a live copy of a shared
// dialog; the layer does that when it opens or closes one.
#include "script/gcDesiredObject.h"
#include "ui/gcUIDialog.h"

class gcDesiredUIDialogHelper : public gcDesiredObjectHelper {
public:
    // PrimaryInitiator: the initiator when it is a dialog, or the dialog of
    // a widget initiator. Other primaries: the generic slot. Null unless the
    // result is a pType (also for a null pType) and outside a running frame.
    // The flag is not used.
    static cBase* GetDesiredObject(gcPrimary ePrimary, cHandle handle, cType const* pType, bool bValidate);
};

class gcDesiredUIDialog : public gcDesiredObjectT<gcDesiredUIDialog, gcDesiredUIDialogHelper, gcUIDialog> {
    // Type id 365, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredUIDialog)

public:
    // The initiator primary, no handle.
    explicit gcDesiredUIDialog(cBase* pOwner) : gcDesiredObjectT(pOwner, gcDesiredObjectHelper::PrimaryInitiator) {}
};
