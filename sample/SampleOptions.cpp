/*
 * Builds the options dialog, the subtitle line that its check box controls, and the front end's
 * button that opens it. AddOptions goes in the order of need: the strings, the subtitle dialog,
 * the options dialog that refers to its line, then the button and the start event. The check box
 * holds the one state: confirming it and the game's start only set the box, and its changed event
 * brings the box's text and the line's visibility into step. The lookups at the end find controls
 * by index, so the order in which controls are added matters.
 */
#include "sample/SampleOptions.h"

#include "sample/SampleFrontEnd.h"
#include "sample/SampleParts.h"

#include "actions/gcDoUISetText.h"
#include "actions/gcDoUIShowDialog.h"
#include "core/cMemPool.h"
#include "effects/eFont.h"
#include "game/gcGame.h"
#include "game/gcStateMessages.h"
#include "script/gcDoEvaluation.h"
#include "script/gcDoSetValue.h"
#include "script/gcEvent.h"
#include "script/gcStringTable.h"
#include "script/values/gcGenericSubscriber.h"
#include "script/values/gcValUnaryOp.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "ui/gcUIButton.h"
#include "ui/gcUICheckBox.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUITextControl.h"
#include "ui/gcUIWidgetGroup.h"
#include "ui/gcUIWidgetList.h"
#include "values/gcValUIChecked.h"

#include <iterator>

