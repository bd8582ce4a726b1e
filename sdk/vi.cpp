#include "sdk/vi.h"

#include "sdk/gx.h"
#include "sdk/gx/DisplayCopy.h"
#include "sdk/os.h"
#include "sdk/vi_window.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct VIHost {
    bool bVirtual = false;
    VIHostRetraceHook pRetraceHook = nullptr;
    uint32_t nDTVStatus = 0;
    GXRenderModeObj const* pMode = nullptr;
    GXRenderModeObj const* pPendingMode = nullptr;
    void* pShown = nullptr;
    void* pNext = nullptr;
    bool bBlack = true;
    bool bPendingBlack = true;
    bool bDimming = false;
    uint32_t nRetraces = 0;
    uint32_t nFrames = 0;
    // Frames to save (none while the folder is empty) and those saved.
    uint32_t nSaveFirst = 0, nSaveLast = 0;
    std::string saveFolder;
    uint32_t nSaved = 0;
    // Frames are shown in the window (sdk/vi_window.cpp).
    bool bWindow = false;
    // The frame after which the power button is pressed (0: none).
    uint32_t nFrameLimit = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // The run's figures (VIHostLoad turns their report on): when the last
    // frame was shown, the longest time between two frames, the frames that
    // missed their retrace, and the retrace the last wait ended at.
    bool bSummary = false;
    bool bStarted = false; // VIInit ran
    std::chrono::steady_clock::time_point lastShown;
    int64_t nLongestNs = 0;
    uint32_t nMissed = 0;
    int64_t nLastRetrace = -1;
    // Once a second at most: the last report of a run behind real time (the
    // misses since) and the last title of the window.
    std::chrono::steady_clock::time_point lastBehindReport, lastTitle;
    uint32_t nMissedReported = 0;
};

VIHost& Host()
{
    static VIHost host;
    return host;
}

// One retrace at 59.94 a second, in nanoseconds.
constexpr int64_t kRetraceNs = 16683350;

// The run's figures in words: frames shown, run time, frames a second, the
// longest frame and the frames that missed their retrace.
std::string RunFigures(VIHost const& host)
{
    using namespace std::chrono;
    double const fSeconds = duration<double>(steady_clock::now() - host.start).count();
    char text[256];
    std::snprintf(text, sizeof text,
                  "%u frames shown in %.2f s, %.1f frames a second, the longest %.1f ms, %u missed their retrace%s",
                  host.nFrames, fSeconds, fSeconds > 0.0 ? host.nFrames / fSeconds : 0.0, host.nLongestNs / 1e6,
                  host.nMissed, host.bVirtual ? " (virtual time: the retrace waits for no frame)" : "");
    return text;
}

void ReportRunSummary()
{
    static std::atomic<bool> s_bReported{false};
    // A program that ended before the video started ran no frames to tell of.
    if (Host().bStarted && !s_bReported.exchange(true))
        OSHostReport("the run: %s", RunFigures(Host()).c_str());
}

// Times the frame just shown; once a second shows the figures in the
// window's title.
void TimeShownFrame(VIHost& host)
{
    auto const now = std::chrono::steady_clock::now();
    if (host.nFrames > 1)
        host.nLongestNs = std::max<int64_t>(host.nLongestNs, (now - host.lastShown).count());
    host.lastShown = now;
    if (host.bWindow && host.bSummary && now - host.lastTitle >= std::chrono::seconds(1)) {
        host.lastTitle = now;
        VIHostSetWindowTitle(RunFigures(host).c_str());
    }
}

// Counts a frame whose wait for the retrace found one or more retraces gone
// by since the last, and says once a second at most that the run is behind.
void NoteRetrace(VIHost& host, int64_t nRetrace)
{
    bool const bMissed = host.nLastRetrace >= 0 && nRetrace > host.nLastRetrace + 1;
    host.nLastRetrace = nRetrace;
    if (!bMissed)
        return;
    ++host.nMissed;
    auto const now = std::chrono::steady_clock::now();
    if (!host.bSummary || now - host.lastBehindReport < std::chrono::seconds(1))
        return;
    if (host.nMissedReported == 0)
        OSHostReport("behind real time at frame %u: %u frames missed their retrace so far (the host draws slower "
                     "than the console's 59.94 frames a second)",
                     host.nFrames, host.nMissed);
    else
        OSHostReport("behind real time at frame %u: %u more frames missed their retrace", host.nFrames,
                     host.nMissed - host.nMissedReported);
    host.lastBehindReport = now;
    host.nMissedReported = host.nMissed;
}

