// The screen, point and camera values: their stored forms through the
// family checks; the retired two read at their last version only, give 0.0
// and print their "(Old)" names; projections through the main view's
// camera (the width halving with twice the distance, a point behind the
// camera, the temporaries, the intercept point); the point frames'
// angles; the camera state's properties written and read back one by one,
// the read-only ones and the control-flag test.
#include "values/gcValEntityScreenValue.h"

#include "camera/gcCamera.h"
#include "camera/gcViewport.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcSimpleController.h"
#include "math/mOCS.h"
#include "render/eCamera.h"
#include "tests/fixtures/values/EntityValues.h"
#include "tests/fixtures/values/ValueFamily.h"
#include "world/ePoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Helper = gcDesiredEntityHelper;
using Screen = gcValEntityScreenValue;
using CameraVariable = gcValCameraVariable;

} // namespace

// Each row gives a class name, the text a default value prints, a callback that changes the
// fields, and the text expected afterwards. The callbacks set several fields at once, but only
// some of them show in the text.
TEST_F(ValueFamilyTest, ScreenPointAndCameraValues)
{
    CheckFamily({
        {"gcValEntityScreenValue", "<Initiator>.Screen???",
         [](cBase& base, ActionFamilyTest& test) {
             // The cast is unchecked, so the type here must match the class name at the head of
             // the same row. Of the fields set below, only the entity changes the text, from
             // <Initiator> to <Participant2>.
             auto& v = static_cast<Screen&>(base);
             v.m_entity.m_entity.m_nPrimary = Helper::EntityParticipant2;
             v.m_node.Set("Head");
             v.m_camera.m_nMode = gcDesiredCamera::ModeMain;
             v.m_nSelector = 3;
             v.m_nPointMode = 1;
             v.m_leadSpeed.Set(test.Literal(20.0f, v));
             v.m_spare.Set(test.Literal(1.0f, v));
             v.m_heightOffset.Set(test.Literal(0.5f, v));
         },
         "<Participant2>.Screen???", 3},
        {"gcValPointValue", "?\?\?( <none> ).???",
         [](cBase& base, ActionFamilyTest&) {
             auto& v = static_cast<gcValPointValue&>(base);
             v.m_nSource = 1;
             v.m_nSelector = 4;
             v.m_point.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject1;
         },
         "???.???", 0},
        {"gcValCameraIsValid", "<Initiator>.Camera.IsValid( )",
         [](cBase& base, ActionFamilyTest&) {
             static_cast<gcValCameraIsValid&>(base).m_camera.m_nMode = gcDesiredCamera::ModeCurrent;
         },
         "???.Camera.IsValid( )", 0},
        {"gcValCameraVariable", "<Initiator>.Camera.???",
         [](cBase& base, ActionFamilyTest&) {
             // The control flag and selector 13 leave the text alone; only the entity chosen on
             // the camera reference appears in it, as <Iterator>.
             auto& v = static_cast<CameraVariable&>(base);
             v.m_camera.m_entity.m_entity.m_nPrimary = Helper::EntityIterator;
             v.m_bControl = true;
             v.m_nSelector = 13;
         },
         "<Iterator>.Camera.???", 0},
    });
}

// The retired values store nothing: they read their last version only,
// evaluate to 0.0, ignore Set and print their marked names.
TEST_F(ValueFamilyTest, RetiredCameraValues)
{
    struct Case {
        char const* pName;
        unsigned int nId;
        unsigned int nParent;
        unsigned int nVersion;
        char const* pText;
    };
    for (Case const& c : {Case{"gcValCameraValue", 207, 108, 3, "CameraValue(Old)"},
                          Case{"gcValCameraFollowEntity3rdVariable", 202, 109, 2, "FollowEntity3rd(Old)"}}) {
        SCOPED_TRACE(c.pName);
        // The entry is asserted before use because the lines below call through its m_pType
        // pointer.
        gcValueClass const* const pEntry = FindValueClass(c.pName);
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(pEntry->m_pType()->GetTypeId(), c.nId);
        EXPECT_EQ(pEntry->m_pType()->GetParentType()->GetTypeId(), c.nParent);
        Owned<gcValue> const pValue(static_cast<gcValue*>(New(*pEntry)));
        EXPECT_EQ(pValue->Evaluate(), 0.0f);
        EXPECT_EQ(Text(*pValue), c.pText);
        // Set exists only on settable values, so it is tried only when the cast gives a pointer.
        // The evaluation that follows must still be 0.0, not 3.0.
        if (auto* const pSettable = dcast<gcLValue*>(pValue.get()))
            pSettable->Set(3.0f);
        EXPECT_EQ(pValue->Evaluate(), 0.0f);
        // The versions on either side of the last one must be refused: for last version 3 the loop
        // tries 2, 3 and 4, and only 3 may read. A fresh value takes each read, so a refused one
        // leaves nothing behind for the next.
        for (unsigned int nVersion : {c.nVersion - 1, c.nVersion, c.nVersion + 1}) {
            Owned<gcValue> const pRead(static_cast<gcValue*>(New(*pEntry)));
            EXPECT_EQ(ReadBytes(WrittenAt(*pEntry, *pValue, nVersion), *pRead), nVersion == c.nVersion) << nVersion;
        }
        Owned<gcExpression> const pCopy(static_cast<gcExpression*>(New(*pEntry)));
        // The copy is compared through its written bytes, which must equal those of the source.
        pCopy->AssignCopy(pValue.get());
        EXPECT_EQ(Written(*pCopy), Written(*pValue));
    }
}

