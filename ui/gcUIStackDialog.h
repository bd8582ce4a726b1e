#pragma once
// A dialog drawn on its own, outside the layers' frame: the screen that
// stands while the game runs frames without drawing them (the skip of a
// cinematic). It opens its dialog on the full-screen layer, presents a
// frame of it whenever asked and takes it away silently at the end.
class gcUIDialog;

class gcUIStackDialog {
public:
    // Opens pDialog (null: none) on the full-screen layer, then presents
    // two frames.
    explicit gcUIStackDialog(gcUIDialog* pDialog);
    // Closes the dialog (its live copy when shared) silently where it is
    // open, then flushes the display (two cleared frames).
    ~gcUIStackDialog();
    gcUIStackDialog(gcUIStackDialog const&) = delete;
    gcUIStackDialog& operator=(gcUIStackDialog const&) = delete;

    // Presents one frame: the whole screen cleared to black at depth 1.0
    // and the dialog, if any, drawn alone over it.
    void Draw();

private:
    // The dialog as opened; null when none.
    gcUIDialog* m_pDialog = nullptr;
};
