// Pointer input as a frame runs it: the layer's positions, the hit tests of
// the widgets' draw filling the records, the next update's enter, exit and
// button messages (the remotes' order among them), widgets deleted under a
// pointer, and a list selecting the item under a pointer.
#include "ui/gcUIWidget.h"

#include "platform/eColor.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "render/eCamera.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/ui/TestListSource.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"
#include "ui/gcUIWidgetList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using W = gcUIWidget;

class PointerTest : public DialogTest {
protected:
    PointerTest() : m_mouse(eInputMouse::s_state)
    {
        std::copy_n(eInputJoystick::s_state, eInputJoystick::s_nNumControllers, m_remotes);
        eInputMouse::s_state.m_bPresent = false;
        for (eInputJoystick::eInputState& remote : eInputJoystick::s_state) {
            remote.m_bPresent = true;
            remote.m_bPointerEnabled = false;
            for (auto& button : remote.m_buttons)
                button = eInput::eButtonState();
        }
        m_pDialog = Dialog();
        m_pRoot = &m_pDialog->GetRootGroup();
        m_pRoot->SetDimensions(1, 1);
    }
    ~PointerTest() override
    {
        m_screen.CloseAllDialogs();
        m_screen.Update(0);
        eInputMouse::s_state = m_mouse;
        std::copy_n(m_remotes, eInputJoystick::s_nNumControllers, eInputJoystick::s_state);
    }

    // A widget of nFlags at the end of cell 0 of group, registered.
    template <class T = TestUIWidget>
    T* Add(gcUIWidgetGroup& group, uint32_t nFlags = W::s_nFocusable)
    {
        auto* p = static_cast<T*>(T::New(&m_pool, &group));
        p->m_nFlags |= nFlags;
        p->InsertIntoDialog(m_pDialog);
        if (group.GetNumRows() == 0)
            group.SetDimensions(1, 1);
        group.InsertInDrawOrder(0, p, nullptr);
        return p;
    }
    // Remote i points at (x, y), moved this frame.
    static void Point(int i, float fX, float fY)
    {
        eInputJoystick::eInputState& remote = eInputJoystick::s_state[i];
        remote.m_bPointerEnabled = true;
        remote.m_bPointerMoved = true;
        remote.m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_X].m_fValue = fX;
        remote.m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_Y].m_fValue = fY;
    }
    void Open() { DialogTest::Open(m_screen, m_pDialog); }
    // The start of a draw: availability and positions on the screen layer.
    void Positions()
    {
        m_screen.GetMouseAvailable();
        m_screen.GetMousePositions(m_camera, mOCS::Identity());
    }
    // Records messages 47 and 48 of each widget under its name.
    void RecordEnterExit(std::vector<std::pair<W*, std::string>> const& named)
    {
        for (auto const& [pWidget, name] : named) {
            Handler(*pWidget, 47, "47 " + name);
            Handler(*pWidget, 48, "48 " + name);
        }
        Ran();
    }

    gcUI m_screen{nullptr, 0};
    eCamera m_camera;
    gcUIDialog* m_pDialog = nullptr;
    gcUIWidgetGroup* m_pRoot = nullptr;

private:
    eInputMouse::eInputState m_mouse;
    eInputJoystick::eInputState m_remotes[eInputJoystick::s_nNumControllers];
};

