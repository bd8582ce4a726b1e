// The game's surface: its five events, which of them each block version
// carries, the surface block nested in it, and copies.
#include "game/gcSurface.h"

#include "core/cMemPool.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/script/AppendStatement.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

// The blocks hold floats as 32-bit words, so a value goes in by its bit pattern: 2.0f becomes
// 0x40000000, where a plain conversion to an integer would store 2.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The surface block of an unnamed surface, version 14: mask 3, flags 1, a
// colour, no property table, index 7, parameters 2, 6, 90 and 4.
void SpellSurface(SpelledFile& f, uint32_t nVersion = 14)
{
    // Only the version number follows nVersion; the fields keep the version 14 layout. Another
    // number therefore gives a block that differs from a readable one in nothing but its version.
    f.Block(nVersion, [](SpelledFile& s) {
        s.UnnamedObject().U32(3).U32(1).U32(0xFF112233).NoHandle().U32(7);
        s.U32(Bits(2.0f)).U32(Bits(6.0f)).U32(Bits(90.0f)).U32(Bits(4.0f));
    });
}

// A game-surface block of nVersion around that surface block, with nEvents
// empty events, the i-th with the GUID {0xE0, i + 1}.
std::vector<uint8_t> SpelledGameSurface(uint32_t nVersion, int nEvents, uint32_t nSurfaceVersion = 14)
{
    return SpelledFile()
        .Block(nVersion,
               [&](SpelledFile& b) {
                   SpellSurface(b, nSurfaceVersion);
                   // nEvents is not derived from nVersion, so the caller has to pair them. The
                   // second GUID word shows which stored event landed where: the first is {0xE0,
                   // 1}, the fifth {0xE0, 5}.
                   for (int i = 0; i < nEvents; ++i)
                       b.EmptyEvent(0xE0, static_cast<uint32_t>(i + 1));
               })
        .Done();
}

class SurfaceTest : public testing::Test {
protected:
    // The surface is allocated from m_pool and belongs to the caller, which deletes it before the
    // test ends.
    gcSurface* NewSurface()
    {
        auto* pSurface = static_cast<gcSurface*>(gcSurface::New(&m_pool, nullptr));
        EXPECT_NE(pSurface, nullptr);
        return pSurface;
    }
    static gcEvent& Event(gcSurface& surface, int i)
    {
        // The order is that of the events in the block. The tests rely on it: a version that
        // carries n events fills indices 0 to n - 1, and the name table below is compared index by
        // index.
        gcEvent* const events[gcSurface::s_nNumEvents] = {&surface.m_onTouched, &surface.m_onTouchedCastRay,
                                                          &surface.m_onTouchedAttack, &surface.m_onTouchedProjectile,
                                                          &surface.m_onTouchedRigidBody};
        return *events[i];
    }
    void Probe(gcSurface& surface, int i)
    {
        // Each call appends one more statement from m_pool, so two calls on the same event give a
        // list of two. The surface's event holds them until it is read over, assigned or deleted.
        AppendStatement(Event(surface, i).GetActions(), new (&m_pool) gcTestEventProbe(&surface));
    }
    bool Read(std::vector<uint8_t> const& bytes, gcSurface& surface, unsigned int* pEnd)
    {
        return ReadRecordFile(m_disc, bytes, surface, pEnd, &m_pool);
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"Surfaces", 64 * 1024, 0};
};

} // namespace

TEST_F(SurfaceTest, RegistersUnderTheSurfaceWithFiveNamedEmptyEvents)
{
    EXPECT_EQ(gcSurface::Type()->GetTypeId(), 126u);
    EXPECT_EQ(gcSurface::Type()->GetParentType(), eSurface::Type());
    EXPECT_STREQ(gcSurface::Type()->GetDataDir(), "Surfaces");
    EXPECT_EQ(gcSurface::Type()->GetFlags(), 5u);
    gcSurface* pSurface = NewSurface();
    char const* const names[] = {"OnTouched", "OnTouchedCastRay", "OnTouchedAttack", "OnTouchedProjectile",
                                 "OnTouchedRigidBody"};
    for (int i = 0; i < gcSurface::s_nNumEvents; ++i) {
        EXPECT_STREQ(Event(*pSurface, i).GetEventName(), names[i]);
        EXPECT_EQ(Event(*pSurface, i).GetOwner(), pSurface);
        EXPECT_EQ(Event(*pSurface, i).GetActions().GetFirst(), nullptr);
    }
    EXPECT_EQ(pSurface->m_collisionMask, 1u);
    delete pSurface;
}

