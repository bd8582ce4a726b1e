#include "sdk/vi.h"

#include "sdk/gx.h"
#include "sdk/gx/DisplayCopy.h"
#include "sdk/os.h"
#include "sdk/vi_window.h"

#include <charconv>
#include <chrono>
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
};

VIHost& Host()
{
    static VIHost host;
    return host;
}

// One retrace at 59.94 a second, in nanoseconds.
constexpr int64_t kRetraceNs = 16683350;

// Writes the frame just presented when it is one of those asked for, and
// shows it in the window when that is on.
void HandShownFrame(VIHost& host)
{
    bool const bSave = !host.saveFolder.empty() && host.nFrames >= host.nSaveFirst && host.nFrames <= host.nSaveLast;
    if (!bSave && !host.bWindow)
        return;
    if (!host.pMode || host.pMode->fbWidth == 0 || host.pMode->xfbHeight == 0) {
        std::fprintf(stderr, "vi: frame %u not saved or shown: no video mode\n", host.nFrames);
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
        std::fprintf(stderr, "vi: cannot write frame %s\n", path.c_str());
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
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i] ? argv[i] : "");
        if (arg == "--vi-window")
            VIHostSetWindow(true);
        if (arg.starts_with(kFramesOption)) {
            uint32_t nLimit = 0;
            if (ParseFrame(arg.substr(kFramesOption.size()), &nLimit))
                VIHostSetFrameLimit(nLimit);
            else
                bOk = false;
            continue;
        }
        if (!arg.starts_with(kOption))
            continue;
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
        if (!bRange || nLast < nFirst || folder.empty()) {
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
