#include "world/eNavMesh.h"

#include "tests/fixtures/LoaderThread.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each test starts with the table as before any activation and leaves it so.
class NavMeshTableTest : public testing::Test {
protected:
    void SetUp() override { Clear(-1); }
    void TearDown() override { Clear(-1); }
    static void Clear(int nCount)
    {
        for (eNavMesh*& pSlot : eNavMesh::s_pActiveNavMeshes)
            pSlot = nullptr;
        eNavMesh::s_nActiveNavMeshes = nCount;
    }
};

} // namespace

// Meshes built and released on the loader leave the table as it was, even
// before its first activation; the main thread's first activation sets it
// up.
TEST_F(NavMeshTableTest, TheLoaderLeavesTheTableAlone)
{
    LoaderThread loader;
    std::optional<eNavMesh> kept;
    loader.RunJob([&] {
        kept.emplace(nullptr);
        eNavMesh released(nullptr);
    });
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, -1);

    kept->Activate(true);
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 1);
    EXPECT_EQ(eNavMesh::s_pActiveNavMeshes[0], &*kept);
    kept->Activate(false);
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 0);
    loader.RunJob([&] { kept.reset(); });
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 0);
}

// The loader builds and releases meshes while the main thread activates and
// deactivates its own every frame: the table is the main thread's alone.
TEST_F(NavMeshTableTest, ActivationBesideTheLoader)
{
    Clear(0);
    eNavMesh a(nullptr), b(nullptr);
    LoaderThread loader;
    loader.StartJob([] {
        for (int i = 0; i < 20000; ++i)
            eNavMesh mesh(nullptr);
    });
    int nFrames = 0;
    while (loader.IsRunning() || nFrames < 100) {
        a.Activate(true);
        b.Activate(true);
        a.Activate(false);
        EXPECT_EQ(eNavMesh::s_pActiveNavMeshes[1], &b);
        b.Activate(false);
        ++nFrames;
    }
    loader.WaitForFinish();
    EXPECT_EQ(eNavMesh::s_nActiveNavMeshes, 0);
}