namespace {

// Puts one entity 10 units in front of the main view's camera and makes it the entity the values
// refer to. Tests move it with Place, build values with Value, and take the expected screen
// positions from Projected, so they check what a value does with the projection and not the
// projection itself.
class ScreenValueTest : public EntityValueTest {
protected:
    void SetUp() override
    {
        EntityValueTest::SetUp();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs on viewports that failed to start.
        ASSERT_TRUE(gcViewport::Initialize());
        // The viewports are static and outlive a test, so they are reset both here and in
        // TearDown; otherwise camera state written by one test would reach the next.
        gcViewport::ResetAll();
        // The main view looks along +y from the origin, 90 degrees across.
        eCamera& camera = Camera().GetCamera();
        camera.SetFOV(90.0f, 0.1f, 1000.0f);
        camera.SetCameraToWorld(mOCS::Identity(), true);
        gcEntityTemplate* const pTemplate = Template(1);
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        m_pEntity = Entity(1, *pTemplate);
        // Radius 0.5 times scale 2.0 gives the bounding radius of 1.0 that the radius and width
        // tests count on.
        m_pEntity->GetModel().m_fRadius = 0.5f;
        m_pEntity->GetModel().m_fScale = 2.0f;
        Place({0.0f, 10.0f, 0.0f});
        On(m_pEntity);
    }
    void TearDown() override
    {
        gcViewport::ResetAll();
        EntityValueTest::TearDown();
    }
    gcCamera& Camera() { return gcViewport::s_viewports[0].m_camera; }
    // Replaces the whole model frame, so any earlier rotation is lost along with the old position.
    void Place(mVec3 const& position)
    {
        mOCS frame = mOCS::Identity();
        frame.position = position;
        m_pEntity->GetModel().m_localToWorld = frame;
    }
    Owned<Screen> Value(int32_t nSelector)
    {
        // The base class name is needed because this Value(int32_t) hides the base's Value
        // template.
        Owned<Screen> pValue = EntityValueTest::Value<Screen>();
        pValue->m_camera.m_nMode = gcDesiredCamera::ModeMain;
        pValue->m_nSelector = nSelector;
        return pValue;
    }
    // Where the camera puts a world point on screen.
    mVec3 Projected(mVec3 const& point)
    {
        mVec3 screen;
        Camera().GetCamera().XformWorldToScreen(point, &screen, -1, -1);
        return screen;
    }

    gcEntity* m_pEntity = nullptr;
};

} // namespace

TEST_F(ScreenValueTest, TheBoundingRadiusNeedsNoCamera)
{
    Owned<Screen> const pRadius = Value(Screen::BoundingRadius);
    // The entity has no camera of its own, so this mode yields null, as the next line asserts. The
    // radius still comes out as 0.5 * 2.0 = 1.0.
    pRadius->m_camera.m_nMode = gcDesiredCamera::ModeEntity;
    ASSERT_EQ(pRadius->m_camera.Get(true), nullptr);
    EXPECT_EQ(pRadius->Evaluate(), 1.0f);
    // These selectors need a camera and report -1.0 without one, which keeps the failure apart
    // from a real 0.0.
    for (int32_t nSelector : {0, 1, 2, 3, 4}) {
        Owned<Screen> const pValue = Value(nSelector);
        pValue->m_camera.m_nMode = gcDesiredCamera::ModeEntity;
        EXPECT_EQ(pValue->Evaluate(), -1.0f) << nSelector;
    }
    // Value picks the main camera, so here the -1.0 comes from the selector itself.
    EXPECT_EQ(Value(6)->Evaluate(), -1.0f);
    // With no entity there is no model to take a radius from, so even the selector that needs no
    // camera gives -1.0.
    On(nullptr);
    EXPECT_EQ(Value(Screen::BoundingRadius)->Evaluate(), -1.0f);
}

