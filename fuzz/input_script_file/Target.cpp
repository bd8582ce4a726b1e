// The scripted input file through its file loader and the reads it drives:
// WPADHostLoadScriptFile on the text stored as a host file, then KPADRead
// over the frames it scripts into arrays of every length up to 16, as the
// game reads its remotes.
//
// Input: a byte that picks the arrays' lengths (channel c's array in frame
// f holds 1 + ((the byte >> 2c) + f) % 16 samples), then the script text. Checks: the loader agrees with the reader
// on the same text (WPADScriptRead), and a load it refuses leaves the script
// loaded before it in place; a read returns no more samples than its array
// holds (the array is exactly that long, so the address sanitizer sees a
// write past it), and every sample it returns holds values of the ranges
// the kit documents.
#include "fuzz/support/FuzzSupport.h"

#include "sdk/kpad.h"
#include "sdk/wpad.h"
#include "sdk/wpad_script.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kTailFrames = 3;
constexpr uint32_t kMaxFrames = 64;
// A script the earlier load leaves, which a refused load must keep.
constexpr char kEarlier[] = "0 2 connect core\n";

std::filesystem::path const& ScriptPath()
{
    static std::filesystem::path const s_path = std::filesystem::path(FuzzDisc::Folder()) / "input.txt";
    return s_path;
}

bool InRange(float f, float fLimit) { return std::isfinite(f) && std::fabs(f) <= fLimit; }

void CheckSample(KPADStatus const& s)
{
    FuzzCheck(InRange(s.m_acc.x, 8.0f) && InRange(s.m_acc.y, 8.0f) && InRange(s.m_acc.z, 8.0f),
              "an acceleration out of range");
    FuzzCheck(std::isfinite(s.m_fAccValue) && std::isfinite(s.m_fAccSpeed), "an acceleration magnitude not finite");
    FuzzCheck(InRange(s.m_pos.x, 1.0f) && InRange(s.m_pos.y, 1.0f), "a pointer position out of range");
    FuzzCheck(std::isfinite(s.m_fDist) && s.m_fDist >= 0.0f && s.m_fDist <= 10.0f, "a distance out of range");
    FuzzCheck(std::isfinite(s.m_fDistSpeed), "a distance change not finite");
    FuzzCheck(s.m_nPointerValid == 0 || s.m_nPointerValid == 1, "a pointer flag");
    FuzzCheck(s.m_nError >= WPAD_ERR_INVALID && s.m_nError <= 0, "an error code");
    FuzzCheck(InRange(s.m_stick.x, 1.0f) && InRange(s.m_stick.y, 1.0f), "a stick out of range");
    FuzzCheck(InRange(s.m_nunchukAcc.x, 8.0f) && InRange(s.m_nunchukAcc.y, 8.0f) && InRange(s.m_nunchukAcc.z, 8.0f),
              "a nunchuk acceleration out of range");
    FuzzCheck(InRange(s.m_classicStick.x, 1.0f) && InRange(s.m_classicStick.y, 1.0f), "a classic stick out of range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    uint8_t const nLengths = pData[0];
    char const* pText = reinterpret_cast<char const*>(pData + 1);
    size_t const nText = nSize - 1;
    std::vector<WPADScriptRecord> records;
    bool const bRead = WPADScriptRead(pText, nText, &records, nullptr);
    {
        std::ofstream out(ScriptPath(), std::ios::binary | std::ios::trunc);
        out.write(pText, static_cast<std::streamsize>(nText));
        FuzzCheck(out.good(), "the script file cannot be stored");
    }

    WPADHostReset();
    KPADReset();
    FuzzCheck(WPADHostLoadScriptText(kEarlier, sizeof kEarlier - 1), "the earlier script is refused");
    uint32_t nLine = 0;
    bool const bLoaded = WPADHostLoadScriptFile(ScriptPath().c_str(), &nLine);
    FuzzCheck(bLoaded == bRead, "the file loader and the reader disagree");
    FuzzCheck(bLoaded == (nLine == 0), "the failing line and the result disagree");
    if (!bLoaded) {
        WPADHostBeginFrame();
        uint32_t nType = 0;
        FuzzCheck(WPADProbe(2, &nType) == WPAD_ERR_NONE, "a refused load dropped the script before it");
    }

    uint32_t const nLast = records.empty() ? 0 : records.back().m_nFrame;
    uint32_t const nFrames = std::min(nLast, kMaxFrames) + kTailFrames;
    for (uint32_t f = 0; f < nFrames; ++f) {
        WPADHostBeginFrame();
        for (int32_t nChannel = 0; nChannel < 4; ++nChannel) {
            uint32_t const nCount = 1 + ((nLengths >> (2 * nChannel)) + f) % KPAD_MAX_READ_BUFS;
            std::vector<KPADStatus> samples(nCount);
            int32_t const nRead = KPADRead(nChannel, samples.data(), nCount);
            FuzzCheck(nRead >= 0 && static_cast<uint32_t>(nRead) <= nCount, "a read returned more than its array");
            for (int32_t i = 0; i < nRead; ++i)
                CheckSample(samples[static_cast<size_t>(i)]);
        }
    }
    WPADHostReset();
    KPADReset();
    return 0;
}
