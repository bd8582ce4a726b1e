/*
 * Turns entities, points and cameras into script numbers: a point of an entity projected into a
 * camera's view, the size its bounding sphere shows there, the angles and coordinates of a frame,
 * and the properties of a camera's motion state. An evaluation resolves its references anew, and a
 * reference that finds nothing ends in a fixed fallback number instead of an error. For the camera
 * properties one selector table, FieldOf, serves reading and writing alike, except for the three
 * final angles that Evaluate answers before it asks the table. The field tables and forms describe
 * the stored blocks, and a registrar hands the classes over at static initialization.
 */
#include "values/gcValEntityScreenValue.h"

#include "camera/gcCamera.h"
#include "entity/gcEntity.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "models/eDynamicModel.h"
#include "render/eCamera.h"
#include "script/gcEvent.h"
#include "world/ePoint.h"

#include <cmath>

C_TYPE_DEFINE(gcValEntityScreenValue, gcValue, .m_nTypeId = 364);
C_TYPE_DEFINE(gcValPointValue, gcValue, .m_nTypeId = 520);
C_TYPE_DEFINE(gcValCameraIsValid, gcValue, .m_nTypeId = 455);
C_TYPE_DEFINE(gcValCameraVariable, gcLValue, .m_nTypeId = 595);
C_TYPE_DEFINE(gcValCameraValue, gcValue, .m_nTypeId = 207);
C_TYPE_DEFINE(gcValCameraFollowEntity3rdVariable, gcLValue, .m_nTypeId = 202);

namespace {

using Screen = gcValEntityScreenValue;
using Point = gcValPointValue;
using CameraIsValid = gcValCameraIsValid;
using CameraVariable = gcValCameraVariable;
using CameraValue = gcValCameraValue;
using Follow3rd = gcValCameraFollowEntity3rdVariable;

// The order is that of the stored block, so a field moved or left out here would shift the ones
// after it in existing data. That is why m_spare stays in the list: m_heightOffset comes behind
// it.
constexpr gcActionField<Screen> s_screenFields[] = {
    gcField<&Screen::m_entity>(),    gcField<&Screen::m_node>(),         gcField<&Screen::m_camera>(),
    gcField<&Screen::m_nSelector>(), gcField<&Screen::m_nPointMode>(),   gcField<&Screen::m_leadSpeed>(),
    gcField<&Screen::m_spare>(),     gcField<&Screen::m_heightOffset>(),
};
constexpr gcActionField<Point> s_pointFields[] = {gcField<&Point::m_nSource>(), gcField<&Point::m_nSelector>(),
                                                  gcField<&Point::m_point>()};
constexpr gcActionField<CameraIsValid> s_cameraIsValidFields[] = {gcField<&CameraIsValid::m_camera>()};
constexpr gcActionField<CameraVariable> s_cameraVariableFields[] = {gcField<&CameraVariable::m_camera>(),
                                                                    gcField<&CameraVariable::m_bControl>(),
                                                                    gcField<&CameraVariable::m_nSelector>()};

// Degrees to radians as the width and height formulas round it.
constexpr float kRadiansPerDegree = 0.017453292f;

// The world position of the model's node named node; the model's own
// origin for an empty name or one the model lacks.
mVec3 NodePosition(eDynamicModel const& model, cName const& node)
{
    // An empty name skips the lookup and takes the same way as an unknown one: a negative index,
    // which must not reach GetSubObjectToWorld.
    int const nNode = node.IsEmpty() ? -1 : model.GetSubObjectIndex(node, 0);
    if (nNode < 0)
        return model.GetLocalToWorld().position;
    // The call fills a whole world frame, of which the position alone is used; the node's
    // orientation plays no part in the screen values.
    mOCS frame;
    model.GetSubObjectToWorld(nNode, &frame);
    return frame.position;
}

} // namespace

gcActionForm<Screen> const Screen::s_form{4, 4, 4, s_screenFields};
gcActionForm<Point> const Point::s_form{1, 1, 1, s_pointFields};
gcActionForm<CameraIsValid> const CameraIsValid::s_form{1, 1, 1, s_cameraIsValidFields};
gcActionForm<CameraVariable> const CameraVariable::s_form{1, 1, 1, s_cameraVariableFields};
// No fields: a retired value has nothing of its own to store, but it still needs a form with its
// block version so that old data can be read past it.
gcActionForm<CameraValue> const CameraValue::s_form{3, 3, 3, {}};
gcActionForm<Follow3rd> const Follow3rd::s_form{2, 2, 2, {}};

