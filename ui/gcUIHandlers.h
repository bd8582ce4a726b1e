#pragma once
// What dialogs and widgets share in running their message handlers: the
// scope that makes a layer and a dialog the current ones, the scan of a
// handler array for one key, and the test whether a handler reacts to a
// system message (used to skip the per-frame messages nobody listens to).
#include "script/gcEnumeration.h"

class cBaseArray;
class gcMessageHandler;
class gcUI;
class gcUIDialog;
struct gcEventParams;
struct gcEventStackData;

// Sets gcUI::s_pCurUI and gcUIDialog::s_pCurDialog for the life of the
// scope and restores the previous values, so nested sends find their own.
class gcUICurrentScope {
public:
    gcUICurrentScope(gcUI* pUI, gcUIDialog* pDialog);
    ~gcUICurrentScope();
    gcUICurrentScope(gcUICurrentScope const&) = delete;
    gcUICurrentScope& operator=(gcUICurrentScope const&) = delete;

private:
    gcUI* m_pUI;
    gcUIDialog* m_pDialog;
};

// Runs the handlers of the array (gcMessageHandler objects) whose key
// equals key, in array order, until one takes the message; params carries
// the handled flag from one to the next and back to the caller. The result
// of the last one run, 0.0 when none ran or events are off. The caller sets
// the current layer and dialog.
float gcUISendToHandlers(cBaseArray const& handlers, gcEnumerationKey const& key, gcEventParams& params,
                         gcEventStackData const& stackData);

// Whether the handler reacts to system message nIndex: its key is that
// message's and still names an entry, and it runs a non-empty action list,
// calls a function that resolves, or only marks messages handled.
bool gcUIHandlerReacts(gcMessageHandler const& handler, int nIndex);
// Whether any handler of the array reacts to system message nIndex.
bool gcUIAnyHandlerReacts(cBaseArray const& handlers, int nIndex);
