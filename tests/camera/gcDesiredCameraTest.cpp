// The script's camera reference: what each mode resolves to, the entity
// rule's order (override entity, player, following view) and its check of
// who controls the entity, its text and its block.
#include "camera/gcDesiredCamera.h"

#include "camera/gcViewport.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "script/gcEvent.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/camera/CameraProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A running script frame, so that entity references resolve.
class ScriptFrame {
public:
    // Pushes m_item on top of the global script stack and remembers the item below it. The
    // destructor puts that one back, so nested frames must end in the reverse order of their
    // creation.
    ScriptFrame()
    {
        m_item.m_pPrev = gcEvent::gcStack::s_pCurStackItem;
        m_item.m_pParams = &m_params;
        m_item.m_pStackData = &m_data;
        gcEvent::gcStack::s_pCurStackItem = &m_item;
    }
    ~ScriptFrame() { gcEvent::gcStack::s_pCurStackItem = m_item.m_pPrev; }
    // The global stack holds the address of m_item, and m_item points at its sibling members, so a
    // copied frame would refer to the wrong object.
    ScriptFrame(ScriptFrame const&) = delete;
    ScriptFrame& operator=(ScriptFrame const&) = delete;

private:
    gcEventParams m_params;
    gcEventStackData m_data;
    gcEvent::gcStack m_item;
};

// Each test asks one reference, m_pReference, for its camera. SetUp points it at m_entity by
// handle and leaves its mode as New made it, so the tests that set no mode exercise the entity
// rule.
class DesiredCameraTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gcViewport::Initialize());
        m_pReference = Own(static_cast<gcDesiredCamera*>(gcDesiredCamera::New(&m_pool, nullptr)));
        m_pReference->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityHandle;
        m_pReference->m_entity.m_entity.m_handle = m_entity.Handle();
    }
    // Players, network flags and viewports are static and outlive the test. They are reset here
    // while m_entity still exists, since members are destroyed only after TearDown.
    void TearDown() override
    {
        gcPlayer::s_players[0].m_entity = cHandleT<gcEntity>();
        gcPlayer::s_players[0].m_nViewport = -1;
        gcNetGame::s_nFlags = 0;
        gcViewport::ResetAll();
    }
    // The viewports are static, so the address stays the same and can be compared with what the
    // reference returns.
    gcCamera* Camera(int i) { return &gcViewport::s_viewports[i].m_camera; }
    std::string Text() const
    {
        char buffer[256] = "";
        m_pReference->GetText(buffer);
        return buffer;
    }

    // Declared before m_pReference, which is allocated from it: members are destroyed in reverse
    // order, so the reference goes before its pool.
    cDynamicMemPool m_pool{"DesiredCamera", 64 * 1024, 0};
    CameraProbeEntity m_entity{1};
    Owned<gcDesiredCamera> m_pReference;
    // As the last member the frame is the first to be destroyed, and it is already on the script
    // stack when SetUp and the test body run.
    ScriptFrame m_frame;
};

TEST_F(DesiredCameraTest, TheViewportModesNameTheirViewsAndOthersNothing)
{
    // Modes 1 and 2 both give view 0, modes 3 to 5 give the view two below their number, and mode
    // 7 gives view 4. A view of -1 stands for no camera.
    struct Case {
        int nMode;
        int nViewport;
    } const kCases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {7, 4}, {8, -1}, {-1, -1}};
    for (Case const& c : kCases) {
        m_pReference->m_nMode = c.nMode;
        EXPECT_EQ(m_pReference->Get(true), c.nViewport < 0 ? nullptr : Camera(c.nViewport)) << c.nMode;
        if (c.nViewport < 0) {
            EXPECT_EQ(Text(), "???.Camera");
        }
    }
}

TEST_F(DesiredCameraTest, TheCurrentCameraIsTheOneWhoseMessageRuns)
{
    m_pReference->m_nMode = gcDesiredCamera::ModeCurrent;
    EXPECT_EQ(m_pReference->Get(true), nullptr);
    std::vector<gcCamera*> seen;
    // The reference is asked from inside the entity's message handler, the one moment at which
    // this mode has an answer. NewState and UpdateMotion together deliver two messages, and both
    // see camera 2; before and afterwards the answer is null.
    m_entity.m_onMessage = [&] { seen.push_back(m_pReference->Get(true)); };
    Camera(2)->NewState(gcCamera::ModeFollow, 0, m_entity.Handle());
    Camera(2)->UpdateMotion(10);
    EXPECT_EQ(seen, (std::vector<gcCamera*>{Camera(2), Camera(2)}));
    EXPECT_EQ(m_pReference->Get(true), nullptr);
}