TEST_F(PointerTest, AHitIsInsideTheLowerAndLeftEdgesOnly)
{
    TestUIWidget* pWidget = Add(*m_pRoot);
    Open();
    struct Case {
        float fX, fY;
        bool bInside;
    } const cases[] = {
        {10.0f, 20.0f, true},  {39.5f, 59.5f, true},  {40.0f, 30.0f, false},
        {20.0f, 60.0f, false}, {9.99f, 30.0f, false}, {25.0f, 19.99f, false},
    };
    eRect const rect(10.0f, 20.0f, 30.0f, 40.0f);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fX << ", " << c.fY);
        gcUIDialog::gcPointerRecord& record = m_pDialog->GetPointerRecord(1);
        record = gcUIDialog::gcPointerRecord();
        Point(1, c.fX, c.fY);
        Positions();
        pWidget->MouseOver(rect);
        EXPECT_EQ(pWidget->m_lastDrawnPos.x, 10.0f);
        EXPECT_EQ(pWidget->m_lastDrawnPos.y, 20.0f);
        EXPECT_EQ(pWidget->GetWidgetFlag(W::s_nPointerOver), c.bInside);
        EXPECT_EQ(record.m_pNext, c.bInside ? pWidget : nullptr);
        if (c.bInside) {
            EXPECT_FLOAT_EQ(record.m_relative.x, c.fX - 10.0f);
            EXPECT_FLOAT_EQ(record.m_relative.y, c.fY - 20.0f);
        }
        EXPECT_EQ(m_pDialog->GetPointerRecord(0).m_pNext, nullptr) << "remote 0 has no pointer";
    }
}

TEST_F(PointerTest, NoPointerOrADialogIgnoringItLeavesNoHit)
{
    TestUIWidget* pWidget = Add(*m_pRoot);
    Open();
    eRect const rect(0.0f, 0.0f, 100.0f, 100.0f);
    // No remote pointing and no mouse: the bit is cleared, nothing is hit.
    pWidget->m_nFlags |= W::s_nPointerOver;
    Positions();
    EXPECT_EQ(m_screen.GetFlags() & gcUI::s_nMouseAvailable, 0u);
    pWidget->MouseOver(rect);
    EXPECT_FALSE(pWidget->GetWidgetFlag(W::s_nPointerOver));
    EXPECT_FALSE(m_pDialog->HandleMouse(0));

    Point(0, 50.0f, 50.0f);
    Positions();
    m_pDialog->SetFlags(m_pDialog->GetFlags() | gcUIDialog::s_nIgnoresPointer);
    pWidget->MouseOver(rect);
    EXPECT_FALSE(pWidget->GetWidgetFlag(W::s_nPointerOver));
    EXPECT_EQ(m_pDialog->GetPointerRecord(0).m_pNext, nullptr);

    // A widget ignoring the pointer keeps its bit and is never hit.
    m_pDialog->SetFlags(m_pDialog->GetFlags() & ~gcUIDialog::s_nIgnoresPointer);
    pWidget->m_nFlags |= W::s_nIgnoresPointer | W::s_nPointerOver;
    pWidget->MouseOver(rect);
    EXPECT_TRUE(pWidget->GetWidgetFlag(W::s_nPointerOver));
    EXPECT_EQ(m_pDialog->GetPointerRecord(0).m_pNext, nullptr);
}

TEST_F(PointerTest, OnATiltedWorldLayerThePointerHitsThroughTheLayersFrame)
{
    // A camera 10 units before the plane y = 0 looking along +Y; the layer
    // placed 3 units up, tilted 45 degrees about x. The ray through the
    // screen centre meets the layer's plane at (0, 3, 0), which is
    // (0, -3 x sqrt 2) in the layer's units; untilted it would be (0, -3).
    eCamera camera;
    mOCS eye = mOCS::Identity();
    eye.position = {0.0f, -10.0f, 0.0f};
    camera.SetCameraToWorld(eye, true);
    float const c = std::sqrt(0.5f);
    mOCS frame = mOCS::Identity();
    frame.forward = {0.0f, c, c};
    frame.up = {0.0f, -c, c};
    frame.position = {0.0f, 0.0f, 3.0f};

    gcUI world(nullptr, gcUI::s_nWorldLayer);
    TestUIWidget* pWidget = Add(*m_pRoot);
    DialogTest::Open(world, m_pDialog);
    Point(0, 0.0f, 0.0f);
    world.GetMouseAvailable();
    world.GetMousePositions(camera, frame);
    EXPECT_NEAR(world.GetPointerPos(0).x, 0.0f, 1e-3f);
    EXPECT_NEAR(world.GetPointerPos(0).y, -4.2426f, 1e-3f);
    pWidget->MouseOver(eRect(-1.0f, -3.5f, 2.0f, 1.0f));
    EXPECT_FALSE(pWidget->GetWidgetFlag(W::s_nPointerOver)) << "where the untilted layer would be hit";
    pWidget->MouseOver(eRect(-1.0f, -4.5f, 2.0f, 1.0f));
    EXPECT_TRUE(pWidget->GetWidgetFlag(W::s_nPointerOver));
    EXPECT_EQ(m_pDialog->GetPointerRecord(0).m_pNext, pWidget);
    world.CloseAllDialogs();
    world.Update(0);
}

