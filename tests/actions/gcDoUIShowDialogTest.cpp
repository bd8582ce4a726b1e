// The show-dialog action: its stored form through the family checks (the
// older versions' own-transition flag, the events' names), the layers it
// shows on and hides all of, the parameters' order, the result slot, the
// hide's return value and a dialog that outlives the action that opened it.
#include "actions/gcDoUIShowDialog.h"

#include "camera/gcViewport.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using A = gcDoUIShowDialog;

// An event holding one statement, owned by the action.
gcEvent* EventWithActions(ActionFamilyTest& test, cBase& owner)
{
    // Ownership runs down a chain: the action owns the event and the event owns the statement. The
    // statement matters because an event without any is not stored.
    auto* const pEvent = static_cast<gcEvent*>(gcEvent::New(test.Pool(), &owner));
    auto* const pStatement = static_cast<gcTestStatement*>(gcTestStatement::New(test.Pool(), pEvent));
    pEvent->GetActions().SetFirst(pStatement);
    return pEvent;
}

// A literal that records the order of evaluations.
class OrderLiteral : public gcTestLiteral {
public:
    explicit OrderLiteral(cBase* pOwner) : gcTestLiteral(pOwner) {}
    float Evaluate() const override
    {
        // The literal notes itself and then returns its number as usual, so the action under test
        // behaves no differently.
        s_order.push_back(this);
        return gcTestLiteral::Evaluate();
    }
    // One list is shared by all literals of this class and is not emptied by itself, so a test has
    // to clear it before the evaluation it measures.
    static inline std::vector<OrderLiteral const*> s_order;
};

} // namespace

TEST_F(ActionFamilyTest, ShowingDialogs)
{
    CheckFamily({
        {"gcDoUIShowDialog", 0, 11, "CurrentUI.Show( ??? )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<A&>(base);
             a.m_camera.m_nMode = gcDesiredCamera::ModeMain;
             a.m_dialog.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
             a.m_nFlags = A::s_nShow | A::s_nOwnTransition;
             a.m_nTransitionKind = 4;
             // Together with the three parameters below this makes four Literal values, the number
             // that closes the row.
             a.m_transitionTime.Set(test.Literal(0.5f, a));
             a.m_slideStart = {1.0f, 2.0f};
             a.m_slideEnd = {3.0f, 4.0f};
             a.m_param1.Set(test.Literal(1.0f, a));
             a.m_param2.Set(test.Literal(2.0f, a));
             a.m_param3.Set(test.Literal(3.0f, a));
             a.m_pObject1.Set(gcDesiredUIDialog::New(test.Pool(), &a));
             a.m_pObject2.Set(gcDesiredUIDialog::New(test.Pool(), &a));
             a.m_bStoreResult = true;
             a.m_nResultSlot = 3;
             a.m_pOnShown.Set(EventWithActions(test, a));
             a.m_pOnHidden.Set(EventWithActions(test, a));
         },
         "??? = ???.Camera.Show( <none>, Trans=???, ???, ???, Param1=1.000, Param2=2.000, "
         "Param3=3.000, onShown, onHidden )",
         4},
    });
}

