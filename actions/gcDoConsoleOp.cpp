/*
 * One script action controls the console and the application, with the operation chosen by m_nOp.
 * Evaluate handles the operations that need this console's own calls and passes the rest to
 * EvaluateCommon; a number that neither knows does nothing. GetText prints the arguments by its
 * own lists of numbers, apart from those two switches.
 */
#include "actions/gcDoConsoleOp.h"

#include "camera/gcCamera.h"
#include "core/cLanguage.h"
#include "core/cUpdateOS.h"
#include "net/nwNetwork.h"
#include "platform/eHomeButton.h"
#include "platform/eVideo.h"
#include "sdk/vi.h"
#include "sdk/wpad.h"
#include "values/gcValuePattern.h"

C_TYPE_DEFINE(gcDoConsoleOp, gcAction, .m_nTypeId = 479);

namespace {

using A = gcDoConsoleOp;

// What a version 3 or 7 block holds past these fields is skipped with the
// rest of the block.
constexpr gcActionField<A> s_fields[] = {
    gcField<&A::m_nOp>(),        gcField<&A::m_first>(2),      gcField<&A::m_nTextFlag>(5), gcField<&A::m_second>(5),
    gcField<&A::m_firstText>(5), gcField<&A::m_secondText>(5), gcField<&A::m_nReserved>(6),
};

} // namespace

// Blocks of versions 1 to 8 are accepted; the version given to a field in s_fields decides from
// when on it is read.
gcActionForm<gcDoConsoleOp> const gcDoConsoleOp::s_form{8, 1, 8, s_fields};

namespace {
gcActionClass const s_classes[] = {gcActionClassOf<A>("gcDoConsoleOp")};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoConsoleOp::gcDoConsoleOp(cBase* pOwner)
    : gcActionT(pOwner), m_first(this), m_second(this), m_firstText(this), m_secondText(this)
{
}

float gcDoConsoleOp::Evaluate() const
{
    switch (m_nOp) {
    // The two menu returns are caught here, so the cases for them in EvaluateCommon, which quit
    // the application, are reached only when that method is called directly.
    case ReturnToSystemMenu: cForceSysMenu(); break;
    case EnableDimming: VIEnableDimming(m_first.Evaluate() != 0.0f); break;
    case ReturnToDataMenu: cForceDataMenu(); break;
    // The kit ignores channels outside 0 to 3.
    case DisconnectController: WPADDisconnect(gcValueToInt(m_first)); break;
    case EnableHomeButton: eHomeButton::EnableHomeButton(m_first.Evaluate() != 0.0f, true); break;
    default: EvaluateCommon(); break;
    }
    return 0.0f;
}

void gcDoConsoleOp::EvaluateCommon() const
{
    switch (m_nOp) {
    case ReturnToSystemMenu:
    case ReturnToDataMenu:
    case Quit: cQuitApp(); break;
    case ConfigureNetwork: nwNetwork::Configure(); break;
    case VideoMode2: eVideo::SetVideoMode(eVideo::VIDEO_MODE_2); break;
    case DefaultVideoMode: eVideo::SetDefaultVideoMode(); break;
    case VideoMode0: eVideo::SetVideoMode(eVideo::VIDEO_MODE_DEFAULT); break;
    case VideoMode1: eVideo::SetVideoMode(eVideo::VIDEO_MODE_1); break;
    case EnablePauseMode: gcCamera::s_bPauseModeEnabled = m_first.Evaluate() != 0.0f; break;
    case SetLanguage: cLanguage::SetLanguage(static_cast<cLanguage::cLanguages>(gcValueToInt(m_first))); break;
    case Restart: cRestartApp(true); break;
    case SetQuickStarted: cSetAppQuickStarted(true); break;
    default: break;
    }
}

void gcDoConsoleOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "Console.%s( ", "???");
    // These operations show a first argument. The list is wider than what Evaluate handles: 14,
    // for one, prints its value but has no effect.
    if (gcIsOneOf(m_nOp, {14, 15, 17, 19, 21, 22, 24, 25, 26, 27, 28, 29, 30, 32, 34, 35, 38, 39})) {
        if (m_nTextFlag == 0)
            gcAppendValueText(pBuffer, m_first);
        else
            gcAppendStringName(pBuffer, m_firstText, "<none>");
    }
    // Only 25 and 26 show a second argument, and only 25 lets the text flag choose it. With the
    // flag set, 25 prints both texts, while 26 prints the first text and the second value.
    if (m_nOp == 25 || m_nOp == 26) {
        AppendText(pBuffer, ", ");
        if (m_nOp == 25 && m_nTextFlag != 0)
            gcAppendStringName(pBuffer, m_secondText, "<none>");
        else
            gcAppendValueText(pBuffer, m_second);
    } else if (m_nOp == 33)
        AppendText(pBuffer, "???");
    AppendText(pBuffer, " )");
}