// Widgets A in G1 and B in G2, both groups in the root R, hit in draw
// order as the groups' draw does: each group before its children.
class PointerGroupsTest : public PointerTest {
protected:
    PointerGroupsTest()
    {
        m_pRoot->SetDimensions(1, 2);
        m_pG1 = Add<gcUIWidgetGroup>(*m_pRoot, 0);
        m_pG2 = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, m_pRoot));
        m_pG2->InsertIntoDialog(m_pDialog);
        m_pRoot->InsertInDrawOrder(1, m_pG2, nullptr);
        m_pA = Add(*m_pG1);
        m_pB = Add(*m_pG2);
        m_pUnder = Add(*m_pG2);
        m_pOver = Add(*m_pG2, W::s_nIgnoresPointer);
        Open();
        RecordEnterExit({{m_pRoot, "R"}, {m_pG1, "G1"}, {m_pG2, "G2"}, {m_pA, "A"}, {m_pB, "B"}});
    }
    // A draw: R covers (0,0)-(200,100), G1 and A the left half, G2 and B
    // the right half; below B's area, Under, with Over drawn over it.
    void Draw()
    {
        Positions();
        m_pRoot->MouseOver(eRect(0.0f, 0.0f, 200.0f, 100.0f));
        m_pG1->MouseOver(eRect(0.0f, 0.0f, 100.0f, 100.0f));
        m_pA->MouseOver(eRect(0.0f, 50.0f, 100.0f, 50.0f));
        m_pG2->MouseOver(eRect(100.0f, 0.0f, 100.0f, 100.0f));
        if (m_pB)
            m_pB->MouseOver(eRect(100.0f, 50.0f, 100.0f, 50.0f));
        m_pUnder->MouseOver(eRect(100.0f, 0.0f, 100.0f, 50.0f));
        m_pOver->MouseOver(eRect(100.0f, 0.0f, 100.0f, 50.0f));
    }

    gcUIWidgetGroup* m_pG1 = nullptr;
    gcUIWidgetGroup* m_pG2 = nullptr;
    TestUIWidget* m_pA = nullptr;
    TestUIWidget* m_pB = nullptr;
    TestUIWidget* m_pUnder = nullptr;
    TestUIWidget* m_pOver = nullptr;
};

TEST_F(PointerGroupsTest, MovingBetweenGroupsLeavesUpToTheCommonGroupAndEntersDown)
{
    Point(0, 50.0f, 75.0f);
    Draw();
    EXPECT_EQ(m_pDialog->GetPointerRecord(0).m_pNext, m_pA);
    EXPECT_TRUE(m_pRoot->GetWidgetFlag(W::s_nPointerOver));
    m_pDialog->HandleMouse();
    EXPECT_EQ(Ran(), (Strings{"47 R", "47 G1", "47 A"}));

    Point(0, 150.0f, 75.0f);
    Draw();
    m_pDialog->HandleMouse();
    EXPECT_EQ(Ran(), (Strings{"48 A", "48 G1", "47 G2", "47 B"}));
    EXPECT_FALSE(m_pA->GetWidgetFlag(W::s_nPointerOver));

    // Over a widget that ignores the pointer the one beneath is hit.
    Point(0, 150.0f, 25.0f);
    Draw();
    EXPECT_EQ(m_pDialog->GetPointerRecord(0).m_pNext, m_pUnder);
    m_pDialog->HandleMouse();
    EXPECT_EQ(Ran(), (Strings{"48 B"}));

    Point(0, 500.0f, 500.0f);
    Draw();
    m_pDialog->HandleMouse();
    EXPECT_EQ(Ran(), (Strings{"48 G2", "48 R"}));
}