TEST_F(ActionFamilyTest, ShowDialogOlderVersionsAndEvents)
{
    gcActionClass const* const pEntry = FindClass("gcDoUIShowDialog");
    ASSERT_NE(pEntry, nullptr);
    // The own-transition flag is not set on this source. Where a case expects it after reading, it
    // must therefore come from the older stored form.
    Owned<A> const pSource(static_cast<A*>(New(*pEntry)));
    pSource->m_nTransitionKind = 2;
    pSource->m_bStoreResult = true;
    pSource->m_nResultSlot = 2;
    pSource->m_pObject2.Set(gcDesiredUIDialog::New(Pool(), pSource.get()));
    pSource->m_pOnHidden.Set(EventWithActions(*this, *pSource));
    // An empty event is stored as none.
    pSource->m_pOnShown.Set(gcEvent::New(Pool(), pSource.get()));
    // The table gives what survives per version: the flag is implied up to 10, the stored result
    // is kept from 10 on and the second object only in 12.
    struct Case {
        unsigned int nVersion;
        bool bOwnTransition, bStoreResult, bObject2;
    };
    for (Case const c : {Case{9, true, false, false}, Case{10, true, true, false}, Case{11, false, true, false},
                         Case{12, false, true, true}}) {
        SCOPED_TRACE(c.nVersion);
        // A fresh action for each version, so that a field the version does not hold shows its
        // default and nothing left from the case before.
        Owned<A> const pRead(static_cast<A*>(New(*pEntry)));
        ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, c.nVersion), *pRead));
        EXPECT_EQ((pRead->m_nFlags & A::s_nOwnTransition) != 0, c.bOwnTransition);
        EXPECT_EQ(pRead->m_nTransitionKind, 2);
        EXPECT_EQ(pRead->m_bStoreResult, c.bStoreResult);
        // Version 9 knows no result slot, so the 2 of the source is lost and the slot stays 0.
        EXPECT_EQ(pRead->m_nResultSlot, c.bStoreResult ? 2 : 0);
        EXPECT_EQ(pRead->m_pObject2.Get() != nullptr, c.bObject2);
        EXPECT_EQ(pRead->m_pOnShown.Get(), nullptr);
        ASSERT_NE(pRead->m_pOnHidden.Get(), nullptr);
        EXPECT_STREQ(pRead->m_pOnHidden->GetEventName(), "OnHidden");
        EXPECT_TRUE(Text(*pRead).ends_with(c.bObject2 ? "???, ???, onHidden )" : "???, onHidden )")) << Text(*pRead);
    }
    // Events are copied deeply.
    Owned<A> const pCopy(static_cast<A*>(New(*pEntry)));
    pCopy->AssignCopy(pSource.get());
    ASSERT_NE(pCopy->m_pOnHidden.Get(), nullptr);
    // The copy must hold an event of its own. Sharing the pointer would leave two actions owning
    // one event.
    EXPECT_NE(pCopy->m_pOnHidden.Get(), pSource->m_pOnHidden.Get());
    EXPECT_NE(pCopy->m_pOnHidden->GetActions().GetFirst(), nullptr);
}

namespace {

// The current layer and the full-screen layer are global, so the fixture saves or clears them
// around each test. Dialogs are named by handle and therefore have to be registered before an
// action can find them.
class ShowDialogTest : public DialogTest {
protected:
    // Tests start without a current layer, whatever ran before, and those that need one set it
    // themselves.
    ShowDialogTest() : m_pSavedCurUI(gcUI::s_pCurUI) { gcUI::s_pCurUI = nullptr; }
    ~ShowDialogTest() override
    {
        // This runs before the base's destructor, so dialogs still open on the global layers are
        // let go before the base is torn down.
        gcUI::s_pCurUI = m_pSavedCurUI;
        gcViewport::CloseAllDialogs();
        gcUI::s_fullscreenUI.Update(0);
    }

    // A show action of the pool naming pDialog by its handle.
    Owned<A> Show(gcUIDialog* pDialog, uint32_t nFlags, cMemPool* pPool = nullptr)
    {
        // A pool can be passed in for an action that has to live and die apart from the fixture's
        // dialogs; otherwise the fixture's own pool serves.
        Owned<A> pAction(static_cast<A*>(A::New(pPool ? pPool : &m_pool, nullptr)));
        pAction->m_nFlags = nFlags;
        pAction->m_dialog.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
        pAction->m_dialog.m_handle = cHandleT<gcUIDialog>(pDialog);
        return pAction;
    }
    // A dialog of the pool known to the object manager, so that a handle
    // names it.
    gcUIDialog* Registered(uint32_t nFlags = gcUIDialog::s_nDefaultFlags)
    {
        gcUIDialog* const pDialog = Dialog(nFlags);
        // The counter rises with each dialog, so two dialogs of one test do not share an
        // identifier.
        pDialog->SetGUID(cGUID(0x5D1A0000u, ++m_nGUIDs));
        EXPECT_TRUE(cManager::Add(pDialog));
        m_registered.push_back(pDialog);
        return pDialog;
    }
    gcTestLiteral* Literal(cBase& owner, float fValue)
    {
        auto* const pLiteral = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &owner));
        pLiteral->m_fValue = fValue;
        return pLiteral;
    }
    OrderLiteral* Ordered(cBase& owner, float fValue)
    {
        // Constructed directly in the pool, because the class has no type definition of its own to
        // create it by.
        auto* const pLiteral = new (&m_pool) OrderLiteral(&owner);
        pLiteral->m_fValue = fValue;
        return pLiteral;
    }
    void TearDown() override
    {
        // The teardown comes before the fixture's destructor, so the dialogs leave the manager
        // while they still exist.
        for (gcUIDialog* pDialog : m_registered)
            cManager::Remove(pDialog);
    }

    static std::string Text(gcExpression const& expression) { return ExpressionText(expression); }

    // Its temporary objects serve both ways: actions read participants from them and write the
    // shown dialog into them.
    TestFrame m_frame;
    gcUI* m_pSavedCurUI;
    unsigned int m_nGUIDs = 0;
    std::vector<gcUIDialog*> m_registered;
};

} // namespace