// Writes the frame just presented when it is one of those asked for, and
// shows it in the window when that is on.
void HandShownFrame(VIHost& host)
{
    bool const bSave = !host.saveFolder.empty() && host.nFrames >= host.nSaveFirst && host.nFrames <= host.nSaveLast;
    if (!bSave && !host.bWindow)
        return;
    if (!host.pMode || host.pMode->fbWidth == 0 || host.pMode->xfbHeight == 0) {
        OSHostReport("frame %u not saved or shown: the game set no video mode", host.nFrames);
        return;
    }
    uint32_t const nWidth = host.pMode->fbWidth, nLines = host.pMode->xfbHeight;
    std::vector<uint8_t> black;
    void const* pBuffer = host.pShown;
    if (host.bBlack || !pBuffer) {
        // Y 16, U and V 128: black in every pair.
        black.resize(size_t{GXHostGetXfbStride(nWidth)} * nLines);
        for (size_t i = 0; i < black.size(); ++i)
            black[i] = (i & 1) ? 128 : 16;
        pBuffer = black.data();
    }
    if (host.bWindow)
        VIHostShowInWindow(pBuffer, nWidth, nLines);
    if (!bSave)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", host.nFrames);
    std::error_code error;
    std::filesystem::create_directories(host.saveFolder, error);
    std::string const path = (std::filesystem::path(host.saveFolder) / name).string();
    if (VIHostSaveFrame(pBuffer, nWidth, nLines, path.c_str()))
        ++host.nSaved;
    else
        OSHostReport("cannot write frame %s: the run goes on; check the folder of --vi-save-frames", path.c_str());
}

bool ParseFrame(std::string_view text, uint32_t* pFrame)
{
    auto const [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), *pFrame);
    return error == std::errc{} && pEnd == text.data() + text.size() && *pFrame >= 1;
}

} // namespace

void VIInit()
{
    VIHost& host = Host();
    host.start = std::chrono::steady_clock::now();
    host.bStarted = true;
    host.bBlack = host.bPendingBlack = true;
}

void VIConfigure(GXRenderModeObj const* pMode) { Host().pPendingMode = pMode; }

void VIFlush()
{
    VIHost& host = Host();
    if (host.pPendingMode)
        host.pMode = host.pPendingMode;
    host.bBlack = host.bPendingBlack;
    if (host.pNext != host.pShown) {
        host.pShown = host.pNext;
        ++host.nFrames;
        TimeShownFrame(host);
        HandShownFrame(host);
        if (host.nFrames == host.nFrameLimit)
            OSHostPressPowerButton();
    }
}

void VIWaitForRetrace()
{
    VIHost& host = Host();
    if (host.bVirtual) {
        ++host.nRetraces;
        if (host.pRetraceHook)
            host.pRetraceHook();
        return;
    }
    using namespace std::chrono;
    int64_t const nElapsed = duration_cast<nanoseconds>(steady_clock::now() - host.start).count();
    int64_t const nNext = (nElapsed / kRetraceNs + 1) * kRetraceNs;
    std::this_thread::sleep_until(host.start + nanoseconds(nNext));
    NoteRetrace(host, nNext / kRetraceNs);
    ++host.nRetraces;
}

void VISetNextFrameBuffer(void* pBuffer) { Host().pNext = pBuffer; }
void VISetBlack(bool bBlack) { Host().bPendingBlack = bBlack; }
void VIEnableDimming(bool bEnable) { Host().bDimming = bEnable; }
uint32_t VIGetDTVStatus() { return Host().nDTVStatus; }

uint32_t VIGetScanMode()
{
    GXRenderModeObj const* pMode = Host().pMode;
    return pMode && pMode->viTVmode == 2 ? VI_PROGRESSIVE : VI_INTERLACE;
}

uint32_t VIGetNextField() { return (Host().nRetraces & 1) ? VI_FIELD_BELOW : VI_FIELD_ABOVE; }
uint32_t VIGetRetraceCount() { return Host().nRetraces; }

