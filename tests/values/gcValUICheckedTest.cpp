// The widget flag and opacity values: their stored forms through the family
// checks, the check box's message on a change only, effective states read
// and own flags set, and the opacity's bytes and its fall-back to the
// dialog.
#include "values/gcValUIChecked.h"

#include "core/cManager.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "tests/fixtures/values/ValueFamily.h"
#include "ui/gcUICheckBox.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Helper = gcDesiredUIWidgetHelper;

// Builds the family row for one widget value class; the classes differ here in name and suffix
// alone. The texts are static because the row keeps bare c_str() pointers that must outlive the
// call. Each V has its own pair of strings, so the four rows do not disturb one another, but a
// second call with the same V would rewrite the texts of the first.
template <class V>
ValueRow Row(char const* pName, char const* pSuffix)
{
    static std::string s_default;
    static std::string s_filled;
    s_default = std::string("<Initiator>") + pSuffix;
    s_filled = std::string("<FocusedControl>") + pSuffix;
    return {pName, s_default.c_str(),
            [](cBase& base, ActionFamilyTest&) {
                // Changing the primary selector is enough to turn the printed "<Initiator>" into
                // "<FocusedControl>".
                static_cast<V&>(base).m_widget.m_nPrimary = Helper::PrimaryFocusedControl;
            },
            s_filled.c_str(), 0};
}

} // namespace

TEST_F(ValueFamilyTest, WidgetFlagAndOpacityValues)
{
    CheckFamily({
        Row<gcValUIChecked>("gcValUIChecked", ".Checked"),
        Row<gcValUIEnabled>("gcValUIEnabled", ".Enabled"),
        Row<gcValUIVisible>("gcValUIVisible", ".Visible"),
        Row<gcValUIOpacity>("gcValUIOpacity", ".Opacity"),
    });
}

namespace {

class WidgetValueTest : public DialogTest {
protected:
    // An open dialog registered under a GUID, so that handles name it,
    // holding a widget that temporary object 1 names.
    WidgetValueTest()
    {
        m_pDialog = Dialog();
        // The GUID is set before the dialog is added to cManager, so the registration already has
        // the identity that handles use.
        m_pDialog->SetGUID(cGUID(0x5A210000u, 1));
        m_pDialog->SetLoadResult(true);
        EXPECT_TRUE(cManager::Add(m_pDialog));
        m_pWidget = Widget(*m_pDialog);
        Open(m_ui, m_pDialog);
        // The slots count from 0, so temporary object 1 is slot 0.
        m_frame.m_data.m_pTempObjects[0] = m_pWidget;
    }
    ~WidgetValueTest() override
    {
        // The dialog is closed and the interface updated once while it is still registered; after
        // that it is removed from cManager.
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
        cManager::Remove(m_pDialog);
    }

    // A value of class V on temporary object 1.
    template <class V>
    Owned<V> Value()
    {
        Owned<V> pValue(static_cast<V*>(V::New(&m_pool, nullptr)));
        pValue->m_widget.m_nPrimary = Helper::PrimaryTempObject1;
        return pValue;
    }
    // Adds a check box in a new last column of the root group: with one column, the grid becomes 1
    // by 2 and the box goes into cell 1. Its handler records "checked", which the tests collect
    // through Ran().
    gcUICheckBox* Box()
    {
        gcUIWidgetGroup& root = m_pDialog->GetRootGroup();
        // The old column count has to be read before the resize, as it is also the index of the
        // new cell.
        int const nCell = root.GetNumCols();
        root.SetDimensions(1, nCell + 1);
        auto* const pBox = static_cast<gcUICheckBox*>(gcUICheckBox::New(&m_pool, &root));
        pBox->InsertIntoDialog(m_pDialog);
        root.InsertInDrawOrder(nCell, pBox, nullptr);
        Handler(*pBox, 30, "checked");
        return pBox;
    }

    gcUIDialog* m_pDialog = nullptr;
    TestUIWidget* m_pWidget = nullptr;
    TestFrame m_frame;
};

} // namespace