namespace {
// The settable classes name gcLValue as their base, in line with the parent given in their type
// definitions above; the others leave the argument out. A class that changes its parent must
// change in both places.
gcValueClass const s_classes[] = {
    gcValueClassOf<Screen>("gcValEntityScreenValue"),
    gcValueClassOf<Point>("gcValPointValue"),
    gcValueClassOf<CameraIsValid>("gcValCameraIsValid"),
    gcValueClassOf<CameraVariable, gcLValue>("gcValCameraVariable"),
    gcValueClassOf<CameraValue>("gcValCameraValue"),
    gcValueClassOf<Follow3rd, gcLValue>("gcValCameraFollowEntity3rdVariable"),
};
// Objects of one source file are initialized from top to bottom, so the class table must stay
// above the registrar that takes it.
gcValueClass::gcRegistrar const s_registrar(s_classes);

// The property of the camera state a selector names: a float or a flag,
// and whether Set may write it. Selectors 0 to 2 name the look offset's
// current angles, which Set writes (Evaluate reads the camera's final
// orientation instead).
struct CameraField {
    // At most one of the two pointers is set. Both stay null for a selector outside the table,
    // which Evaluate turns into 0.0 and Set into no effect.
    float* m_pValue = nullptr;
    bool* m_pFlag = nullptr;
    bool m_bReadOnly = false;
};

// The result points into the state passed in and copies nothing, which is how Set reaches the
// camera through it. It must be used at once and not kept beyond the life of that state.
// FollowDistance, for example, gives the address of m_fDesiredDistance, and a write through it
// changes the follow distance directly.
CameraField FieldOf(gcCamera::gcState& state, int32_t nSelector)
{
    gcCamera::gcEntityFollowState& f = state.m_follow;
    gcCamera::gcHPRMotion& offset = state.m_offsetMotion;
    switch (nSelector) {
    // These three share their targets with LookOffsetHeading to LookOffsetRoll below. The
    // difference is the read-only mark: selector 0 can write the angle that selector 13 may just
    // read.
    case CameraVariable::CameraHeading: return {&offset.m_value.x};
    case CameraVariable::CameraPitch: return {&offset.m_value.y};
    case CameraVariable::CameraRoll: return {&offset.m_value.z};
    case CameraVariable::LookOffsetTargetHeading: return {&offset.m_target.x};
    case CameraVariable::LookOffsetTargetPitch: return {&offset.m_target.y};
    case CameraVariable::LookOffsetTargetRoll: return {&offset.m_target.z};
    case CameraVariable::AvoidTargetHeading: return {&f.m_avoidance.m_target.x};
    case CameraVariable::AvoidTargetPitch: return {&f.m_avoidance.m_target.y};
    // A flag goes into the second member, so the first is given as nullptr. Callers tell a flag
    // from a number by which pointer is set.
    case CameraVariable::FollowHeading: return {nullptr, &f.m_bFixedHeading};
    case CameraVariable::OrbitTargetHeading: return {&f.m_look.m_target.x};
    case CameraVariable::OrbitTargetPitch: return {&f.m_look.m_target.y};
    case CameraVariable::PivotHeightTarget: return {&f.m_heightOffset.m_fTarget};
    case CameraVariable::FollowDistance: return {&f.m_fDesiredDistance};
    // The third member makes the entry read-only: Evaluate still reads through the pointer, while
    // Set returns before it writes.
    case CameraVariable::LookOffsetHeading: return {&offset.m_value.x, nullptr, true};
    case CameraVariable::LookOffsetPitch: return {&offset.m_value.y, nullptr, true};
    case CameraVariable::LookOffsetRoll: return {&offset.m_value.z, nullptr, true};
    case CameraVariable::ColliderSize: return {&f.m_fColliderRadius};
    case CameraVariable::LookOffsetMaxSpeed: return {&offset.m_fSpeedLimit};
    case CameraVariable::OrbitMaxSpeed: return {&f.m_look.m_fSpeedLimit};
    case CameraVariable::AvoidMaxSpeed: return {&f.m_avoidance.m_fSpeedLimit};
    case CameraVariable::DistanceMaxSpeed: return {&f.m_distance.m_fSpeedLimit};
    case CameraVariable::HoldOrbit: return {nullptr, &f.m_bHeldDirection};
    case CameraVariable::PivotCollision: return {nullptr, &f.m_bRiseCheck};
    case CameraVariable::OrbitAcceleration: return {&f.m_look.m_fAcceleration};
    case CameraVariable::OrbitResponsiveness: return {&f.m_look.m_fGain};
    case CameraVariable::AvoidDistanceLimit: return {&f.m_fMinDistance};
    case CameraVariable::OrbitHeading: return {&f.m_look.m_value.x, nullptr, true};
    case CameraVariable::OrbitPitch: return {&f.m_look.m_value.y, nullptr, true};
    case CameraVariable::OrbitOffsetTargetHeading: return {&f.m_orbitOffset.m_target.x};
    case CameraVariable::OrbitOffsetTargetPitch: return {&f.m_orbitOffset.m_target.y};
    case CameraVariable::OrbitOffsetMaxSpeed: return {&f.m_orbitOffset.m_fSpeedLimit};
    case CameraVariable::OrbitOffsetAcceleration: return {&f.m_orbitOffset.m_fAcceleration};
    case CameraVariable::OrbitOffsetResponsiveness: return {&f.m_orbitOffset.m_fGain};
    default: return {};
    }
}

} // namespace