TEST_F(PointerGroupsTest, ARemoteIsSeenOverAWidgetOnlyUntilItIsHandled)
{
    struct Case {
        int nResting;
        int nMoving;
        bool bArrives;
        Strings messages;
    } const cases[] = {
        // Remote 1 still names A as its next when remote 0 arrives.
        {1, 0, true, {"47 R", "47 G1"}},
        // Remote 0's next is cleared when remote 1 arrives.
        {0, 1, true, {"47 R", "47 G1", "47 A"}},
        {1, 0, false, {"48 G1", "48 R"}},
        {0, 1, false, {"48 A", "48 G1", "48 R"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nResting << " " << c.nMoving << " " << c.bArrives);
        for (int i : {0, 1})
            m_pDialog->GetPointerRecord(i) = gcUIDialog::gcPointerRecord();
        // The resting remote on A, the moving one off the dialog
        // (arriving) or on A (leaving); then the moving one changes.
        Point(c.nResting, 50.0f, 75.0f);
        Point(c.nMoving, c.bArrives ? 500.0f : 50.0f, 75.0f);
        Draw();
        m_pDialog->HandleMouse();
        Ran();
        Point(c.nMoving, c.bArrives ? 50.0f : 500.0f, 75.0f);
        Draw();
        m_pDialog->HandleMouse();
        EXPECT_EQ(Ran(), c.messages);
    }
}

TEST_F(PointerGroupsTest, ADeletedWidgetIsNamedByNoRecordAndGetsNothing)
{
    Handler(*m_pB, 31, "31 B");
    Handler(*m_pG2, 31, "31 G2");
    Point(0, 150.0f, 75.0f);
    Point(1, 150.0f, 75.0f);
    Draw();
    m_pDialog->HandleMouse();
    eInputJoystick::s_state[0].m_buttons[eInputJoystick::BUTTON_A].m_bPressed = true;
    Draw();
    m_pDialog->HandleMouse();
    Ran();
    ASSERT_EQ(m_pDialog->GetPointerRecord(0).m_pPressed, m_pB);
    // Remote 1's next still names B from the last draw.
    Draw();
    m_pDialog->DestroyControl(std::exchange(m_pB, nullptr)->GetHandle());
    for (int i = -1; i < 4; ++i) {
        gcUIDialog::gcPointerRecord const& record = m_pDialog->GetPointerRecord(i);
        EXPECT_EQ(record.m_pCurrent, nullptr) << i;
        EXPECT_EQ(record.m_pNext, nullptr) << i;
        EXPECT_EQ(record.m_pPressed, nullptr) << i;
    }
    // Nothing left to tell, though A is still down.
    EXPECT_FALSE(m_pDialog->HandleMouse());
    EXPECT_EQ(Ran(), Strings{});

    // A group deleted with its cell goes from the records too.
    Draw();
    ASSERT_EQ(m_pDialog->GetPointerRecord(1).m_pNext, m_pG2);
    m_pRoot->SetDimensions(1, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(m_pDialog->GetPointerRecord(i).m_pNext, nullptr);
}

TEST_F(PointerGroupsTest, EnteringAButtonFocusesItsOuterMostFocusableGroup)
{
    m_pG1->m_nFlags |= W::s_nFocusable;
    m_pG1->HandleShow(false);
    m_pG1->HandleEnable(false);
    Point(0, 50.0f, 75.0f);
    Draw();
    m_pDialog->HandleMouse();
    EXPECT_EQ(m_pDialog->GetFocusedControl().m_nSubHandle, m_pG1->GetHandle().m_nSubHandle);
    EXPECT_TRUE(m_pG1->GetWidgetFlag(W::s_nFocused));
}

// A list of 4 x 1 cells over ten items, its window at item 0.
class PointerListTest : public PointerTest {
protected:
    PointerListTest()
    {
        m_pList = Add<gcUIWidgetList>(*m_pRoot, 0);
        m_pList->SetDimensions(4, 1);
        for (int i = 0; i < 4; ++i) {
            auto* p = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, m_pList));
            p->m_nFlags |= W::s_nFocusable;
            p->InsertIntoDialog(m_pDialog);
            m_pList->InsertInDrawOrder(i, p, nullptr);
        }
        m_pList->m_nListFlags = gcUIWidgetList::s_nCellsFilled;
        auto* pSource = static_cast<TestListSource*>(TestListSource::New(&m_pool, m_pList));
        pSource->m_nItems = 10;
        pSource->SetNumVisible(4);
        m_pList->SetSource(pSource);
        Open();
    }
    // The list over (0,0)-(100,100), row r of its cells over y 75 - 25r.
    void Draw()
    {
        Positions();
        m_pList->MouseOver(eRect(0.0f, 0.0f, 100.0f, 100.0f));
        for (int r = 0; r < 4; ++r)
            m_pList->GetCellWidget(gcUICell(r, 0))->MouseOver(eRect(0.0f, 75.0f - 25.0f * r, 100.0f, 25.0f));
    }
    // A frame: draw, the dialog's pointer step, the list's update.
    void Frame()
    {
        Draw();
        m_pDialog->HandleMouse();
        m_pList->Update(0, gcEventStackData());
    }
    int Selected() const { return m_pList->GetSource()->m_nSelected; }

    gcUIWidgetList* m_pList = nullptr;
};

