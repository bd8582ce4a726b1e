// A control's block read from a data file: the first input byte picks the
// class (control, text control, button, check box, edit box, marquee), then
// come the file and, after a part separator, edit bytes.
//
// A control that read sits in the world's dialog: its texts are terminated
// inside their storage; it is measured in a layout pass and outside one,
// drawn to the kit's recorder, then edited by the edit bytes (two bytes an
// operation: texts set in the buffer and the entries, inserts, deletes,
// cursor moves and keys of an edit box, a check box checked, a marquee
// updated, the widget focused), measured and drawn again; the texts stay
// terminated and an edit box's cursor inside its text. What read, before
// it is changed, writes the same bytes once read back. Everything is deleted: the pool must be
// as it was.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/ui_control/UIControlWorld.h"

#include "core/cMemPool.h"
#include "math/mOCS.h"
#include "platform/eColor.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eMaterial.h"
#include "sdk/gx.h"
#include "ui/gcUIButton.h"
#include "ui/gcUICheckBox.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIEditBox.h"
#include "ui/gcUIMarqueeControl.h"

namespace {

constexpr char const* kInputPath = "Dialogs/fuzz_ui_control.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz UI controls", 4u << 20, 0);
    return s_pool;
}

void PrepareVideo()
{
    static bool const s_bPrepared = [] {
        GXHostSetRecording(true);
        eVideoPlatform::ConfigureVertexFormats();
        eVideoPlatform::ResetState();
        eVideoPlatform::s_viewport = eVideoPlatform::s_scissor = eViewport(0, 0, 640, 480);
        return eDisplayList::Initialize();
    }();
    FuzzCheck(s_bPrepared, "the display list cannot be made");
}

bool Terminated(cArray<char16_t> const& text)
{
    for (int i = 0; i < text.GetSize(); ++i)
        if (text[i] == u'\0')
            return true;
    return text.GetSize() == 0;
}

void CheckTexts(gcUIControl const& control)
{
    auto const* pText = dcast<gcUITextControl const*>(&control);
    if (!pText)
        return;
    FuzzCheck(Terminated(pText->m_text), "the text buffer is not terminated");
    for (int i = 0; i < pText->m_entries.GetSize(); ++i)
        FuzzCheck(Terminated(pText->m_entries[i]), "a text entry is not terminated");
    if (auto const* pBox = dcast<gcUIEditBox const*>(&control)) {
        int nLength = 0;
        while (pBox->m_text.GetSize() > 0 && pBox->m_text[nLength])
            ++nLength;
        FuzzCheck(pBox->GetCursorPos() >= 0 && pBox->GetCursorPos() <= nLength, "the cursor left the text");
    }
}

void MeasureAndDraw(gcUIControl& control)
{
    static eCamera const s_camera = [] {
        eCamera camera;
        eViewport const viewport(0, 0, 640, 480);
        camera.SetViewport(&viewport, true);
        camera.MakeOrtho(nullptr, false);
        return camera;
    }();
    mVec2 size, content;
    control.GetSize(&size, &content, gcUIWidget::s_nDrawLayout);
    control.GetSize(&size, &content, gcUIWidget::s_nDrawLayout | gcUIWidget::s_nDrawAsShown);
    control.GetSize(&size, &content, 0);
    GXHostClearRecord();
    eRect const screen(-320.0f, -240.0f, 640.0f, 480.0f);
    control.Draw(s_camera, mOCS::Identity(), screen, screen, 1.0f, 1.0f, 0.0f, 0);
    control.Draw(s_camera, mOCS::Identity(), screen, screen, 0.5f, 1.5f, 30.0f, gcUIWidget::s_nDrawAsShown);
    eDisplayList::Flip();
    eMaterial::Flip();
    GXHostClearRecord();
}

// One edit operation of two bytes.
void Edit(gcUIControl& control, uint8_t nOp, uint8_t nValue)
{
    static char16_t const* const s_texts[] = {u"", u"x", u"Hello", u"{number0} {string0}", u"*****************"};
    char16_t const* const pText = s_texts[nValue % 5];
    int const nSigned = static_cast<int8_t>(nValue);
    gcEventStackData const data;
    auto* pText_ = dcast<gcUITextControl*>(&control);
    auto* pBox = dcast<gcUIEditBox*>(&control);
    switch (nOp % 12) {
    case 0:
        if (pText_)
            pText_->SetText(pText, -1);
        break;
    case 1:
        if (pText_)
            pText_->SetText(pText, nSigned % 4);
        break;
    case 2:
        if (pBox)
            pBox->InsertString(pText, nSigned % 8);
        break;
    case 3:
        if (pBox)
            pBox->DeleteString(nSigned % 8, nSigned / 16);
        break;
    case 4:
        if (pBox)
            pBox->SetCursorPos(nSigned);
        break;
    case 5:
        if (pBox)
            pBox->DeltaCursorPos(nSigned % 4);
        break;
    case 6:
        if (auto* pCheck = dcast<gcUICheckBox*>(&control))
            pCheck->Check(nValue & 1);
        break;
    case 7: control.UpdateUI(nValue * 10, data); break;
    case 8:
        control.m_nFlags |= gcUIWidget::s_nFocusable;
        control.Focus((nValue & 1) != 0, false);
        break;
    case 9: control.Update(nValue, data); break;
    case 10:
        if (pText_) {
            pText_->SetPassword(nValue & 1);
            pText_->SetParameter(nSigned % 3, static_cast<float>(nSigned));
        }
        break;
    default:
        control.m_nFlags ^= static_cast<uint32_t>(1u << (nValue % 32)) &
            (gcUIWidget::s_nEffectivelyEnabled | gcUIWidget::s_nPointerOver | gcUIWidget::s_nFocused);
        break;
    }
    CheckTexts(control);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    PrepareVideo();
    cMemPool& pool = Pool();
    FuzzParts const parts(pData + 1, nSize - 1, 2);
    FuzzDisc::Put(kInputPath, parts.Part(0));
    {
        FuzzPoolCheck check(pool);
        UIControlWorld world(pool);
        gcUIWidgetGroup& root = world.m_pDialog->GetRootGroup();
        auto* pControl = static_cast<gcUIControl*>(UIControlWorld::ControlClass(pData[0])->GetNewFunc()(&pool, &root));
        FuzzCheck(pControl != nullptr, "the control cannot be made");
        pControl->InsertIntoDialog(world.m_pDialog);
        if (FuzzDisc::Read(kInputPath, *pControl, &pool)) {
            // Read back into a control of the same dialog (a widget's
            // neighbours name its own dialog), before anything changes it.
            auto* pBack = static_cast<gcUIControl*>(pControl->GetType()->GetNewFunc()(&pool, &root));
            pBack->InsertIntoDialog(world.m_pDialog);
            FuzzCheckReadsBack(FuzzDisc::Written(*pControl), *pBack, &pool);
            world.m_pDialog->ForgetPointerWidget(pBack);
            delete pBack;
            pControl->m_nFlags |= gcUIWidget::s_nEffectivelyEnabled | gcUIWidget::s_nEffectivelyShown;
            CheckTexts(*pControl);
            MeasureAndDraw(*pControl);
            std::string_view const edits = parts.Part(1);
            for (size_t i = 0; i + 1 < edits.size() && i < 512; i += 2)
                Edit(*pControl, static_cast<uint8_t>(edits[i]), static_cast<uint8_t>(edits[i + 1]));
            MeasureAndDraw(*pControl);
        }
        world.m_pDialog->ForgetPointerWidget(pControl);
        delete pControl;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
