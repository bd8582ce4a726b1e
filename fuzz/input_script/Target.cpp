// The scripted input file and the updates it drives: the host kit's reader
// (sdk/wpad_script.h) on any text, then, when it is taken, the input service
// run over the frames it scripts, as a headless run would.
//
// Input: the script text. The reader must refuse it or take it whole; what
// it took must hold only values of the documented ranges. The controller
// records the updates leave must hold only finite values, centred sticks in
// -1..1, magnitudes in 0..1, angles in (-180, 180], pointer screen positions
// within half the screen, a last-pressed button among the digital slots, and
// a speaker marked active only on a remote that is there.
#include "fuzz/support/FuzzSupport.h"

#include "platform/eConfigBase.h"
#include "platform/eHomeButton.h"
#include "platform/eInput.h"
#include "platform/eInputJoystick.h"
#include "platform/eVideo.h"
#include "sdk/kpad.h"
#include "sdk/wpad.h"
#include "sdk/wpad_script.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Frames run after the last scripted one, and the most frames run at all.
constexpr uint32_t kTailFrames = 3;
constexpr uint32_t kMaxFrames = 96;

void CheckRecords(std::vector<WPADScriptRecord> const& records)
{
    FuzzCheck(records.size() <= WPAD_SCRIPT_MAX_RECORDS, "more records than the bound");
    uint32_t nFrame = 0;
    for (WPADScriptRecord const& r : records) {
        FuzzCheck(r.m_nFrame >= nFrame, "frames go back");
        nFrame = r.m_nFrame;
        FuzzCheck(r.m_nChannel < 4, "channel out of range");
        for (float f : r.m_fValue)
            FuzzCheck(std::isfinite(f) && f >= -8.0f && f <= 10.0f, "a value out of every range");
        switch (r.m_command) {
        case WPADScriptCommand::Stick:
        case WPADScriptCommand::Pointer:
            FuzzCheck(std::fabs(r.m_fValue[0]) <= 1.0f && std::fabs(r.m_fValue[1]) <= 1.0f, "position out of range");
            break;
        case WPADScriptCommand::Distance: FuzzCheck(r.m_fValue[0] >= 0.0f, "negative distance"); break;
        case WPADScriptCommand::Connect: FuzzCheck(r.m_nValue >= 0 && r.m_nValue <= 255, "device type"); break;
        case WPADScriptCommand::Hold: FuzzCheck(r.m_nValue >= 0 && r.m_nValue <= 0xFFFF, "hold bits"); break;
        case WPADScriptCommand::Error:
        case WPADScriptCommand::Speaker: FuzzCheck(r.m_nValue >= -4 && r.m_nValue <= 0, "error code"); break;
        case WPADScriptCommand::Samples: FuzzCheck(r.m_nValue >= 1 && r.m_nValue <= 16, "samples"); break;
        default: break;
        }
    }
}

void CheckState(int i, float fHalfWidth, float fHalfHeight)
{
    using J = eInputJoystick;
    J::eInputState const& s = J::s_state[i];
    for (eInput::eButtonState const& b : s.m_buttons)
        FuzzCheck(std::isfinite(b.m_fValue), "a channel is not finite");
    for (int k = 0; J::s_thumbSticks[k].m_nX >= 0; ++k) {
        J::eThumbStick const& stick = J::s_thumbSticks[k];
        FuzzCheck(std::fabs(s.m_buttons[stick.m_nX].m_fValue) <= 1.0f, "stick x out of range");
        FuzzCheck(std::fabs(s.m_buttons[stick.m_nY].m_fValue) <= 1.0f, "stick y out of range");
        float const fMagnitude = s.m_buttons[stick.m_nMagnitude].m_fValue;
        FuzzCheck(fMagnitude >= 0.0f && fMagnitude <= 1.0f, "magnitude out of range");
        float const fAngle = s.m_buttons[stick.m_nAngle].m_fValue;
        FuzzCheck(fAngle > -180.0f && fAngle <= 180.0f, "angle out of range");
        FuzzCheck(std::isfinite(s.m_fThumbSpin[k]) && std::fabs(s.m_fThumbSpin[k]) < 270.0f, "spin out of range");
    }
    FuzzCheck(std::fabs(s.m_buttons[J::BUTTON_POINTER_SCREEN_X].m_fValue) <= fHalfWidth, "pointer x off screen");
    FuzzCheck(std::fabs(s.m_buttons[J::BUTTON_POINTER_SCREEN_Y].m_fValue) <= fHalfHeight, "pointer y off screen");
    int const nLast = s.m_lastPressedButton;
    FuzzCheck((nLast >= 4 && nLast <= 41 && (nLast <= 21 || nLast >= 30)) || nLast == 86, "last pressed button");
    FuzzCheck(s.m_nRecordIndex >= 0 && s.m_nRecordIndex <= J::s_nNumRecorded, "record index");
    if (J::IsControllerSpeakerEnabled(i))
        FuzzCheck(WPADHostGetRecord(i)->m_nSpeakerCommands > 0, "a speaker active that was never switched on");
}