TEST_F(WidgetValueTest, CheckedSendsItsMessageOnAChangeOnly)
{
    Owned<gcValUIChecked> const pValue = Value<gcValUIChecked>();
    // Not a check box: 0.0, and Set does nothing.
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    pValue->Set(1.0f);
    EXPECT_TRUE(Ran().empty());

    gcUICheckBox* const pBox = Box();
    // The same value now reaches the check box, since the slot is looked up at each call and not
    // when the value is made.
    m_frame.m_data.m_pTempObjects[0] = pBox;
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    pValue->Set(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(pBox->IsChecked()) << "a NaN counts as set";
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    // Ran() hands over what was recorded and starts afresh, so the check after the next Set sees
    // that call's messages alone.
    EXPECT_EQ(Ran(), std::vector<std::string>{"checked"});
    pValue->Set(1.0f);
    EXPECT_TRUE(Ran().empty()) << "no change, no message";
    // Clearing the box is a change as well and sends the same message as checking it.
    pValue->Set(0.0f);
    EXPECT_FALSE(pBox->IsChecked());
    EXPECT_EQ(Ran(), std::vector<std::string>{"checked"});
}

TEST_F(WidgetValueTest, FlagsReadTheEffectiveStateAndSetTheOwnFlag)
{
    gcUIWidgetGroup& root = m_pDialog->GetRootGroup();
    Owned<gcValUIEnabled> const pEnabled = Value<gcValUIEnabled>();
    EXPECT_EQ(pEnabled->Evaluate(), 1.0f);
    pEnabled->Set(0.0f);
    EXPECT_EQ(pEnabled->Evaluate(), 0.0f);
    root.Enable(false);
    // Set writes the widget's own flag even while the group is disabled, and Evaluate combines it
    // with the group's. That is why the flag is true while the value still reads 0.0, and why
    // enabling the group is enough to bring back 1.0.
    pEnabled->Set(1.0f);
    EXPECT_TRUE(m_pWidget->GetWidgetFlag(gcUIWidget::s_nEnabled));
    EXPECT_EQ(pEnabled->Evaluate(), 0.0f) << "inside a disabled group";
    root.Enable(true);
    EXPECT_EQ(pEnabled->Evaluate(), 1.0f);

    Owned<gcValUIVisible> const pVisible = Value<gcValUIVisible>();
    EXPECT_EQ(pVisible->Evaluate(), 1.0f);
    pVisible->Set(0.0f);
    EXPECT_EQ(pVisible->Evaluate(), 0.0f);
    pVisible->Set(-3.0f);
    EXPECT_EQ(pVisible->Evaluate(), 1.0f) << "any number but 0.0 shows";
    root.Show(false);
    EXPECT_EQ(pVisible->Evaluate(), 0.0f);
    root.Show(true);

    // Outside a running frame nothing is named.
    m_frame.m_data.m_pTempObjects[0] = nullptr;
    EXPECT_EQ(pVisible->Evaluate(), 0.0f);
    // The slot is empty, so this Set reaches no widget and the flag keeps the true it was given
    // earlier.
    pEnabled->Set(0.0f);
    EXPECT_TRUE(m_pWidget->GetWidgetFlag(gcUIWidget::s_nEnabled));
}

TEST_F(WidgetValueTest, OpacityStoresTruncatedBytesAndReadsThemWithTheEffectAlpha)
{
    Owned<gcValUIOpacity> const pValue = Value<gcValUIOpacity>();
    struct Case {
        float fSet;
        uint8_t nStored;
    };
    // The number is held to 0.0 to 1.0, scaled by 255 and cut: 0.5 gives 127.5 and is stored as
    // 127, while 2.0 ends as 255 and -1.0 as 0.
    for (Case const c : {Case{2.0f, 255}, Case{-1.0f, 0}, Case{0.5f, 127}, Case{1.0f, 255}}) {
        SCOPED_TRACE(c.fSet);
        pValue->Set(c.fSet);
        EXPECT_EQ(m_pWidget->m_nOpacity, c.nStored);
    }
    EXPECT_EQ(m_pWidget->m_nEffectOpacity, 255) << "the effect alpha is not touched";
    m_pWidget->m_nEffectOpacity = 128;
    // This is an exact comparison, so the expected value repeats the steps in order: each byte
    // times 1/255, then the product. Dividing by 255 could differ in the last bit, hence the
    // looser check after it.
    EXPECT_EQ(pValue->Evaluate(), (255.0f * (1.0f / 255.0f)) * (128.0f * (1.0f / 255.0f)));
    EXPECT_FLOAT_EQ(pValue->Evaluate(), 128.0f / 255.0f);
    EXPECT_EQ(m_pDialog->GetOpacity(), 1.0f);
}

TEST_F(WidgetValueTest, OpacityFallsBackToTheDialog)
{
    // The fixed dialog with widget id 0 names no widget: the dialog.
    Owned<gcValUIOpacity> const pValue = Value<gcValUIOpacity>();
    pValue->m_widget.m_nPrimary = Helper::PrimaryHandle;
    pValue->m_widget.m_dialog = cHandleT<gcUIDialog>(m_pDialog);
    // The handle must resolve before the fall-back can be tested; it does because the fixture
    // registered the dialog.
    ASSERT_EQ(pValue->m_widget.GetDialog(true), m_pDialog);
    EXPECT_EQ(pValue->Evaluate(), 1.0f);
    pValue->Set(0.25f);
    // The dialog keeps the number itself, not a byte: 0.25 stored as a byte would be 63 and read
    // back as about 0.247.
    EXPECT_EQ(m_pDialog->GetOpacity(), 0.25f);
    EXPECT_EQ(m_pWidget->m_nOpacity, 255);
    EXPECT_EQ(pValue->Evaluate(), 0.25f);
    // Nothing named: 0.0, and Set does nothing.
    pValue->m_widget.m_nPrimary = Helper::PrimaryNone;
    EXPECT_EQ(pValue->Evaluate(), 0.0f);
    pValue->Set(1.0f);
    // The dialog handle is still set, but with PrimaryNone it is not used, so the opacity stays at
    // 0.25.
    EXPECT_EQ(m_pDialog->GetOpacity(), 0.25f);
}