namespace sample_game {
namespace {

constexpr cGUID kOptionsStrings{0x5A460000, 0xE03};
// The strings of the table "Options", in this order; the last, a space
// (a table holds no empty string), is the subtitle's text between lines.
enum OptionsString : int {
    kOptionsTitle,
    kOn,
    kOff,
    // The slots' strings must keep following one another, since AddSlotList picks them as kSlot1 +
    // i.
    kSlot1,
    kSlot2,
    kBack,
    kOptionsButtonText,
    kBlank,
};
// One text for each value of OptionsString, in the same order. The table takes its size from this
// array, so a value without a text would index past the table's end.
constexpr char16_t const* kTexts[] = {u"Options", kSubtitlesOn, kSubtitlesOff, u"Slot 1",
                                      u"Slot 2",  u"Back",      u"Options",    u" "};
// The options dialog's rows, and the front end's row of its button.
constexpr int kTitleRow = 0;
// Rows of the dialog's root group, which BuildOptions makes 4 high; a new row needs both changed.
constexpr int kBoxRow = 1;
constexpr int kListRow = 2;
constexpr int kBackRow = 3;
constexpr int kFrontEndRow = 3;
mVec2 const kTitleSize{480.0f, 64.0f};
mVec2 const kRowSize{240.0f, 40.0f};
mVec2 const kButtonSize{200.0f, 48.0f};
// The subtitle dialog: an empty row over the line, which sits low on the
// screen.
mVec2 const kSpacerSize{600.0f, 300.0f};
mVec2 const kSubtitleSize{600.0f, 40.0f};
constexpr uint32_t kTitleColour = 0xFF90C8FFu;
constexpr uint32_t kTextColour = 0xFFFFFFFFu;

// Makes and saves the table from kTexts. Null when the table, one of its strings or the save
// fails.
gcStringTable* WriteStrings(gcGame& game)
{
    auto* pTable = Create<gcStringTable>(game, kOptionsStrings, "Options");
    if (!pTable || !pTable->m_strings.SetSize(static_cast<int>(std::size(kTexts))))
        return nullptr;
    for (int i = 0; i < static_cast<int>(std::size(kTexts)); ++i) {
        pTable->Set(i, kTexts[i]);
        // A string that could not be made shows as a null entry, and later code takes handles from
        // these entries without a check.
        if (!pTable->m_strings[i])
            return nullptr;
    }
    return pTable->Save() ? pTable : nullptr;
}

// Points a reference straight at a widget by two handles, the dialog's and the widget's own, so
// the widget must already be in that dialog. T is the type of such a field in the checked and
// visible values or in the set text statement; it needs only these three members.
template <class T>
void Name(T& reference, gcUIDialog& dialog, gcUIWidget const& widget)
{
    reference.m_nPrimary = gcDesiredUIWidgetHelper::PrimaryHandle;
    reference.m_dialog = cHandleT<gcUIDialog>(&dialog);
    reference.m_widget = widget.GetHandle();
}

// The subtitle dialog, the game's subtitle target for cinematics.
gcUIDialog* BuildSubtitles(gcGame& game, cMemPool& pool, gcStringTable& strings, eFont& font)
{
    auto* pDialog = Create<gcUIDialog>(game, kSubtitlesDialog, "Subtitles");
    if (!pDialog)
        return nullptr;
    pDialog->SetFlags(gcUIDialog::s_nFullscreen | gcUIDialog::s_nNeverFocus);
    pDialog->GetRootGroup().SetDimensions(2, 1);
    auto* pSpacer = AddText<gcUITextControl>(*pDialog, pool, 0, strings, kBlank, font, kSpacerSize, kTextColour);
    // The line must be added second, after the spacer: SubtitleControl finds it as control 1.
    auto* pLine = AddText<gcUITextControl>(*pDialog, pool, 1, strings, kBlank, font, kSubtitleSize, kSubtitleColour);
    if (!pSpacer || !pLine)
        return nullptr;
    game.m_cinematicSubtitles.m_handle = cHandleT<gcUIDialog>(pDialog);
    game.m_cinematicSubtitles.m_subHandle = pLine->GetHandle();
    return pDialog->Save() ? pDialog : nullptr;
}

// The check box's text: kSubtitlesOn while checked, else kSubtitlesOff.
bool AppendShowState(gcEvent& event, gcUIDialog& dialog, gcUICheckBox& box, gcStringTable& strings, cMemPool& pool)
{
    // One evaluation with two branches: the box's checked state is the condition, and each branch
    // sets the box's own text from its string. It joins the event's list only once both branches
    // are complete.
    auto* pIf = new (&pool) gcDoEvaluation(&event);
    auto* pChecked = pIf ? new (&pool) gcValUIChecked(pIf) : nullptr;
    if (!pChecked)
        return false;
    Name(pChecked->m_widget, dialog, box);
    pIf->SetChild(0, pChecked);
    for (auto [pList, nString] : {std::pair{&pIf->GetThen(), kOn}, std::pair{&pIf->GetElse(), kOff}}) {
        auto* pSet = new (&pool) gcDoUISetText(pIf);
        if (!pSet)
            return false;
        Name(pSet->m_target, dialog, box);
        // The statement names the string inside its table by handle, not by its number, so the
        // table must be filled before this runs.
        pSet->m_entry = strings.GetSubObjectHandle(strings.m_strings[nString]->GetHandle(), 0);
        AppendStatement(*pList, pSet);
    }
    AppendStatement(event.GetActions(), pIf);
    return true;
}

// Appends target = value to the event.
void AppendSet(gcEvent& event, gcDoSetValue& set, gcExpression* pTarget, gcExpression* pValue)
{
    set.SetOp(gcDoSetValue::OP_SET);
    set.SetChild(0, pTarget);
    set.SetChild(1, pValue);
    AppendStatement(event.GetActions(), &set);
}

// The check box for subtitles: confirming turns it over; its change shows
// its state and shows or hides the subtitle control.
gcUICheckBox* AddSubtitlesBox(gcUIDialog& dialog, gcUIDialog& subtitles, cMemPool& pool, gcStringTable& strings,
                              eFont& font)
{
    // The text starts as kOff; when the game's start checks the box, the changed event puts kOn in
    // its place.
    auto* pBox = AddText<gcUICheckBox>(dialog, pool, kBoxRow, strings, kOff, font, kRowSize, kTextColour);
    gcEvent* pConfirm = pBox
        ? AddMessageHandler(*pBox, pBox->m_messageHandlers, gcStateMessages::gcSystemMessage_UIConfirm, pool)
        : nullptr;
    gcEvent* pChanged = pConfirm
        ? AddMessageHandler(*pBox, pBox->m_messageHandlers, gcStateMessages::gcSystemMessage_UICheckBoxChanged, pool)
        : nullptr;
    // Each value is made under one parent, so the box's state takes three nodes here: the target
    // of the turn, the operand of the "not", and the source of the line's visibility. pTurn
    // belongs to the confirm event and pShow to the changed event. A null pState stands for a
    // failure anywhere in the chain.
    auto* pTurn = pChanged ? new (&pool) gcDoSetValue(pConfirm) : nullptr;
    auto* pTarget = pTurn ? new (&pool) gcValUIChecked(pTurn) : nullptr;
    auto* pNot = pTarget ? new (&pool) gcValUnaryOp(pTurn) : nullptr;
    auto* pNow = pNot ? new (&pool) gcValUIChecked(pNot) : nullptr;
    auto* pShow = pNow ? new (&pool) gcDoSetValue(pChanged) : nullptr;
    auto* pVisible = pShow ? new (&pool) gcValUIVisible(pShow) : nullptr;
    auto* pState = pVisible ? new (&pool) gcValUIChecked(pShow) : nullptr;
    gcUITextControl* pLine = SubtitleControl(subtitles);
    if (!pState || !pLine)
        return nullptr;
    pBox->m_nFlags |= gcUIWidget::s_nFocusable;
    Name(pTarget->m_widget, dialog, *pBox);
    Name(pNow->m_widget, dialog, *pBox);
    pNot->SetOperation(0);
    pNot->SetChild(0, pNow);
    // Checked becomes not checked, on the same box. Nothing else is done on confirm: the text and
    // the line follow from the changed event, whoever set the box.
    AppendSet(*pConfirm, *pTurn, pTarget, pNot);
    Name(pVisible->m_widget, subtitles, *pLine);
    Name(pState->m_widget, dialog, *pBox);
    AppendSet(*pChanged, *pShow, pVisible, pState);
    return AppendShowState(*pChanged, dialog, *pBox, strings, pool) ? pBox : nullptr;
}

// The list of the save slots: a navigable widget list over the game's
// saved games, a cell of text for each slot.
gcUIWidgetList* AddSlotList(gcUIDialog& dialog, cMemPool& pool, gcStringTable& strings, eFont& font)
{
    gcUIWidgetGroup& root = dialog.GetRootGroup();
    auto* pList = static_cast<gcUIWidgetList*>(gcUIWidgetList::New(&pool, &root));
    auto* pSource = pList ? static_cast<gcSaveGameSubscriber*>(gcSaveGameSubscriber::New(&pool, pList)) : nullptr;
    if (!pSource)
        return nullptr;
    // The list is put together by hand, so it must be entered in the dialog and also given its row
    // in the root group; the cells added below go into the list, not the root.
    pList->InsertIntoDialog(&dialog);
    root.InsertInDrawOrder(kListRow, pList, nullptr);
    pList->SetDimensions(kSlotRows, 1);
    pList->SetSource(pSource);
    pList->m_nListFlags = gcUIWidgetList::s_nNavigable;
    pList->m_nFlags |= gcUIWidget::s_nFocusable;
    for (int i = 0; i < kSlotRows; ++i) {
        // Cell i shows string kSlot1 + i: 3 for the first, 4 for the second. There are only two
        // slot strings, so kSlotRows must not pass 2; a third cell would show string 5, "Back".
        auto* pCell =
            AddTextIn<gcUITextControl>(dialog, *pList, pool, i, strings, kSlot1 + i, font, kRowSize, kTextColour);
        if (!pCell)
            return nullptr;
        pCell->m_nFlags |= gcUIWidget::s_nFocusable;
    }
    return pList;
}

// "Back" and B close the dialog.
bool AddClosing(gcUIDialog& dialog, cMemPool& pool, gcStringTable& strings, eFont& font)
{
    // "Back" must stay the last control added, because BuildOptions finds it at the end of the
    // dialog's controls.
    auto* pBack = AddText<gcUIButton>(dialog, pool, kBackRow, strings, kBack, font, kButtonSize, kTextColour);
    gcEvent* pConfirm = pBack ? OnConfirm(*pBack, pool) : nullptr;
    gcEvent* pB = pConfirm
        ? AddMessageHandler(dialog, dialog.GetMessageHandlers(), gcStateMessages::gcSystemMessage_UIBack, pool)
        : nullptr;
    if (!pB)
        return false;
    pBack->m_nFlags |= gcUIWidget::s_nFocusable;
    // Each event needs a hide statement of its own, made under that event.
    for (gcEvent* pEvent : {pConfirm, pB}) {
        auto* pHide = new (&pool) gcDoUIShowDialog(pEvent);
        if (!pHide)
            return false;
        // Without s_nShow the statement hides. Its dialog reference is left as constructed,
        // whereas the one in AddOptionsButton names its dialog.
        pHide->m_nFlags = 0;
        AppendStatement(pEvent->GetActions(), pHide);
    }
    return true;
}

// The controls are added from top to bottom, title, box, list with its cells, "Back", and linked
// only when all exist. The save comes last so that it takes in the links and the initial focus.
gcUIDialog* BuildOptions(gcGame& game, cMemPool& pool, gcStringTable& strings, eFont& font, gcUIDialog& subtitles)
{
    auto* pDialog = Create<gcUIDialog>(game, kOptionsDialog, "Options");
    if (!pDialog)
        return nullptr;
    // It hides the front end below it.
    pDialog->SetFlags(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nCoversBelow);
    pDialog->GetRootGroup().SetDimensions(4, 1);
    auto* pTitle =
        AddText<gcUITextControl>(*pDialog, pool, kTitleRow, strings, kOptionsTitle, font, kTitleSize, kTitleColour);
    gcUICheckBox* pBox = pTitle ? AddSubtitlesBox(*pDialog, subtitles, pool, strings, font) : nullptr;
    gcUIWidgetList* pList = pBox ? AddSlotList(*pDialog, pool, strings, font) : nullptr;
    if (!pList || !AddClosing(*pDialog, pool, strings, font))
        return nullptr;
    // Counted from the end, since the list's cells come before it and their number depends on
    // kSlotRows.
    gcUIWidget* pBack = pDialog->GetControlAt(pDialog->GetNumControls() - 1);
    // The links run in pairs, down from box to list to "Back" and up the same way; a row put
    // between them must be linked on both sides. Nothing joins "Back" to the box, so the ends do
    // not wrap.
    pBox->SetNeighbor(gcUIWidget::NEIGHBOR_DOWN, pList->GetHandle());
    pList->SetNeighbor(gcUIWidget::NEIGHBOR_UP, pBox->GetHandle());
    pList->SetNeighbor(gcUIWidget::NEIGHBOR_DOWN, pBack->GetHandle());
    pBack->SetNeighbor(gcUIWidget::NEIGHBOR_UP, pList->GetHandle());
    pDialog->SetInitialFocus(pBox->GetHandle());
    return pDialog->Save() ? pDialog : nullptr;
}

// The front end's "Options" under "Load", which opens the dialog.
bool AddOptionsButton(gcUIDialog& frontEnd, gcUIDialog& options, cMemPool& pool, gcStringTable& strings, eFont& font)
{
    gcUIButton* pLoad = LoadButton(frontEnd);
    // OptionsButton looks for this button as control 3, so the front end must hold exactly three
    // controls before it is added.
    auto* pButton = pLoad
        ? AddText<gcUIButton>(frontEnd, pool, kFrontEndRow, strings, kOptionsButtonText, font, kButtonSize, kTextColour)
        : nullptr;
    gcEvent* pConfirm = pButton ? OnConfirm(*pButton, pool) : nullptr;
    auto* pShow = pConfirm ? new (&pool) gcDoUIShowDialog(pConfirm) : nullptr;
    if (!pShow)
        return false;
    pButton->m_nFlags |= gcUIWidget::s_nFocusable;
    pLoad->SetNeighbor(gcUIWidget::NEIGHBOR_DOWN, pButton->GetHandle());
    pButton->SetNeighbor(gcUIWidget::NEIGHBOR_UP, pLoad->GetHandle());
    pShow->m_nFlags =
        gcDoUIShowDialog::s_nShow | gcDoUIShowDialog::s_nFocusFirstControl | gcDoUIShowDialog::s_nFullscreen;
    pShow->m_dialog.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
    pShow->m_dialog.m_handle = cHandleT<gcUIDialog>(&options);
    AppendStatement(pConfirm->GetActions(), pShow);
    // The front end is saved here because it has gained a control and a link from "Load".
    return frontEnd.Save();
}

// "OnGameStarted" checks the box: subtitles start on.
bool CheckOnGameStarted(gcGame& game, cMemPool& pool, gcUIDialog& options)
{
    // The set goes to the end of the start event's list, after whatever was appended to it before.
    gcEvent& event = game.m_events[gcGame::EVENT_GAME_STARTED];
    auto* pSet = new (&pool) gcDoSetValue(&event);
    auto* pBox = pSet ? new (&pool) gcValUIChecked(pSet) : nullptr;
    auto* pOn = pBox ? new (&pool) gcValNumber(pSet) : nullptr;
    gcUICheckBox* pControl = SubtitlesBox(options);
    if (!pOn || !pControl)
        return false;
    Name(pBox->m_widget, options, *pControl);
    // 1 stands for checked; the set writes the box's state through the same kind of value that
    // confirming uses.
    pOn->SetValue(1.0f);
    AppendSet(event, *pSet, pBox, pOn);
    return true;
}

} // namespace

// Each step runs only if the one before it succeeded, and one failure makes the result false. What
// was made up to then is not taken back, nor are statements already appended.
bool AddOptions(gcGame& game, cMemPool& pool, eFont& font, gcUIDialog& frontEnd)
{
    gcStringTable* pStrings = WriteStrings(game);
    gcUIDialog* pSubtitles = pStrings ? BuildSubtitles(game, pool, *pStrings, font) : nullptr;
    gcUIDialog* pOptions = pSubtitles ? BuildOptions(game, pool, *pStrings, font, *pSubtitles) : nullptr;
    return pOptions && AddOptionsButton(frontEnd, *pOptions, pool, *pStrings, font) &&
        CheckOnGameStarted(game, pool, *pOptions);
}

gcUIButton* OptionsButton(gcUIDialog const& frontEnd)
{
    // Index 3 follows the front end's first three controls; a shorter dialog gives null.
    return frontEnd.GetNumControls() > 3 ? dcast<gcUIButton*>(frontEnd.GetControlAt(3)) : nullptr;
}

gcUICheckBox* SubtitlesBox(gcUIDialog const& options)
{
    // Control 0 is the title and 1 the box, as BuildOptions adds them. CheckOnGameStarted relies
    // on this too.
    return options.GetNumControls() > 1 ? dcast<gcUICheckBox*>(options.GetControlAt(1)) : nullptr;
}

gcUITextControl* SubtitleControl(gcUIDialog const& subtitles)
{
    // Control 0 is the spacer and 1 the line, as BuildSubtitles adds them; AddSubtitlesBox fails
    // if the line is not found.
    return subtitles.GetNumControls() > 1 ? dcast<gcUITextControl*>(subtitles.GetControlAt(1)) : nullptr;
}

} // namespace sample_game
