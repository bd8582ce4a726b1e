// The input layer's drawing: the controllers' pointers and the mouse's
// cursor as sprites, and the mouse's drag box as lines, through the sprite
// material's set-up.
#include "effects/eSprite.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "render/eCamera.h"
#include "render/eStandardSpriteMtl.h"
#include "tests/platform/VideoFixture.h"

#include "core/cGUID.h"
#include "core/cManager.h"

#include <vector>

namespace {

// Holds one sprite with its material, registered with the manager, and an empty draw record. A
// test points the mouse or a joystick state at them, calls Draw and reads back what reached the
// graphics layer.
class InputDrawTest : public StateCacheTest {
protected:
    void SetUp() override
    {
        StateCacheTest::SetUp();
        ASSERT_TRUE(eDisplayList::Initialize());
        eInputJoystick::Reset();
        eInputMouse::Reset();
        // Cleared so that a test finding m_material here later knows that the drawing applied it.
        eMaterial::s_pLastMaterial = nullptr;
        m_material.SetGUID(cGUID(0x15000001, 1));
        ASSERT_TRUE(cManager::Add(&m_material));
        m_sprite.SetGUID(cGUID(0x15000002, 1));
        ASSERT_TRUE(cManager::Add(&m_sprite));
        m_sprite.m_material = cHandleT<eSpriteMtl>(&m_material);
        // Last in the set-up, so that nothing drawn or recorded before the test counts as its
        // output.
        GXHostClearRecord();
    }
    void TearDown() override
    {
        // The pointer may lead to m_material, which goes away with the fixture.
        eMaterial::s_pLastMaterial = nullptr;
        // A test may leave a drag open with a handle to the fixture's material, so it is ended
        // before the state is reset.
        eInputMouse::EndDrag();
        eInputMouse::Reset();
        eInputJoystick::Reset();
        eDisplayList::Uninitialize();
        StateCacheTest::TearDown();
    }

    struct Point {
        float x, y, z;
        bool operator==(Point const&) const = default;
    };
    // Keeps only the positions, so that a whole draw can be compared with one list. The comparison
    // is exact, which holds for the whole numbers used here.
    static std::vector<Point> Positions(GXHostDraw const& draw)
    {
        std::vector<Point> points;
        for (GXHostVertex const& v : draw.vertices)
            points.push_back({v.pos[0], v.pos[1], v.pos[2]});
        return points;
    }

    eCamera m_camera;
    eStandardSpriteMtl m_material{nullptr};
    eSprite m_sprite{nullptr};
};

TEST_F(InputDrawTest, TheDragBoxIsFourLinesInTheDragColour)
{
    // A drag point's y becomes the drawn z and the drawn y is 0: the start (10, 20) is drawn at
    // (10, 0, 20).
    eInputMouse::BeginDrag(mVec2(10.0f, 20.0f), eColor(0x80FF4020), cHandleT<eMaterial>(&m_material));
    eInputMouse::UpdateDrag(mVec2(4.0f, 30.0f));
    eInputMouse::Draw(m_camera);
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_EQ(draw.primitive, GX_LINES);
    // Start, (start x, end y), end, (end x, start y) and back, in x-z.
    std::vector<Point> const expected = {{10, 0, 20}, {10, 0, 30}, {10, 0, 30}, {4, 0, 30},
                                         {4, 0, 30},  {4, 0, 20},  {4, 0, 20},  {10, 0, 20}};
    EXPECT_EQ(Positions(draw), expected);
    // The vertices are opaque white although the drag colour is not: the colour comes in through
    // the material and is not in the vertices.
    EXPECT_EQ(draw.vertices[0].clr[0], 255);
    EXPECT_EQ(draw.vertices[0].clr[3], 255);
    // The material was applied and its per-draw colour is the drag colour.
    EXPECT_EQ(eMaterial::s_pLastMaterial, &m_material);
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor, eColor(0x80FF4020));

    // No box once the drag is over, nor without a material.
    GXHostClearRecord();
    eInputMouse::EndDrag();
    eInputMouse::Draw(m_camera);
    // A new drag is under way here, so it is only the empty material handle that keeps the box
    // from being drawn.
    eInputMouse::BeginDrag(mVec2(0.0f, 0.0f), eColor(0), cHandleT<eMaterial>());
    eInputMouse::Draw(m_camera);
    EXPECT_TRUE(GXHostGetDraws().empty());
}