TEST_F(ScreenValueTest, TwiceAsFarShowsHalfAsWide)
{
    eCamera const& camera = Camera().GetCamera();
    float fHorizontal = 0.0f;
    float fVertical = 0.0f;
    // Both angles are read back from the frustum, since the vertical one follows from the view's
    // shape and need not be 90.
    camera.m_localFrustum.GetFOV(&fHorizontal, &fVertical);
    Owned<Screen> const pWidth = Value(Screen::ProjectedWidth);
    Owned<Screen> const pHeight = Value(Screen::ProjectedHeight);
    float const fWidth = pWidth->Evaluate();
    // The expected size is radius / tan(half angle) / distance * viewport size, with 0.017453292
    // turning degrees into radians. At 90 degrees across, tan(45) is 1, so radius 1 at distance 10
    // covers a tenth of the viewport's width.
    EXPECT_FLOAT_EQ(fWidth,
                    1.0f / std::tan(0.5f * fHorizontal * 0.017453292f) / 10.0f *
                        static_cast<float>(camera.m_viewport.width));
    EXPECT_FLOAT_EQ(pHeight->Evaluate(),
                    1.0f / std::tan(0.5f * fVertical * 0.017453292f) / 10.0f *
                        static_cast<float>(camera.m_viewport.height));
    Place({0.0f, 20.0f, 0.0f});
    // The same value object is evaluated again after the move, so a result kept from the first
    // call would fail here.
    EXPECT_FLOAT_EQ(pWidth->Evaluate(), 0.5f * fWidth);
}

TEST_F(ScreenValueTest, ProjectFillsTheTemporariesOnScreenOrNot)
{
    Owned<Screen> const pProject = Value(Screen::Project);
    Place({2.0f, 10.0f, 1.0f});
    mVec3 const expected = Projected({2.0f, 10.0f, 1.0f});
    EXPECT_EQ(pProject->Evaluate(), 1.0f);
    // Exact comparison is fair because both sides come from the same projection. The third
    // temporary is the depth multiplied by the camera's FOV scale, not the raw depth.
    EXPECT_EQ(m_frame.m_data.m_fTemps[0], expected.x);
    EXPECT_EQ(m_frame.m_data.m_fTemps[1], expected.y);
    EXPECT_EQ(m_frame.m_data.m_fTemps[2], expected.z * Camera().GetCamera().m_fFOVScale);
    // Guards the comparisons above: an x of zero could also match a temporary that was never
    // filled.
    EXPECT_GT(expected.x, 0.0f);
    EXPECT_EQ(Value(Screen::ProjectedX)->Evaluate(), expected.x);
    EXPECT_EQ(Value(Screen::ProjectedY)->Evaluate(), expected.y);

    // Behind the camera: off screen, the temporaries written all the same.
    Place({0.0f, -10.0f, 0.0f});
    // The marker 123.0 shows which temporaries are written: the first three must change, while the
    // fourth must keep it.
    for (float& f : m_frame.m_data.m_fTemps)
        f = 123.0f;
    EXPECT_EQ(pProject->Evaluate(), 0.0f);
    EXPECT_EQ(m_frame.m_data.m_fTemps[2], Projected({0.0f, -10.0f, 0.0f}).z * Camera().GetCamera().m_fFOVScale);
    EXPECT_NE(m_frame.m_data.m_fTemps[1], 123.0f);
    EXPECT_EQ(m_frame.m_data.m_fTemps[3], 123.0f);
}

TEST_F(ScreenValueTest, TheHeightOffsetRaisesTheNodePointOnly)
{
    Owned<Screen> const pValue = Value(Screen::ProjectedY);
    pValue->m_heightOffset.Set(Literal(*pValue, 2.0f));
    // The offset is added along world z before projecting, so the point is (0, 10, 2). In
    // intercept mode the same offset is still set but has no effect.
    EXPECT_EQ(pValue->Evaluate(), Projected({0.0f, 10.0f, 2.0f}).y);
    pValue->m_nPointMode = Screen::InterceptPoint;
    EXPECT_EQ(pValue->Evaluate(), Projected({0.0f, 10.0f, 0.0f}).y);
}

