// A package is built on the loader thread while the main thread reads the
// slots: the slot statics are shared between the two threads.
#include "camera/gcStreamedCinematic.h"
#include "tests/fixtures/game/GameWithMaps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using StreamedCinematicThreadsTest = GameWithMaps;

TEST_F(StreamedCinematicThreadsTest, APackageBuiltOnAnotherThreadAppearsInTheSlotThatIsNotCurrent)
{
    std::atomic<bool> bDone = false;
    gcStreamedCinematic* pBuilt = nullptr;
    std::thread loader([&] {
        pBuilt = new (&Game().m_loadingPool) gcStreamedCinematic(nullptr, true);
        bDone = true;
    });
    // The main thread keeps reading the slots meanwhile.
    gcStreamedCinematic* pSeen = nullptr;
    while (!bDone || !pSeen) {
        int const nCurrent = gcStreamedCinematic::s_nStreamedCinematic;
        EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[nCurrent], nullptr);
        pSeen = gcStreamedCinematic::s_pStreamedCinematics[1 - nCurrent];
    }
    loader.join();
    EXPECT_EQ(pSeen, pBuilt);
    EXPECT_TRUE(pBuilt->IsChainable());
    Game().ResetLoadingCinematicPools();
    EXPECT_EQ(gcStreamedCinematic::s_pStreamedCinematics[1], nullptr);
}

} // namespace
