#include "core/cRand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// The formula written out independently, checked against the values below
// (computed by hand from the formula, outside this code).
uint32_t Reference(uint32_t nSeed, uint32_t nIndex)
{
    uint64_t x = (nSeed + 59ull * (uint64_t{nIndex} + nSeed)) & 0xFFFFFFFFu;
    x = (x ^ (x << 13)) & 0xFFFFFFFFu;
    uint64_t const nPoly = (x * x * 15731u + 790753u) & 0xFFFFFFFFu;
    uint64_t const nDivisor = ((uint64_t{nIndex} + 1) % (1u << 20)) | 1u;
    return static_cast<uint32_t>((x * nPoly + 1376317711u / nDivisor) & 0xFFFFFFFFu);
}

struct SequenceCase {
    uint32_t nSeed;
    uint32_t nCounter;
    std::vector<uint32_t> expected;
};

TEST(cRand, DrawsTheSpecifiedSequenceForAGivenSeedAndCounter)
{
    SequenceCase const cases[] = {
        // Seed 0, counter 0: x is 0 and the divisor is 1, so the first draw
        // is the constant itself.
        {0, 0, {1376317711u, 3914813262u, 2411507928u, 3690903402u, 3160671714u}},
        {12345, 100, {3987049348u, 1305405319u, 1550729097u}},
        // The divisor counts modulo 2^20: draw 2^20 - 1 divides by 1 again.
        {0, (1u << 20) - 1, {4008931867u, 2411262223u}},
        // The counter wraps.
        {0, 0xFFFFFFFFu, {1095987739u, 1376317711u}},
    };
    for (SequenceCase const& c : cases) {
        SCOPED_TRACE(c.nCounter);
        for (int nPass = 0; nPass < 2; ++nPass) { // re-seeding repeats the draws
            cSetRandomSeed(c.nSeed, c.nCounter);
            for (uint32_t nExpected : c.expected) {
                EXPECT_EQ(cRand(), nExpected);
            }
            unsigned int nSeed = 1;
            unsigned int nCounter = 1;
            cGetRandomSeed(&nSeed, &nCounter);
            EXPECT_EQ(nSeed, c.nSeed);
            EXPECT_EQ(nCounter, static_cast<uint32_t>(c.nCounter + c.expected.size()));
        }
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(Reference(c.nSeed, c.nCounter + static_cast<uint32_t>(i)), c.expected[i]);
        }
    }
}

TEST(cRand, StateTakenMidwayRestoresTheFollowingDraws)
{
    cSetRandomSeed(0xDEADBEEFu, 7);
    cRand();
    cRand();
    unsigned int nSeed = 0;
    unsigned int nCounter = 0;
    cGetRandomSeed(&nSeed, &nCounter);
    EXPECT_EQ(nCounter, 9u);
    uint32_t const a = cRand();
    uint32_t const b = cRand();
    cSetRandomSeed(nSeed, nCounter);
    EXPECT_EQ(cRand(), a);
    EXPECT_EQ(cRand(), b);
}

TEST(cIRand, KeepsItsOwnStateApartFromCRand)
{
    cSetRandomSeed(0, 0);
    uint32_t const nIRandBefore = nIRandCounter;
    cIRand();
    cIRand();
    EXPECT_EQ(cRand(), 1376317711u);
    EXPECT_EQ(nIRandCounter, nIRandBefore + 2);
    // Its draws follow the same formula with its own seed.
    uint32_t const nIndex = nIRandCounter;
    EXPECT_EQ(cIRand(), Reference(nIRandSeed, nIndex));
}

// Draws from several threads at once; returns every value drawn.
std::vector<uint32_t> DrawTogether(int nThreads, int nDrawsEach)
{
    std::vector<std::vector<uint32_t>> results(nThreads);
    std::atomic<bool> bGo{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!bGo) {
                std::this_thread::yield();
            }
            for (int i = 0; i < nDrawsEach; ++i) {
                results[t].push_back(cIRand());
            }
        });
    }
    bGo = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<uint32_t> all;
    for (auto const& r : results) {
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

// Every draw took its own counter value: together the draws are exactly the
// draws numbered nFirst to nFirst + count - 1 of the seed, none twice.
bool AreConsecutiveDraws(std::vector<uint32_t> draws, uint32_t nSeed, uint32_t nFirst)
{
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < draws.size(); ++i) {
        expected.push_back(Reference(nSeed, nFirst + static_cast<uint32_t>(i)));
    }
    std::sort(draws.begin(), draws.end());
    std::sort(expected.begin(), expected.end());
    return draws == expected;
}

TEST(cIRand, TwoThreadsDrawingAtOnceAdvanceTheCounterOncePerDraw)
{
    constexpr int kDrawsEach = 20000;
    cIRand(); // seeded before the race
    uint32_t const nFirst = nIRandCounter;
    std::vector<uint32_t> const draws = DrawTogether(2, kDrawsEach);
    EXPECT_EQ(nIRandCounter, nFirst + 2 * kDrawsEach);
    EXPECT_TRUE(AreConsecutiveDraws(draws, nIRandSeed, nFirst));
}

// In a fresh process, where no draw has been made yet (unless the start-up
// made some): threads racing for the first draw all draw with the one seed
// taken from the calendar clock.
TEST(cIRandDeathTest, ThreadsRacingForTheFirstDrawShareOneSeed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            uint32_t const nBefore = static_cast<uint32_t>(std::time(nullptr));
            uint32_t const nFirst = nIRandCounter;
            std::vector<uint32_t> const draws = DrawTogether(4, 1000);
            uint32_t const nAfter = static_cast<uint32_t>(std::time(nullptr));
            bool const bSeededNow = nFirst != 0 || (nIRandSeed >= nBefore && nIRandSeed <= nAfter);
            bool const bOk =
                nIRandCounter == nFirst + 4000 && bSeededNow && AreConsecutiveDraws(draws, nIRandSeed, nFirst);
            std::exit(bOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// In a fresh process: a seed fixed before the first draw is the one every
// draw uses, from the counter given; the calendar clock is never read.
TEST(cIRandDeathTest, ASeedFixedBeforeTheFirstDrawHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cHostSetIRandSeed(1577836800u, 5);
            std::vector<uint32_t> const draws = DrawTogether(2, 100);
            bool const bOk = nIRandSeed == 1577836800u && AreConsecutiveDraws(draws, 1577836800u, 5);
            std::exit(bOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