TEST_F(ScreenValueTest, TheInterceptPointLeadsAMovingEntity)
{
    m_pEntity->GetCommonControllerState()->m_velocity.Set(1.0f, 0.0f, 0.0f);
    Owned<Screen> const pValue = Value(Screen::ProjectedX);
    pValue->m_nPointMode = Screen::InterceptPoint;
    // No lead speed: no meeting time, the entity where it stands.
    EXPECT_EQ(pValue->Evaluate(), Projected({0.0f, 10.0f, 0.0f}).x);
    // A shot of speed sqrt(2) meets it after 10 seconds, at (10, 10, 0).
    pValue->m_leadSpeed.Set(Literal(*pValue, std::sqrt(2.0f)));
    // After t seconds the entity is at (t, 10, 0), and the shot has gone sqrt(2) * t. Setting t*t
    // + 100 = 2*t*t gives t = 10. The tolerance covers the rounding of sqrt(2).
    EXPECT_NEAR(pValue->Evaluate(), Projected({10.0f, 10.0f, 0.0f}).x, 0.01f);
    // A stationary entity is met where it stands.
    m_pEntity->GetCommonControllerState()->m_velocity.Set(0.0f, 0.0f, 0.0f);
    // The lead speed is still set, so this case differs from the first one: a meeting time exists,
    // but zero velocity moves the point nowhere.
    EXPECT_EQ(pValue->Evaluate(), Projected({0.0f, 10.0f, 0.0f}).x);
}