TEST_F(InputDrawTest, ThePointerSpriteIsDrawnAtThePointersScreenPosition)
{
    eInputJoystick::eInputState& s = eInputJoystick::s_state[1];
    s.m_pointerSprite = cHandleT<eSprite>(&m_sprite);
    // The pointer's place is read from two analogue button values, x and y, and not from a
    // position of its own.
    s.m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_X].m_fValue = 100.0f;
    s.m_buttons[eInputJoystick::BUTTON_POINTER_SCREEN_Y].m_fValue = -50.0f;
    eInputJoystick::Draw(m_camera);
    EXPECT_TRUE(GXHostGetDraws().empty()) << "the pointer is off";

    s.m_bPointerEnabled = true;
    mMatrix4& view = eVideoPlatform::s_rstate.viewMatrix;
    // With an identity view the matrix loaded for the draw is the sprite's own frame, so its last
    // column can be checked as the position.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            view.m[r][c] = r == c ? 1.0f : 0.0f;
    eInputJoystick::Draw(m_camera);
    ASSERT_EQ(GXHostGetDraws().size(), 1u);
    GXHostDraw const& draw = GXHostGetDraws()[0];
    EXPECT_EQ(draw.primitive, GX_QUADS);
    // The 32 x 32 quad in the frame's x-z plane, lower-left first.
    std::vector<Point> const expected = {{-16, 0, -16}, {16, 0, -16}, {16, 0, 16}, {-16, 0, 16}};
    EXPECT_EQ(Positions(draw), expected);
    EXPECT_EQ(draw.vertices[0].tex[0], 0.0f);
    // The lower edge has t = 1 and the upper edge t = 0, so the picture's first row is at the top
    // of the quad.
    EXPECT_EQ(draw.vertices[0].tex[1], 1.0f);
    EXPECT_EQ(draw.vertices[2].tex[1], 0.0f);
    // The frame carries the pointer's position (the view is the identity).
    EXPECT_EQ(eMaterial::s_pLastMaterial, &m_material);
    float const(&m)[3][4] = GXHostGetState().posMtx[0];
    // The screen point (100, -50) ends up as (100, 0, -50): screen y goes to z, as with the drag
    // box.
    EXPECT_EQ(m[0][3], 100.0f);
    EXPECT_EQ(m[1][3], 0.0f);
    EXPECT_EQ(m[2][3], -50.0f);

    GXHostClearRecord();
    s.m_bPresent = false;
    eInputJoystick::Draw(m_camera);
    EXPECT_TRUE(GXHostGetDraws().empty()) << "not present";
    // Present again, so that the missing sprite is the only reason left for drawing nothing.
    s.m_bPresent = true;
    s.m_pointerSprite = cHandleT<eSprite>();
    eInputJoystick::Draw(m_camera);
    EXPECT_TRUE(GXHostGetDraws().empty()) << "no sprite";
}

TEST_F(InputDrawTest, TheCursorIsDrawnUnlessHidden)
{
    eInputMouse::s_state.m_cursorSprite = cHandleT<eSprite>(&m_sprite);
    // The cursor is shown only at a hide count of 0, and Draw has to respect that too.
    eInputMouse::s_state.m_nHideCount = 1;
    eInputMouse::Draw(m_camera);
    EXPECT_TRUE(GXHostGetDraws().empty());
    eInputMouse::s_state.m_nHideCount = 0;
    eInputMouse::DrawCursor(m_camera);
    EXPECT_EQ(GXHostGetDraws().size(), 1u);
    // A sprite of no size, or drawn at opacity 0, draws nothing.
    GXHostClearRecord();
    // One side of 0 is enough to make the sprite empty, even with the other at 32.
    m_sprite.m_size = mVec2(0.0f, 32.0f);
    eInputMouse::DrawCursor(m_camera);
    // The size is put back, so that only the opacity of 0 can suppress the next draw.
    m_sprite.m_size = mVec2(32.0f, 32.0f);
    m_sprite.Draw(m_camera, mOCS::Identity(), nullptr, nullptr, 0.0f);
    // One check serves both attempts, as the record was cleared before the first.
    EXPECT_TRUE(GXHostGetDraws().empty());
    // The mouse state is static and the sprite belongs to the fixture, so the handle is dropped
    // before the sprite goes.
    eInputMouse::s_state.m_cursorSprite = cHandleT<eSprite>();
}

TEST(StandardSpriteMtl, TheDrawColourIsTheProductOfBothColours)
{
    struct Case {
        uint32_t m_nMaterial;
        uint32_t m_nColour;
        float m_fOpacity;
        uint32_t m_nExpected;
    };
    // The top byte is alpha, and opacity scales that alone: 0x80 at 0.5 gives 0x40 with the colour
    // bytes unchanged. An opacity below 0 ends at alpha 0 and does not wrap round.
    Case const cases[] = {
        {0x80FFFFFF, 0xFFFFFFFF, 1.0f, 0x80FFFFFF},  {0x80FFFFFF, 0xFFFFFFFF, 0.5f, 0x40FFFFFF},
        {0xFF808080, 0xFFFF0101, 1.0f, 0xFF800000}, // 255 x 128 gives 128, 1 x 128 gives 0
        {0xFFFFFFFF, 0xFFFFFFFF, 3.0f, 0xFFFFFFFF}, // an opacity above 1 saturates
        {0xFFFFFFFF, 0xFFFFFFFF, -1.0f, 0x00FFFFFF},
    };
    eStandardSpriteMtl material(nullptr);
    EXPECT_EQ(material.m_nSpriteFlags, 0x18u);
    for (Case const& c : cases) {
        material.m_colour = eColor(c.m_nMaterial);
        EXPECT_EQ(material.GetDrawColour(eColor(c.m_nColour), c.m_fOpacity).GetValue(), c.m_nExpected)
            << std::hex << c.m_nMaterial << " " << c.m_nColour;
    }
}

} // namespace
