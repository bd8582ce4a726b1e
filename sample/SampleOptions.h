#pragma once
// The sample game's options and subtitles, in the game's own file and the
// files it names (SampleFrontEnd.h holds the rest of the front end):
//   the string table "Options": the texts of the dialog below and an empty
//     one, the subtitle control's text before a line is shown;
//   the dialog "Subtitles" (full screen, never focused, not pausing): an
//     empty row over the subtitle control, a text of the ROM font; it is
//     the game's subtitle target for cinematics, where the door's
//     cinematic (SampleCinematic.h) shows its line;
//   the dialog "Options" (full screen, pausing): the title "Options", the
//     check box kSubtitlesOn / kSubtitlesOff, a list of the save slots (a
//     widget list of kSlotRows cells, "Slot 1" and "Slot 2", over the
//     game's saved games) and the button "Back"; focus starts on the check
//     box, up and down move it. Confirming the check box turns it over;
//     its change shows its state in its text and shows or hides the
//     subtitle control, so that the cinematic's line is seen only while
//     it is checked. "Back" and B close the dialog;
//   the front end's fourth row, the button "Options", which opens it;
//   the game's "OnGameStarted" first checks the box: subtitles are on.
#include "core/cGUID.h"

class cMemPool;
class eFont;
class gcGame;
class gcUIButton;
class gcUICheckBox;
class gcUIDialog;
class gcUITextControl;

namespace sample_game {

inline constexpr cGUIDT<gcUIDialog> kOptionsDialog{0x5A460000, 0xE01};
inline constexpr cGUIDT<gcUIDialog> kSubtitlesDialog{0x5A460000, 0xE02};

inline constexpr char16_t kSubtitlesOn[] = u"Subtitles: on";
inline constexpr char16_t kSubtitlesOff[] = u"Subtitles: off";
inline constexpr int kSlotRows = 2;
// The subtitle's colour (0xAARRGGBB): a pale yellow that no wall or floor
// of the rooms holds.
inline constexpr uint32_t kSubtitleColour = 0xFFFFF0A0u;

// Adds the options and the subtitle dialog to a game being written, with
// the front end's dialog (its fourth row the "Options" button, saved
// again) and its font. False when a file could not be written.
bool AddOptions(gcGame& game, cMemPool& pool, eFont& font, gcUIDialog& frontEnd);

// The controls of the written dialogs (null when the dialog is not one).
gcUIButton* OptionsButton(gcUIDialog const& frontEnd);
gcUICheckBox* SubtitlesBox(gcUIDialog const& options);
gcUITextControl* SubtitleControl(gcUIDialog const& subtitles);

} // namespace sample_game