TEST_F(DesiredCameraTest, AnEntitysCameraIsItsOverrideThenItsPlayersThenTheViewFollowingIt)
{
    // The rules are set up from the weakest to the strongest and the earlier ones stay in force.
    // Each new answer therefore shows precedence: following view 3, then the player's view 0, then
    // view 2 by its override.
    gcViewport::SetConfiguration(gcViewport::ConfigQuadrants);
    EXPECT_EQ(m_pReference->Get(true), nullptr);
    Camera(3)->Follow(0, m_entity.Handle());
    EXPECT_EQ(m_pReference->Get(true), Camera(3));
    gcPlayer::s_players[0].m_entity = m_entity.Handle();
    gcPlayer::s_players[0].m_nViewport = 0;
    m_entity.SetPlayerIndex(0);
    EXPECT_EQ(m_pReference->Get(true), Camera(0));
    Camera(2)->m_overrideEntity = m_entity.Handle();
    EXPECT_EQ(m_pReference->Get(true), Camera(2));
    EXPECT_EQ(gcDesiredCamera::GetFromEntity(nullptr, true), nullptr);
}

TEST_F(DesiredCameraTest, AnEntityControlledByAnotherConsoleHasNoCameraHere)
{
    Camera(0)->Follow(0, m_entity.Handle());
    ASSERT_EQ(m_pReference->Get(true), Camera(0));
    gcNetGame::s_nFlags = gcNetGame::s_nRunning;
    // An id one above the server's makes the entity another console's while the game counts as
    // running.
    m_entity.SetNetClientId(gcNetGame::s_nServerClientId + 1, nwConnectionHandle());
    EXPECT_EQ(m_pReference->Get(true), nullptr);
    // The same entity passed directly still finds its camera, so the check of who controls it
    // belongs to Get and not to GetFromEntity.
    EXPECT_EQ(gcDesiredCamera::GetFromEntity(&m_entity, true), Camera(0));
}

TEST_F(DesiredCameraTest, TheBlockHoldsTheModeAndTheEntityReferenceAndOnlyVersion1Reads)
{
    TestDisc disc;
    m_pReference->m_nMode = 5;
    {
        // The scope and the explicit Close end the writing before the bytes are fetched from the
        // disc. The marker block behind the reference shows later where a read stopped.
        cFile file;
        ASSERT_TRUE(file.Create("camera.bin"));
        m_pReference->Write(file);
        WriteMarkerBlock(file);
        file.Close(false);
    }
    std::vector<uint8_t> const bytes = disc.GetFile("camera.bin");
    ASSERT_GE(bytes.size(), 28u);
    // Begin marker, size, version 1, then the mode as a big-endian word.
    EXPECT_EQ(BigEndianWordAt(bytes, 8), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 1u);
    EXPECT_EQ(BigEndianWordAt(bytes, 20), 5u);
    for (uint8_t nVersion : {1, 2}) {
        SCOPED_TRACE(int(nVersion));
        std::vector<uint8_t> changed = bytes;
        // Byte 19 is the low byte of the big-endian version word at 16.
        changed[19] = nVersion;
        disc.PutFile("c.bin", changed);
        cFile file;
        ASSERT_TRUE(file.Open("c.bin"));
        Owned<gcDesiredCamera> pRead(static_cast<gcDesiredCamera*>(gcDesiredCamera::New(&m_pool, nullptr)));
        EXPECT_EQ(pRead->Read(file, &m_pool), nVersion == 1);
        // The marker must be found for version 2 too: a refused block is skipped in full. The
        // object then keeps mode 0 and the initiator as its entity, the values it has without a
        // read.
        ExpectMarkerBlock(file);
        file.Close(false);
        EXPECT_EQ(pRead->m_nMode, nVersion == 1 ? 5 : 0);
        EXPECT_EQ(pRead->m_entity.m_entity.m_nPrimary,
                  nVersion == 1 ? gcDesiredEntityHelper::EntityHandle : gcDesiredEntityHelper::EntityInitiator);
    }
}

} // namespace