float gcValEntityScreenValue::Evaluate() const
{
    gcEntity const* const pEntity = m_entity.Get(true);
    if (!pEntity)
        return -1.0f;
    eDynamicModel const& model = pEntity->GetModel();
    // Must stay ahead of the camera test, or a value without a camera would give -1.0 in place of
    // the radius.
    if (m_nSelector == BoundingRadius)
        return model.GetRadius();
    gcCamera* const pCamera = m_camera.Get(true);
    if (!pCamera)
        return -1.0f;
    eCamera const& camera = pCamera->GetCamera();
    mVec3 point = NodePosition(model, m_node);
    // Just one of the two expressions is evaluated: the height offset for NodePoint, the lead
    // speed for the other codes. The height offset therefore does not raise an intercept point.
    if (m_nPointMode == NodePoint) {
        point.z += m_heightOffset.Evaluate();
    } else {
        mVec3 velocity;
        // The velocity is asked of the entity, not of the node, so a node's own movement within an
        // animation is not part of the lead.
        pEntity->GetVelocity(&velocity);
        point = gcEntity::LeadPosition(camera.m_cameraToWorld.position, mVec3(0.0f, 0.0f, 0.0f), point, velocity,
                                       m_leadSpeed.Evaluate());
    }
    switch (m_nSelector) {
    // The three selectors share one projection. X and Y are returned whether or not the point is
    // on screen; a script that has to know must use Project.
    case ProjectedX:
    case ProjectedY:
    case Project: {
        mVec3 screen;
        // Extents -1, -1: the camera's own orthographic screen gives them.
        bool const bOnScreen = camera.XformWorldToScreen(point, &screen, -1, -1);
        if (m_nSelector == ProjectedX)
            return screen.x;
        if (m_nSelector == ProjectedY)
            return screen.y;
        // Outside a running event there are no temporaries to fill, but the on-screen answer is
        // still given.
        if (gcEventStackData* const pData = gcEvent::GetCurStackData()) {
            pData->m_fTemps[0] = screen.x;
            pData->m_fTemps[1] = screen.y;
            pData->m_fTemps[2] = screen.z * camera.m_fFOVScale;
        }
        return bOnScreen ? 1.0f : 0.0f;
    }
    case ProjectedWidth:
    case ProjectedHeight: {
        // Measured to the point chosen above, so with an intercept point the size is the one at
        // the meeting place, not where the entity is now.
        float const fDistance = point.Distance(camera.m_cameraToWorld.position);
        float fHorizontal = 0.0f;
        float fVertical = 0.0f;
        camera.m_localFrustum.GetFOV(&fHorizontal, &fVertical);
        bool const bWidth = m_nSelector == ProjectedWidth;
        float const fFov = bWidth ? fHorizontal : fVertical;
        float const fPixels = static_cast<float>(bWidth ? camera.m_viewport.width : camera.m_viewport.height);
        // Half the sphere over half the view's extent equals the whole over the whole, so no
        // factor 2 appears. Radius 1 at distance 10 with a field of 90 degrees on 1000 pixels:
        // tan(45 degrees) is 1, and 1 / 1 / 10 * 1000 gives 100 pixels, the same as a diameter of
        // 2 in a view 20 wide.
        return model.GetRadius() / std::tan(0.5f * fFov * kRadiansPerDegree) / fDistance * fPixels;
    }
    default: return -1.0f;
    }
}