// The console layer's tables as a fresh process has them: each input runs as
// its own run of the program.
void FreshConsoleTables()
{
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i) {
        s_pKPadStatus[i] = KPADStatus{};
        s_Wiimote_last_ext[i] = 0;
        s_Wiimote_present[i] = false;
        s_Wiimote_speaker_active[i] = false;
        for (mVec4* pTable :
             {s_Wiimote_gravity, s_Wiimote_last_acc, s_Wiimote_calc_vel, s_Wiimote_last_vel, s_Wiimote_calc_pos,
              s_Nunchuk_gravity, s_Nunchuk_last_acc, s_Nunchuk_calc_vel, s_Nunchuk_last_vel, s_Nunchuk_calc_pos})
            pTable[i] = mVec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    char const* pText = reinterpret_cast<char const*>(pData);
    std::vector<WPADScriptRecord> records;
    uint32_t nLine = 0;
    bool const bRead = WPADScriptRead(pText, nSize, &records, &nLine);
    FuzzCheck(bRead == (nLine == 0), "the failing line and the result disagree");
    FuzzCheck(bRead || records.empty(), "a refused text left records");
    CheckRecords(records);

    WPADHostReset();
    FuzzCheck(WPADHostLoadScriptText(pText, nSize) == bRead, "the host and the reader disagree");
    if (!bRead) {
        FuzzCheck(WPADHostGetPad(0) && !WPADHostGetPad(0)->m_bConnected, "a refused script connected a remote");
        return 0;
    }

    FreshConsoleTables();
    std::optional<eConfigWii> config;
    config.emplace(nullptr);
    // The text's length chooses the limit and the menu, so that both paths of
    // the connection limit run.
    config->m_nMaxRemotes = 1 + static_cast<int>(nSize % 4);
    eHomeButton::s_bHomeMenuShown = (nSize / 4) % 2 != 0;
    eInput::s_curTime = 0;
    FuzzCheck(eInput::Initialize(), "the input service does not start");
    int nWidth = 0, nHeight = 0;
    eVideo::GetVirtualWidthHeight(nWidth, nHeight);
    float const fHalfWidth = static_cast<float>(nWidth / 2), fHalfHeight = static_cast<float>(nHeight / 2);

    uint32_t const nLast = records.empty() ? 0 : records.back().m_nFrame;
    uint32_t const nFrames = std::min(nLast, kMaxFrames) + kTailFrames;
    for (uint32_t f = 0; f < nFrames; ++f) {
        // Now and then an update that does not read, as a pausing dialog makes.
        bool const bReadFrame = f % 7 != 6;
        eInput::Update(bReadFrame ? 20 : 0, bReadFrame, true);
        for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
            CheckState(i, fHalfWidth, fHalfHeight);
    }

    eInput::Uninitialize();
    eHomeButton::s_bHomeMenuShown = false;
    config.reset();
    WPADHostReset();
    eInput::s_curTime = 0;
    return 0;
}