TEST_F(ShowDialogTest, ADefaultShowUsesTheCurrentLayerElseTheFullScreenOne)
{
    gcUIDialog* const pDialog = Registered();
    Owned<A> const pAction = Show(pDialog, A::s_nDefaultFlags);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pDialog->GetUI(), &gcUI::s_fullscreenUI) << "no current layer";
    // The same action is evaluated again with only the global changed, which shows that the layer
    // is chosen at each evaluation. The dialog moves over and is gone from the full-screen layer.
    gcUI::s_pCurUI = &m_ui;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pDialog->GetUI(), &m_ui);
    EXPECT_EQ(gcUI::s_fullscreenUI.FindDialog(pDialog), -1);
    // Both 0x20 and 0x40: the current layer, though the text names the
    // full-screen one.
    Owned<A> const pBoth = Show(pDialog, A::s_nShow | A::s_nFullscreen | A::s_nCurrentLayer);
    // The dialog is taken off first; otherwise finding it on m_ui would say nothing about the new
    // show.
    m_ui.CloseAllDialogs();
    EXPECT_EQ(pBoth->Evaluate(), 1.0f);
    EXPECT_EQ(pDialog->GetUI(), &m_ui);
    EXPECT_EQ(Text(*pBoth), "FullscreenUI.Show( ( Unnamed ) )");
}

TEST_F(ShowDialogTest, HideAllWithTheFullScreenFlagClosesEveryActiveLayer)
{
    // The views are dereferenced right below, so the test has to stop if they could not be set up.
    ASSERT_TRUE(gcViewport::Initialize());
    gcUI* const pLayers[] = {&gcViewport::Get(0)->m_camera.GetUI(), &gcViewport::Get(1)->m_camera.GetUI(),
                             &gcViewport::Get(2)->m_camera.GetUI(), &gcUI::s_fullscreenUI, &m_ui};
    gcViewport::Get(0)->m_bActive = true;
    gcViewport::Get(1)->m_bActive = false;
    gcViewport::Get(2)->m_bActive = true;
    std::vector<gcUIDialog*> dialogs;
    // One dialog per layer, in the same order, so that dialogs[i] belongs to pLayers[i] and index
    // 4 is the current layer.
    for (gcUI* pLayer : pLayers) {
        dialogs.push_back(Dialog());
        Open(*pLayer, dialogs.back());
    }
    gcUI::s_pCurUI = &m_ui;
    Owned<A> const pCurrent = Show(nullptr, A::s_nHideAll | A::s_nCurrentLayer);
    EXPECT_EQ(pCurrent->Evaluate(), 1.0f);
    EXPECT_EQ(dialogs[4]->GetUI(), nullptr);
    EXPECT_EQ(dialogs[0]->GetUI(), pLayers[0]);
    EXPECT_EQ(Text(*pCurrent), "CurrentUI.HideAll( )");

    // Opened again because the first action closed it; the second has to meet a dialog on all five
    // layers.
    Open(m_ui, dialogs[4]);
    // With both flags the full-screen one wins for hiding, the reverse of a show. The dialog on
    // m_ui stays open even though that is the current layer.
    Owned<A> const pAll = Show(nullptr, A::s_nHideAll | A::s_nFullscreen | A::s_nCurrentLayer);
    EXPECT_EQ(pAll->Evaluate(), 1.0f);
    std::vector<bool> open;
    for (gcUIDialog* pDialog : dialogs)
        open.push_back(pDialog->GetUI() != nullptr);
    EXPECT_EQ(open, (std::vector<bool>{false, true, false, false, true})) << "inactive view 1 and a layer of no view";
    // The views outlive the test, so the two that were switched on are switched off again.
    gcViewport::Get(0)->m_bActive = gcViewport::Get(2)->m_bActive = false;
}