TEST_F(ScreenValueTest, PointFramesAndTheEventsLocation)
{
    // A local object reached through a raw pointer in the frame; the slot is pointed at the entity
    // before the test ends.
    ePoint point(nullptr);
    m_frame.m_data.m_pTempObjects[0] = &point;
    // Builds a new value on every call. The point is read through the frame at evaluation, so
    // edits to point.m_frame show in the next call.
    auto const value = [&](int32_t nSource, int32_t nSelector) {
        Owned<gcValPointValue> pValue = EntityValueTest::Value<gcValPointValue>();
        pValue->m_point.m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject1;
        pValue->m_nSource = nSource;
        pValue->m_nSelector = nSelector;
        return pValue->Evaluate();
    };
    point.m_frame = mOCS::Identity();
    point.m_frame.position.Set(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(value(0, gcValPointValue::PointHeading), 0.0f);
    EXPECT_EQ(value(0, gcValPointValue::PointX), 1.0f);
    EXPECT_EQ(value(0, gcValPointValue::PointY), 2.0f);
    EXPECT_EQ(value(0, gcValPointValue::PointZ), 3.0f);
    EXPECT_EQ(value(0, 6), 0.0f);
    point.m_frame.forward.Set(-1.0f, 0.0f, 0.0f);
    point.m_frame.right.Set(0.0f, -1.0f, 0.0f);
    // Forward has turned from +y to -x, and that quarter turn counts as +90 degrees of heading.
    EXPECT_FLOAT_EQ(value(0, gcValPointValue::PointHeading), 90.0f);
    EXPECT_FLOAT_EQ(value(0, gcValPointValue::PointPitch), 0.0f);
    // Straight up: the roll comes from the first and third rows' x.
    point.m_frame.forward.Set(0.0f, 0.0f, 1.0f);
    point.m_frame.right.Set(0.0f, 1.0f, 0.0f);
    point.m_frame.up.Set(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(value(0, gcValPointValue::PointPitch), 90.0f);
    EXPECT_FLOAT_EQ(value(0, gcValPointValue::PointRoll), 90.0f);
    // Another object than a point: none.
    m_frame.m_data.m_pTempObjects[0] = m_pEntity;
    EXPECT_EQ(value(0, gcValPointValue::PointX), 0.0f);

    EXPECT_EQ(value(1, gcValPointValue::PointX), 0.0f) << "no location";
    mOCS location = mOCS::Identity();
    location.position.Set(-4.0f, 5.0f, 6.0f);
    m_frame.m_params.m_pLocation = &location;
    EXPECT_EQ(value(1, gcValPointValue::PointX), -4.0f);
    EXPECT_EQ(value(1, gcValPointValue::PointZ), 6.0f);
    // The location is still set here, so the 0.0 shows that source 2 reads neither the location
    // nor the temporary object.
    EXPECT_EQ(value(2, gcValPointValue::PointX), 0.0f);
    // The location is a local variable, so the frame must drop its pointer before the test
    // returns.
    m_frame.m_params.m_pLocation = nullptr;
}

TEST_F(ScreenValueTest, CameraStatePropertiesReadBackOneByOne)
{
    Owned<gcValCameraIsValid> const pValid = EntityValueTest::Value<gcValCameraIsValid>();
    pValid->m_camera.m_nMode = gcDesiredCamera::ModeMain;
    EXPECT_EQ(pValid->Evaluate(), 1.0f);
    pValid->m_camera.m_nMode = gcDesiredCamera::ModeEntity;
    EXPECT_EQ(pValid->Evaluate(), 0.0f);

    // Each call makes a new value object, so whatever one writes and another reads back must have
    // been stored in the camera.
    auto const value = [&](int32_t nSelector) {
        Owned<CameraVariable> pValue = EntityValueTest::Value<CameraVariable>();
        pValue->m_camera.m_nMode = gcDesiredCamera::ModeMain;
        pValue->m_nSelector = nSelector;
        return pValue;
    };
    auto const isFlag = [](int32_t n) { return n == 8 || n == 21 || n == 22; };
    auto const isReadOnly = [](int32_t n) { return (n >= 13 && n <= 15) || n == 26 || n == 27; };
    // Each writable property from 3 on takes its own number: no two share
    // a field, and the read-only ones keep theirs.
    for (int32_t n = 3; n <= 32; ++n)
        value(n)->Set(isFlag(n) ? std::numeric_limits<float>::quiet_NaN() : 100.0f + static_cast<float>(n));
    for (int32_t n = 3; n <= 32; ++n) {
        SCOPED_TRACE(n);
        float const fRead = value(n)->Evaluate();
        if (isFlag(n))
            EXPECT_EQ(fRead, 1.0f);
        else if (isReadOnly(n))
            EXPECT_LT(fRead, 100.0f);
        else
            EXPECT_EQ(fRead, 100.0f + static_cast<float>(n));
    }
    gcCamera::gcState const& state = Camera().GetTopState();
    // Reading back alone would not notice two selectors with swapped fields, so three are tied to
    // their members: 12 to the desired distance, 24 to the look gain and 5 to the offset target's
    // z.
    EXPECT_EQ(state.m_follow.m_fDesiredDistance, 112.0f);
    EXPECT_EQ(state.m_follow.m_look.m_fGain, 124.0f);
    EXPECT_EQ(state.m_offsetMotion.m_target.z, 105.0f);
    value(21)->Set(0.0f);
    EXPECT_EQ(value(21)->Evaluate(), 0.0f);
    EXPECT_EQ(value(33)->Evaluate(), 0.0f);

    // Selector 0 writes the look offset's current heading, which 13 reads;
    // 0 itself reads the camera's final orientation.
    Camera().m_orientation.Set(12.0f, -3.0f, 4.0f);
    value(0)->Set(45.0f);
    // The write through 0 lands in the state, while reading 0 still gives the orientation's 12.0.
    // Selector 13 then ignores its own Set and keeps 45.0.
    EXPECT_EQ(value(13)->Evaluate(), 45.0f);
    EXPECT_EQ(value(0)->Evaluate(), 12.0f);
    EXPECT_EQ(value(1)->Evaluate(), -3.0f);
    EXPECT_EQ(value(2)->Evaluate(), 4.0f);
    value(13)->Set(7.0f);
    EXPECT_EQ(value(13)->Evaluate(), 45.0f);

    // The control flags must agree.
    Camera().m_bAlternateControl = true;
    // The value's control flag is off while the camera's is on, so this write is dropped and the
    // 112 from the loop above remains. Reading is not gated: the next line gets 112 despite the
    // mismatch.
    value(12)->Set(3.0f);
    EXPECT_EQ(value(12)->Evaluate(), 112.0f);
    Owned<CameraVariable> const pControl = value(12);
    pControl->m_bControl = true;
    pControl->Set(3.0f);
    EXPECT_EQ(pControl->Evaluate(), 3.0f);
    Camera().m_bAlternateControl = false;
}