void gcValEntityScreenValue::GetText(char* pBuffer) const
{
    m_entity.GetText(pBuffer);
    AppendText(pBuffer, ".Screen");
    AppendTextF(pBuffer, "%s", "???");
}

float gcValPointValue::Evaluate() const
{
    // Both sources are first reduced to a frame pointer, so the selectors below need not know
    // where it came from. A source outside the table leaves it null and gives 0.0.
    mOCS const* pFrame = nullptr;
    if (m_nSource == PointObject) {
        // An object that is not an ePoint fails the cast and gives no frame, hence 0.0.
        ePoint const* const pPoint = dcast<ePoint const*>(m_point.GetObject(true));
        pFrame = pPoint ? &pPoint->m_frame : nullptr;
    } else if (m_nSource == EventPoint) {
        gcEventParams const* const pParams = gcEvent::GetCurParams();
        // Two things can be absent here, the running event's parameters and the location in them;
        // both lead to 0.0.
        pFrame = pParams ? pParams->m_pLocation : nullptr;
    }
    if (!pFrame)
        return 0.0f;
    float fHeading = 0.0f;
    float fPitch = 0.0f;
    float fRoll = 0.0f;
    switch (m_nSelector) {
    case PointHeading:
    case PointPitch:
    case PointRoll:
        pFrame->GetHPR(&fHeading, &fPitch, &fRoll);
        return m_nSelector == PointHeading ? fHeading : m_nSelector == PointPitch ? fPitch : fRoll;
    case PointX: return pFrame->position.x;
    case PointY: return pFrame->position.y;
    case PointZ: return pFrame->position.z;
    default: return 0.0f;
    }
}

void gcValPointValue::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "???");
    // The brackets appear for a point object alone, since the event's location has no reference
    // whose text could be shown.
    if (m_nSource == PointObject) {
        AppendText(pBuffer, "( ");
        m_point.GetText(pBuffer);
        AppendText(pBuffer, " )");
    }
    AppendText(pBuffer, ".???");
}

float gcValCameraIsValid::Evaluate() const { return m_camera.Get(true) ? 1.0f : 0.0f; }

void gcValCameraIsValid::GetText(char* pBuffer) const
{
    m_camera.GetText(pBuffer);
    AppendText(pBuffer, ".IsValid( )");
}

float gcValCameraVariable::Evaluate() const
{
    gcCamera* const pCamera = m_camera.Get(true);
    if (!pCamera)
        return 0.0f;
    // Answered before FieldOf, which maps the same selectors to the look offset. Reading back what
    // was set may therefore differ: Set(30) on CameraHeading writes the offset's angle, while this
    // returns the heading of the camera's final orientation.
    switch (m_nSelector) {
    case CameraHeading: return pCamera->m_orientation.x;
    case CameraPitch: return pCamera->m_orientation.y;
    case CameraRoll: return pCamera->m_orientation.z;
    default: break;
    }
    CameraField const field = FieldOf(pCamera->GetTopState(), m_nSelector);
    if (field.m_pFlag)
        return *field.m_pFlag ? 1.0f : 0.0f;
    return field.m_pValue ? *field.m_pValue : 0.0f;
}

void gcValCameraVariable::Set(float fValue)
{
    gcCamera* const pCamera = m_camera.Get(true);
    // The camera-mode actions apply the same test of the control flag.
    if (!pCamera || pCamera->m_bAlternateControl != m_bControl)
        return;
    // The write goes to the state that is on top at this moment; other states of the camera are
    // not touched.
    CameraField const field = FieldOf(pCamera->GetTopState(), m_nSelector);
    if (field.m_bReadOnly)
        return;
    // A flag keeps no more than zero or not zero: Set(0.5) stores true, and Evaluate then gives
    // 1.0.
    if (field.m_pFlag)
        *field.m_pFlag = fValue != 0.0f;
    else if (field.m_pValue)
        *field.m_pValue = fValue;
}

void gcValCameraVariable::GetText(char* pBuffer) const
{
    m_camera.GetText(pBuffer);
    AppendTextF(pBuffer, ".%s", "???");
}