TEST_F(ShowDialogTest, AShowPassesObjectsAndParametersEvaluatedLastFirst)
{
    gcUI::s_pCurUI = &m_ui;
    gcUIDialog* const pDialog = Registered();
    gcUIDialog* const pParticipant = Registered();
    Owned<A> const pAction = Show(pDialog, A::s_nDefaultFlags);
    OrderLiteral* pParams[3];
    for (int i = 0; i < 3; ++i)
        pParams[i] = Ordered(*pAction, 10.0f + i);
    pAction->m_param1.Set(pParams[0]);
    pAction->m_param2.Set(pParams[1]);
    pAction->m_param3.Set(pParams[2]);
    auto* const pObject = static_cast<gcDesiredUIDialog*>(gcDesiredUIDialog::New(&m_pool, pAction.get()));
    // The second object is looked up in the frame at evaluation time, at index 1 for temporary
    // object 2.
    pObject->m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject2;
    pAction->m_pObject2.Set(pObject);
    m_frame.m_data.m_pTempObjects[1] = pParticipant;
    pAction->m_bStoreResult = true;
    pAction->m_nResultSlot = 4;

    // The list is static and may hold entries from before, so it is emptied just ahead of the
    // measured evaluation.
    OrderLiteral::s_order.clear();
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    // Parameter 3 is evaluated first and parameter 1 last. The order changes nothing about the
    // places: parameter i still ends up at index i below.
    EXPECT_EQ(OrderLiteral::s_order, (std::vector<OrderLiteral const*>{pParams[2], pParams[1], pParams[0]}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pDialog->GetShowParam(i), 10.0f + i);
    EXPECT_EQ(m_frame.m_data.m_pTempObjects[4], pDialog);
    gcEventParams const params = pDialog->MakeEventParams();
    // The first object was not set and leaves its place null. The second keeps index 1 and does
    // not move up.
    EXPECT_EQ(params.m_pParticipants[0], nullptr);
    EXPECT_EQ(params.m_pParticipants[1], pParticipant);
    EXPECT_EQ(Text(*pAction), "??? = CurrentUI.Show( ( Unnamed ), ???, Param1=10, Param2=11, Param3=12 )");
}

TEST_F(ShowDialogTest, NoDialogOrAnUnloadedFadeMaterialClearsTheSlot)
{
    gcUIDialog* const pDialog = Registered();
    // The slot is cleared only when the show fails and the slot is one of 0 to 4. Kind 2 succeeds
    // and stores the dialog, while slots 5 and -1 are not written at all.
    struct Case {
        gcUIDialog* pDialog;
        int32_t nKind;
        int32_t nSlot;
        float fResult;
        bool bCleared;
    };
    for (Case const c :
         {Case{nullptr, 0, 1, 0.0f, true}, Case{pDialog, 1, 1, 0.0f, true}, Case{pDialog, 2, 1, 1.0f, false},
          Case{nullptr, 0, 5, 0.0f, false}, Case{nullptr, 0, -1, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.nKind << " " << c.nSlot);
        // All slots start out non-null, so a null found afterwards was written by the action.
        for (cBase*& pSlot : m_frame.m_data.m_pTempObjects)
            pSlot = &m_ui;
        Owned<A> const pAction = Show(c.pDialog, A::s_nShow);
        pAction->m_nTransitionKind = c.nKind;
        pAction->m_bStoreResult = true;
        pAction->m_nResultSlot = c.nSlot;
        EXPECT_EQ(pAction->Evaluate(), c.fResult);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(m_frame.m_data.m_pTempObjects[i] == nullptr, c.bCleared && i == c.nSlot) << i;
        // The successful case leaves its dialog open; closing it gives the next case the same
        // start.
        gcUI::s_fullscreenUI.CloseAllDialogs();
    }
}

TEST_F(ShowDialogTest, AFullStackStoresNoneAndStillGivesOne)
{
    gcUI::s_pCurUI = &m_ui;
    // The layer is filled to its limit, so the next show finds the dialog but has no room for it.
    for (int i = 0; i < gcUI::s_nMaxDialogs; ++i)
        Open(m_ui, Dialog());
    Owned<A> const pAction = Show(Registered(), A::s_nDefaultFlags);
    pAction->m_bStoreResult = true;
    pAction->m_nResultSlot = 0;
    m_frame.m_data.m_pTempObjects[0] = &m_ui;
    // Finding no dialog gives 0, but a dialog that could not be opened still gives 1. Only the
    // stored null tells the two outcomes apart from a real show.
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(m_frame.m_data.m_pTempObjects[0], nullptr);
}

TEST_F(ShowDialogTest, AHideSetsTheReturnValueOnlyWithParameterOne)
{
    gcUIDialog* const pDialog = Registered();
    // Flags of 0 lack the show bit, and that alone turns the action into a hide.
    Owned<A> const pHide = Show(pDialog, 0);
    EXPECT_EQ(pHide->Evaluate(), 1.0f) << "not open";
    EXPECT_EQ(Text(*pHide), "Hide( ( Unnamed ) )");

    Open(m_ui, pDialog);
    pHide->Evaluate();
    EXPECT_EQ(pDialog->GetUI(), nullptr);
    EXPECT_EQ(pDialog->GetReturnValue(), 0.0f);

    // The first hide closed the dialog, so it must be opened again before the return value can be
    // tried.
    Open(m_ui, pDialog);
    pHide->m_param1.Set(Literal(*pHide, 7.0f));
    EXPECT_EQ(pHide->Evaluate(), 1.0f);
    EXPECT_EQ(pDialog->GetUI(), nullptr);
    EXPECT_EQ(pDialog->GetReturnValue(), 7.0f);
    EXPECT_EQ(Text(*pHide), "Hide( ( Unnamed ), Return=7 )");
    EXPECT_EQ(gcUI::s_pCurUI, nullptr) << "the current layer is put back";
}

TEST_F(ShowDialogTest, ADialogOutlivingItsActionsRunsNone)
{
    // The action and its events live in a map's pool; the dialog does not.
    cDynamicMemPool mapPool{"ShowDialogMap", 64 * 1024, 0};
    gcUIDialog* const pDialog = Registered();
    // The action comes from the map's pool and the dialog from the fixture's. The events below are
    // made in the map's pool too, so that they vanish together with the action.
    Owned<A> pAction = Show(pDialog, A::s_nDefaultFlags | A::s_nOwnTransition, &mapPool);
    for (cBasePtrT<gcEvent>* pEvent : {&pAction->m_pOnShown, &pAction->m_pOnHidden}) {
        auto* const pHolder = static_cast<gcEvent*>(gcEvent::New(&mapPool, pAction.get()));
        pEvent->Set(pHolder);
    }
    React(*pAction->m_pOnShown.Get(), "shown");
    React(*pAction->m_pOnHidden.Get(), "hidden");
    // Reading the record also empties it, so whatever was noted up to here does not mix with the
    // events of the show.
    Ran();
    // Its own transition: a fade of the full-screen layer through a material
    // that is missing now keeps the dialog closing.
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"shown"}));
    ASSERT_EQ(pDialog->GetUI(), &gcUI::s_fullscreenUI);

    // The map goes: the layers forget what the pool held before it is freed.
    gcViewport::OnMemPoolResetAll(&mapPool, 0);
    pAction.reset();
    gcUI::s_fullscreenUI.CloseDialog(pDialog, nullptr, nullptr, true);
    // The time step lets the closing run to its end, where a remembered hidden event would
    // otherwise have run.
    gcUI::s_fullscreenUI.Update(600);
    EXPECT_EQ(pDialog->GetUI(), nullptr);
    // The record was emptied after "shown", so an empty list means that the hidden event did not
    // run although the dialog closed.
    EXPECT_EQ(Ran(), std::vector<std::string>{});
}