TEST_F(PointerListTest, APointerSelectsTheItemUnderItWhenItMovesOrPresses)
{
    Point(2, 50.0f, 30.0f);
    Frame();
    EXPECT_EQ(Selected(), 2);
    // Resting does not select.
    m_pList->SelectItem(0, false);
    eInputJoystick::s_state[2].m_bPointerMoved = false;
    Frame();
    EXPECT_EQ(Selected(), 0);

    // With select-on-press, moving is not enough; A is.
    m_pList->m_nListFlags |= gcUIWidgetList::s_nSelectOnPress;
    Point(2, 50.0f, 5.0f);
    Frame();
    EXPECT_EQ(Selected(), 0);
    eInputJoystick::s_state[2].m_buttons[eInputJoystick::BUTTON_A].m_bPressed = true;
    Frame();
    EXPECT_EQ(Selected(), 3);
}

TEST_F(PointerListTest, TheWheelScrollsPastTheWindowUnlessTurnedOff)
{
    m_pList->SelectItem(5, false);
    ASSERT_EQ(m_pList->GetSource()->m_nFirstVisible, 2);
    eInputMouse::s_state.m_bPresent = true;
    eInputMouse::s_state.m_nX = 50;
    eInputMouse::s_state.m_nY = 50;
    struct Case {
        float fWheel;
        uint32_t nFlags;
        int nSelected;
    } const cases[] = {
        {1.0f, 0, 1},
        {-1.0f, 0, 6},
        {1.0f, gcUIWidgetList::s_nNoWheel, 5},
        {0.0f, 0, 5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fWheel << " " << c.nFlags);
        m_pList->SelectItem(5, false);
        m_pList->m_nListFlags = (m_pList->m_nListFlags & ~gcUIWidgetList::s_nNoWheel) | c.nFlags;
        eInputMouse::s_state.m_buttons[eInputMouse::s_nWheel].m_fValue = c.fWheel;
        Draw();
        m_pDialog->HandleMouse();
        m_pList->HandleMouse();
        EXPECT_EQ(Selected(), c.nSelected);
    }
}

} // namespace
