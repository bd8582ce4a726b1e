#include "world/eGeom.h"

#include "tests/fixtures/LoaderThread.h"
#include "world/eStaticGeom.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class PlainGeom : public eStaticGeom {
public:
    PlainGeom() : eStaticGeom(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
};

} // namespace

// The loader builds geometry while the main thread builds its own: the main
// thread's serials follow one another in its order of building, whatever the
// loader does meanwhile, and the loader's geometry takes the next serials in
// the order the main thread first asks for them (here the reverse of
// building), so that the draw queue and the collision pairs order both
// alike run after run.
TEST(GeomSerial, TheMainThreadsOrderGivesTheSerials)
{
    constexpr int kCount = 2000;
    std::vector<std::optional<PlainGeom>> loaded(kCount), built(kCount);
    uint32_t const nBefore = PlainGeom().GetSerial();
    LoaderThread loader;
    loader.StartJob([&] {
        for (std::optional<PlainGeom>& geom : loaded)
            geom.emplace();
    });
    for (std::optional<PlainGeom>& geom : built)
        geom.emplace();
    loader.WaitForFinish();

    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(built[i]->GetSerial(), nBefore + 1 + i) << i;
    for (int i = kCount - 1; i >= 0; --i)
        ASSERT_EQ(loaded[i]->GetSerial(), nBefore + 1 + kCount + (kCount - 1 - i)) << i;
    // Asked again, each keeps its serial.
    EXPECT_EQ(loaded[0]->GetSerial(), nBefore + 2 * kCount);
    EXPECT_EQ(built[0]->GetSerial(), nBefore + 1);
}