void VIHostSetVirtualRetrace(bool bVirtual) { Host().bVirtual = bVirtual; }
VIHostRetraceHook VIHostSetRetraceHook(VIHostRetraceHook pHook)
{
    VIHostRetraceHook const pPrevious = Host().pRetraceHook;
    Host().pRetraceHook = pHook;
    return pPrevious;
}
void VIHostSetDTVStatus(uint32_t nStatus) { Host().nDTVStatus = nStatus; }
void* VIHostGetShownBuffer() { return Host().pShown; }
bool VIHostIsBlack() { return Host().bBlack; }
bool VIHostIsDimmingEnabled() { return Host().bDimming; }
uint32_t VIHostGetFrameCount() { return Host().nFrames; }
GXRenderModeObj const* VIHostGetMode() { return Host().pMode; }

void VIHostReset()
{
    VIHostCloseWindow();
    bool const bVirtual = Host().bVirtual;
    VIHostRetraceHook const pRetraceHook = Host().pRetraceHook;
    Host() = VIHost{};
    Host().bVirtual = bVirtual;
    Host().pRetraceHook = pRetraceHook;
}

bool VIHostLoad(int argc, char const* const* argv)
{
    constexpr std::string_view kOption = "--vi-save-frames=";
    constexpr std::string_view kFramesOption = "--vi-frames=";
    bool bOk = true;
    // The program's run says how it went when it ends, however it ends (the
    // ends of a run leave by quick_exit).
    if (!Host().bSummary) {
        Host().bSummary = true;
        std::atexit(ReportRunSummary);
        std::at_quick_exit(ReportRunSummary);
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i] ? argv[i] : "");
        if (arg == "--vi-window")
            VIHostSetWindow(true);
        if (arg.starts_with(kFramesOption)) {
            uint32_t nLimit = 0;
            if (ParseFrame(arg.substr(kFramesOption.size()), &nLimit)) {
                VIHostSetFrameLimit(nLimit);
            } else {
                OSHostReport("%.*s: the frame limit is a whole number of frames from 1 to 4294967295",
                             static_cast<int>(arg.size()), arg.data());
                bOk = false;
            }
            continue;
        }
        if (!arg.starts_with(kOption))
            continue;
        std::string const option(arg);
        arg.remove_prefix(kOption.size());
        size_t const nColon = arg.find(':');
        std::string_view const range = arg.substr(0, nColon);
        std::string_view const folder = nColon == std::string_view::npos ? std::string_view{} : arg.substr(nColon + 1);
        size_t const nDash = range.find('-');
        uint32_t nFirst = 0, nLast = UINT32_MAX;
        bool bRange = ParseFrame(range.substr(0, nDash), &nFirst);
        if (nDash == std::string_view::npos)
            nLast = nFirst;
        else if (nDash + 1 < range.size())
            bRange = bRange && ParseFrame(range.substr(nDash + 1), &nLast);
        char const* pWhy = nullptr;
        if (!bRange)
            pWhy = "the frames are FIRST-LAST, FIRST- or N, counted from 1";
        else if (nLast < nFirst)
            pWhy = "the last frame comes before the first";
        else if (folder.empty())
            pWhy = "the folder is missing: add \":FOLDER\" after the frames";
        if (pWhy) {
            OSHostReport("%s: %s (--vi-save-frames=FIRST-LAST:FOLDER)", option.c_str(), pWhy);
            bOk = false;
            continue;
        }
        VIHostSetSaveFrames(nFirst, nLast, std::string(folder).c_str());
    }
    return bOk;
}

void VIHostSetSaveFrames(uint32_t nFirst, uint32_t nLast, char const* pFolder)
{
    VIHost& host = Host();
    host.nSaveFirst = nFirst;
    host.nSaveLast = nLast;
    host.saveFolder = pFolder ? pFolder : "";
}

uint32_t VIHostGetSavedFrameCount() { return Host().nSaved; }

void VIHostSetFrameLimit(uint32_t nFrames) { Host().nFrameLimit = nFrames; }

void VIHostSetWindow(bool bShow)
{
    Host().bWindow = bShow;
    if (!bShow)
        VIHostCloseWindow();
}
