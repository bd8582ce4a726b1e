// Seeds of the input-script target: the scripts every input-script target
// starts from (fuzz/support/FuzzInputScripts.h), the sample game's, and a
// session recorded from the window's input (WPADHostRecordScript) when the
// build has SDL2: keys and a game controller's buttons and stick, pushed into
// SDL's offscreen window.
#include "fuzz/support/FuzzInputScripts.h"
#include "sdk/gx.h"
#include "sdk/vi.h"
#include "sdk/wpad.h"
#include "tests/fixtures/WindowEvents.h"
#include "sample/SampleGame.h"

#include <cstdlib>
#include <filesystem>

namespace {

#if defined(ENGINE_HAVE_SDL2)
// The recording's bytes; empty when no window opens.
FuzzBytes RecordWindowSession()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GXRenderModeObj mode{};
    mode.fbWidth = 16;
    mode.efbHeight = mode.xfbHeight = mode.viHeight = 8;
    // A black screen: the buffers are only flipped, never read.
    static uint8_t s_buffers[2];
    int nFrame = 0;
    auto const present = [&] {
        VISetNextFrameBuffer(&s_buffers[++nFrame % 2]);
        VIFlush();
        WPADHostBeginFrame();
    };
    VIHostReset();
    VIInit();
    VIConfigure(&mode);
    VIHostSetWindow(true);
    WPADHostReset();
    std::string const path = (std::filesystem::path(FuzzDisc::Folder()) / "recorded.txt").string();
    FuzzBytes bytes;
    if (WPADHostRecordScript(path.c_str())) {
        present();
        if (VIHostIsWindowOpen()) {
            present();
            PushWindowKey(SDLK_x, true);
            present();
            PushWindowKey(SDLK_UP, true);
            PushWindowKey(SDLK_x, false);
            present();
            SDL_Joystick* const pController = AttachWindowController();
            present();
            if (pController) {
                SDL_JoystickSetVirtualAxis(pController, SDL_CONTROLLER_AXIS_LEFTX, 16384);
                SDL_JoystickSetVirtualAxis(pController, SDL_CONTROLLER_AXIS_LEFTY, -12345);
                SDL_JoystickSetVirtualButton(pController, SDL_CONTROLLER_BUTTON_B, 1);
                present();
                DetachWindowController(pController);
            }
            PushWindowKey(SDLK_UP, false);
            present();
            present();
        }
        WPADHostStopRecording();
        bytes = FuzzDisc::Get("recorded.txt");
        FuzzDisc::Remove("recorded.txt");
    }
    VIHostReset();
    WPADHostReset();
    unsetenv("SDL_VIDEODRIVER");
    return bytes;
}
#endif

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzAddInputScriptSeeds(seeds, {});
    // The sample game's run.
    seeds.Add("sample",
              FuzzBytes(sample_game::kInputScript, sample_game::kInputScript + sizeof sample_game::kInputScript - 1));
#if defined(ENGINE_HAVE_SDL2)
    if (FuzzBytes const recorded = RecordWindowSession(); !recorded.empty())
        seeds.Add("recorded", recorded);
#endif
}
