#include "sdk/os.h"

#include "sdk/ax.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::atomic<int> g_nResets{0};
std::atomic<int> g_nPowers{0};

void CountReset() { ++g_nResets; }

void CountPower() { ++g_nPowers; }

// Thrown by the exit handler below, so that a test sees the end of a run
// without the process ending.
// The death tests re-run the binary for their child: other tests of this
// binary leave host threads behind, which a plain fork would not carry.
class OSLifeCycle : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

struct RunEnded {
    int nExitCode;
};

void ThrowRunEnded(int nExitCode) { throw RunEnded{nExitCode}; }

} // namespace

TEST_F(OSLifeCycle, ButtonPressesReachTheInstalledCallbacks)
{
    // Signal handlers stay installed once a callback is: keep them out of
    // this process.
    EXPECT_EXIT(
        {
            g_nResets = 0;
            g_nPowers = 0;
            OSHostPressResetButton(); // no callback yet: nothing happens
            bool const bNoPrevious =
                OSSetResetCallback(CountReset) == nullptr && OSSetPowerCallback(CountPower) == nullptr;
            OSHostPressResetButton();
            OSHostPressPowerButton();
            OSHostPressPowerButton();
            bool const bPrevious = OSSetResetCallback(nullptr) == CountReset;
            OSHostPressResetButton();
            std::_Exit(bNoPrevious && bPrevious && g_nResets == 1 && g_nPowers == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(OSLifeCycle, HostSignalsPressTheButtons)
{
    EXPECT_EXIT(
        {
            g_nResets = 0;
            g_nPowers = 0;
            OSSetResetCallback(CountReset);
            OSSetPowerCallback(CountPower);
            raise(SIGUSR1);
            raise(SIGINT);
            raise(SIGTERM);
            std::_Exit(g_nResets == 1 && g_nPowers == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(OSLifeCycle, EachEndOfARunHasItsOwnExitCode)
{
    EXPECT_EXIT(OSRestart(1), ::testing::ExitedWithCode(OS_EXIT_RESTART), "");
    EXPECT_EXIT(OSShutdownSystem(), ::testing::ExitedWithCode(OS_EXIT_SHUTDOWN), "");
    EXPECT_EXIT(OSReturnToMenu(), ::testing::ExitedWithCode(OS_EXIT_RETURN_TO_MENU), "");
    EXPECT_EXIT(OSReturnToDataManager(), ::testing::ExitedWithCode(OS_EXIT_RETURN_TO_DATA_MANAGER), "");
    int const codes[] = {OS_EXIT_SHUTDOWN, OS_EXIT_RESTART, OS_EXIT_RETURN_TO_MENU, OS_EXIT_RETURN_TO_DATA_MANAGER};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(codes[i], codes[j]);
}

// An end of the run stops the process at once: no static object is
// destroyed (a frame may be in progress, threads running), yet the C
// streams are flushed and the WAV file is finished. The child re-runs this
// test from its start, so the folder is one both can name.
TEST_F(OSLifeCycle, AnEndDestroysNoStaticsAndFinishesTheFiles)
{
    std::filesystem::path const folder = std::filesystem::path(testing::TempDir()) / "os-lifecycle-end";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string const wav = (folder / "end.wav").string();
    std::string const text = (folder / "text.txt").string();
    std::string const marker = (folder / "destroyed").string();
    EXPECT_EXIT(
        {
            static struct Marker {
                std::string path;
                ~Marker() { std::fclose(std::fopen(path.c_str(), "w")); }
            } const destroyed{marker};
            FILE* pText = std::fopen(text.c_str(), "w");
            std::fputs("kept", pText); // buffered, never closed
            AXHostSetMixerThread(false);
            AXHostOpenWav(wav.c_str());
            AXInit();
            AXHostMixFrames(3);
            OSShutdownSystem();
        },
        ::testing::ExitedWithCode(OS_EXIT_SHUTDOWN), "");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a static object was destroyed";
    std::ifstream textIn(text);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(textIn), {}), "kept");
    std::ifstream wavIn(wav, std::ios::binary);
    std::string const bytes(std::istreambuf_iterator<char>(wavIn), {});
    ASSERT_EQ(bytes.size(), 44u + 3 * AX_FRAME_SAMPLES * 4);
    uint32_t nData = 0;
    std::memcpy(&nData, bytes.data() + 40, 4); // little-endian, as the host
    EXPECT_EQ(nData, 3 * AX_FRAME_SAMPLES * 4);
    std::filesystem::remove_all(folder);
}

TEST_F(OSLifeCycle, ExitHandlerObservesTheEndWithoutEndingTheProcess)
{
    OSHostExitHandler const pPrevious = OSHostSetExitHandler(ThrowRunEnded);
    struct Case {
        void (*pEnd)();
        int nExitCode;
    };
    Case const cases[] = {
        {[] { OSRestart(7); }, OS_EXIT_RESTART},
        {[] { OSShutdownSystem(); }, OS_EXIT_SHUTDOWN},
        {[] { OSReturnToMenu(); }, OS_EXIT_RETURN_TO_MENU},
        {[] { OSReturnToDataManager(); }, OS_EXIT_RETURN_TO_DATA_MANAGER},
    };
    for (Case const& c : cases) {
        try {
            c.pEnd();
            ADD_FAILURE() << "returned";
        } catch (RunEnded const& ended) {
            EXPECT_EQ(ended.nExitCode, c.nExitCode);
        }
    }
    EXPECT_EQ(OSHostGetLastResetCode(), 7u);
    OSHostSetExitHandler(pPrevious);
}

TEST_F(OSLifeCycle, SaveRegionIsTheKitsOwnMemory)
{
    // It keeps what is stored in it for as long as the process runs.
    auto* pMemory = static_cast<unsigned char*>(OSHostGetSaveRegionMemory());
    ASSERT_NE(pMemory, nullptr);
    unsigned char saved[OS_SAVE_REGION_SIZE];
    std::memcpy(saved, pMemory, sizeof saved);
    std::memset(pMemory, 0xA5, OS_SAVE_REGION_SIZE); // the whole size is ours to use

    void* pStart = nullptr;
    void* pEnd = nullptr;
    OSSetSaveRegion(pMemory, pMemory + OS_SAVE_REGION_SIZE);
    OSGetSaveRegion(&pStart, &pEnd);
    EXPECT_EQ(pStart, pMemory);
    EXPECT_EQ(pEnd, pMemory + OS_SAVE_REGION_SIZE);
    EXPECT_EQ(OSHostGetSaveRegionMemory(), pMemory);
    EXPECT_EQ(pMemory[OS_SAVE_REGION_SIZE - 1], 0xA5);
    std::memcpy(pMemory, saved, sizeof saved);
}