// Every event holds a statement before the read: those the version carries
// are replaced by the stored (empty) ones, the others keep theirs.
TEST_F(SurfaceTest, EachVersionReadsItsOwnEventsAndTheOthersKeepTheirActions)
{
    struct Case {
        uint32_t nVersion;
        int nEvents;
    };
    // Later versions only add events at the end, but not one at a time: version 4 brings two,
    // OnTouchedAttack and OnTouchedProjectile.
    for (Case const c : {Case{2, 1}, Case{3, 2}, Case{4, 4}, Case{5, 5}}) {
        gcSurface* pSurface = NewSurface();
        for (int i = 0; i < gcSurface::s_nNumEvents; ++i)
            Probe(*pSurface, i);
        std::vector<uint8_t> const bytes = SpelledGameSurface(c.nVersion, c.nEvents);
        unsigned int nEnd = 0;
        EXPECT_TRUE(Read(bytes, *pSurface, &nEnd)) << c.nVersion;
        EXPECT_EQ(nEnd, bytes.size() - 4) << c.nVersion;
        // The index and the heading come from the nested surface block, so they show that it was
        // read ahead of the events.
        EXPECT_EQ(pSurface->m_nPropertyIndex, 7u) << c.nVersion;
        EXPECT_EQ(pSurface->m_fConveyorHeading, 90.0f) << c.nVersion;
        for (int i = 0; i < gcSurface::s_nNumEvents; ++i) {
            gcEvent const& event = Event(*pSurface, i);
            // With version 3, nEvents is 2: events 0 and 1 take the GUIDs {0xE0, 1} and {0xE0, 2}
            // and lose their probe, while 2 to 4 keep the default GUID and theirs.
            bool const bStored = i < c.nEvents;
            EXPECT_EQ(event.GetGUID(), bStored ? cGUID(0xE0, static_cast<uint32_t>(i + 1)) : cGUID())
                << c.nVersion << " event " << i;
            EXPECT_EQ(event.GetActions().GetFirst() == nullptr, bStored) << c.nVersion << " event " << i;
        }
        delete pSurface;
    }
}

TEST_F(SurfaceTest, WritesTheSurfaceBlockThenTheFiveEvents)
{
    // The comparison is byte for byte, so the input has to be in the version the writer produces,
    // which is 5.
    std::vector<uint8_t> const bytes = SpelledGameSurface(5, 5);
    gcSurface* pSurface = NewSurface();
    unsigned int nEnd = 0;
    ASSERT_TRUE(Read(bytes, *pSurface, &nEnd));
    EXPECT_EQ(WriteRecordFile(m_disc, *pSurface), bytes);
    delete pSurface;
}

TEST_F(SurfaceTest, OtherVersionsAndARefusedSurfaceBlockFailAtTheBlocksEnd)
{
    // Versions 1 and 6 around a sound surface block, and version 5 around a
    // surface block of version 5, which the surface does not read.
    for (auto const& bytes : {SpelledGameSurface(1, 1), SpelledGameSurface(6, 5), SpelledGameSurface(5, 5, 5)}) {
        gcSurface* pSurface = NewSurface();
        // The probe shows whether a refused read touched the first event: the block stores an
        // empty one, which would have replaced it.
        Probe(*pSurface, 0);
        unsigned int nEnd = 0;
        EXPECT_FALSE(Read(bytes, *pSurface, &nEnd));
        // A failed read still ends behind the whole outer block, even when the nested one is
        // refused.
        EXPECT_EQ(nEnd, bytes.size() - 4);
        EXPECT_NE(pSurface->m_onTouched.GetActions().GetFirst(), nullptr);
        delete pSurface;
    }
}

TEST_F(SurfaceTest, ACopyTakesTheSurfaceAndOwnCopiesOfTheActions)
{
    // Taken before the first surface exists, so the last check covers both surfaces and every
    // statement, copied or replaced.
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    gcSurface* pSource = NewSurface();
    // 6 differs from the mask of 1 a new surface starts with, so the copy can only have it from
    // the source.
    pSource->m_collisionMask = 6;
    pSource->m_fSlideGravity = 0.5f;
    // Two statements, so that a copy taking just the head of the list would be noticed.
    Probe(*pSource, 2);
    Probe(*pSource, 2);
    gcSurface* pCopy = NewSurface();
    // The source's first event is empty; the copy has to drop this statement rather than keep or
    // extend its own list.
    Probe(*pCopy, 0);
    pCopy->AssignCopy(pSource);
    EXPECT_EQ(pCopy->m_collisionMask, 6u);
    EXPECT_EQ(pCopy->m_fSlideGravity, 0.5f);
    EXPECT_EQ(pCopy->m_onTouched.GetActions().GetFirst(), nullptr);
    gcExpression const* pCopied = pCopy->m_onTouchedAttack.GetActions().GetFirst();
    ASSERT_NE(pCopied, nullptr);
    EXPECT_NE(pCopied, pSource->m_onTouchedAttack.GetActions().GetFirst());
    ASSERT_NE(pCopied->GetNext(), nullptr);
    EXPECT_EQ(pCopied->GetNext()->GetNext(), nullptr);
    // The source goes first, so that the copy's list has to outlive it.
    delete pSource;
    EXPECT_NE(pCopy->m_onTouchedAttack.GetActions().GetFirst(), nullptr);
    delete pCopy;
    // The surfaces released their statements with them.
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
}
