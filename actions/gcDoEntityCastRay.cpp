/*
 * Casts a ray or a sphere through the world for a script action and reports the hit as a distance
 * or through events. Evaluate fills a Cast with the evaluated parameters, Aim turns it into an
 * origin, direction and length for the chosen mode, and a swept test then runs against the map's
 * world. A hit becomes a frame that faces along the surface normal, which the surface's event and
 * then the action's own event receive as their location. Aim must succeed before the test is set
 * up, because it may also replace the length and supplies the caster and room. A miss or a failed
 * step answers 0.0.
 */
#include "actions/gcDoEntityCastRay.h"

#include "actions/gcDoEntitySpawn.h"
#include "camera/gcCamera.h"
#include "core/cObject.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "game/gcSurface.h"
#include "math/mOCS.h"
#include "physics/dynamics/eRayCast.h"
#include "physics/dynamics/eSphereCast.h"
#include "script/gcTrigger.h"
#include "world/ePoint.h"
#include "world/eWorld.h"

#include <algorithm>
#include <cmath>

C_TYPE_DEFINE(gcDoEntityCastRay, gcAction, .m_nTypeId = 281, .m_nFlags = 128);

namespace {

using A = gcDoEntityCastRay;

// The ignore list: a count and one selector block per element.
void WriteIgnore(A const& a, cWriteBlock& block) { a.m_ignore.Write(block); }
void ReadIgnore(A& a, cReadBlock& block) { a.m_ignore.Read(block); }
void CopyIgnore(A& a, A const& source) { a.m_ignore = source.m_ignore; }
// Passes the action itself as the owner of each selector's references, since the list elements are
// not fields with rows of their own.
void VisitIgnore(A& a, unsigned int nMask, gcVisitor pVisitor, void* pData, unsigned int nFlags)
{
    for (int i = 0; i < a.m_ignore.GetSize(); ++i)
        a.m_ignore[i].VisitReferences(nMask, &a, pVisitor, pData, nFlags);
}

// The rows follow the order of the block. The ignore list has no single-member form, so it brings
// its own four functions, and its range from 0 to ~0u covers the versions without limit. Fields
// marked 18 or 19 are not in older blocks.
constexpr gcActionField<A> s_fields[] = {
    gcField<&A::m_caster>(),          gcField<&A::m_originNode>(),
    gcField<&A::m_camera>(),          gcField<&A::m_maxDistance>(),
    gcField<&A::m_onCollide>(),       gcField<&A::m_nMode>(),
    gcField<&A::m_headingOffset>(),   gcField<&A::m_pitchOffset>(),
    gcField<&A::m_pTarget>(),         gcField<&A::m_targetNode>(),
    gcField<&A::m_pParams>(),         {0, ~0u, &WriteIgnore, &ReadIgnore, &CopyIgnore, &VisitIgnore},
    gcField<&A::m_originOffsetX>(),   gcField<&A::m_originOffsetY>(),
    gcField<&A::m_originOffsetZ>(),   gcField<&A::m_targetOffsetX>(),
    gcField<&A::m_targetOffsetY>(),   gcField<&A::m_targetOffsetZ>(),
    gcField<&A::m_nCollisionMask>(),  gcField<&A::m_bSurfaceEvent>(),
    gcField<&A::m_bFirstHit>(),       gcField<&A::m_surfaceKey>(),
    gcField<&A::m_originNodeIndex>(), gcField<&A::m_targetNodeIndex>(),
    gcField<&A::m_radius>(18),        gcField<&A::m_slides>(18),
    gcField<&A::m_bContactPoint>(18), gcField<&A::m_bMarkedSurfaces>(19),
};

gcActionClass const s_classes[] = {gcActionClassOf<A>("gcDoEntityCastRay")};

// Degrees per radian, 180 / pi.
constexpr float s_fDegrees = 57.29578f;

// origin += x row 0 + y row 1 + z row 2 of basis, for a non-zero offset.
void AddAlong(mVec3& origin, mBasis const& basis, mVec3 const& offset)
{
    if (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f)
        return;
    origin.AddScaled(basis.right, offset.x);
    origin.AddScaled(basis.forward, offset.y);
    origin.AddScaled(basis.up, offset.z);
}

} // namespace

gcActionForm<A> const gcDoEntityCastRay::s_form{19, 16, 19, s_fields};

namespace {
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// What one Evaluate casts.
struct gcDoEntityCastRay::Cast {
    mVec3 origin{0, 0, 0};
    mVec3 dir{0, 0, 0};
    // Starts as the evaluated maximum distance; Aim may shorten or replace it. A negative value
    // means unlimited.
    float fLength = 0.0f;
    // Its meaning depends on the mode: distances along the aimed basis, along the world axes, or
    // along the origin frame's axes, or screen coordinates in x and y.
    mVec3 offset{0, 0, 0};
    // Degrees; the two angle offsets are applied in the facing modes alone.
    float fHeadingOffset = 0.0f;
    float fPitchOffset = 0.0f;
    // Stays null in the camera modes, and the events then have no initiator.
    gcEntity* pCaster = nullptr;
    eRoom const* pRoom = nullptr;
};

gcDoEntityCastRay::gcDoEntityCastRay(cBase* pOwner)
    : gcActionT(pOwner), m_caster(this), m_camera(this), m_maxDistance(this), m_onCollide(this, "OnCollide"),
      m_headingOffset(this), m_pitchOffset(this), m_pTarget(this), m_pParams(this), m_originOffsetX(this),
      m_originOffsetY(this), m_originOffsetZ(this), m_targetOffsetX(this), m_targetOffsetY(this), m_targetOffsetZ(this),
      m_surfaceKey(this), m_originNodeIndex(this), m_targetNodeIndex(this), m_radius(this), m_slides(this)
{
}

mOCS gcNodeFrame(gcEntity& entity, cName const& node)
{
    // Must come before the node is read, or the frame could be that of an earlier pose.
    gcBringFrameUpToDate(entity.GetModel());
    mOCS frame;
    entity.GetNodeToWorld(node, false, &frame);
    return frame;
}

// The node name matters for an entity alone; a point or a trigger has one frame. For another class
// the result is false and pFrame is not written.
bool gcObjectFrame(cObject& object, cName const& node, mOCS* pFrame)
{
    if (auto* const pEntity = dcast<gcEntity*>(&object))
        *pFrame = gcNodeFrame(*pEntity, node);
    else if (auto const* const pPoint = dcast<ePoint const*>(&object))
        *pFrame = pPoint->m_frame;
    else if (auto const* const pTrigger = dcast<gcTrigger const*>(&object))
        *pFrame = pTrigger->GetVolume().GetLocalToWorld();
    else
        return false;
    return true;
}

// Builds axes around a unit normal, which becomes the forward axis. For a floor, normal (0, 0, 1),
// the cross product with (0, -1, 0) gives right (1, 0, 0) and then up (0, -1, 0).
void gcCastHitFrame(mVec3 const& normal, mVec3 const& point, mOCS* pFrame)
{
    mVec3 reference(0.0f, -1.0f, 0.0f);
    // A normal within 0.001 of the Y axis is nearly parallel to the default reference, and their
    // cross product would be too short to normalise. A vertical reference replaces it: normal (0,
    // 1, 0) with (0, 0, -1) gives right (-1, 0, 0).
    if (mApproxZero(normal.y - 1.0f, 0.001f))
        reference.Set(0.0f, 0.0f, -1.0f);
    else if (mApproxZero(normal.y + 1.0f, 0.001f))
        reference.Set(0.0f, 0.0f, 1.0f);
    pFrame->right.Cross(normal, reference);
    pFrame->right.Normalize();
    pFrame->forward = normal;
    // Needs no normalising, as right and normal are perpendicular and of unit length.
    pFrame->up.Cross(pFrame->right, normal);
    pFrame->position = point;
}

// Completes the cast for m_nMode, or returns false when the mode is unknown or its caster, camera
// or target is missing. Fields may already be partly filled on failure, so the caller must not use
// them then.
bool gcDoEntityCastRay::Aim(Cast& cast) const
{
    // The caster of modes 1 and 3: found and controlled here.
    auto const caster = [&]() -> gcEntity* {
        gcEntity* const pEntity = m_caster.Get(true);
        return pEntity && pEntity->IsLocallyControlled() ? pEntity : nullptr;
    };
    switch (m_nMode) {
    case ModeEntityFacing: {
        cast.pCaster = caster();
        if (!cast.pCaster)
            return false;
        cast.pRoom = cast.pCaster->GetModel().m_pRoom;
        mOCS const frame = gcNodeFrame(*cast.pCaster, gcDoEntitySpawn::GetNode(m_originNode, m_originNodeIndex));
        mVec3 f = frame.forward;
        f.Normalize();
        // Heading 0 faces +Y and grows towards -X: forward (-1, 0, 0) gives atan2(1, 0), which is
        // 90 degrees.
        float fHeading = std::atan2(-f.x, f.y) * s_fDegrees;
        // Keeps the heading above -180 and up to 180, so facing straight back has one value, 180,
        // whichever sign of zero atan2 was given.
        if (fHeading <= -180.0f)
            fHeading += 360.0f;
        // The clamp guards against a z that rounding has pushed just past 1, for which asin would
        // return NaN.
        float const fPitch = std::asin(std::clamp(f.z, -1.0f, 1.0f)) * s_fDegrees;
        cast.origin = frame.position;
        cast.dir = gcCameraMath::Forward(gcCameraMath::Wrap(fHeading + cast.fHeadingOffset),
                                         gcCameraMath::ClampPitch(fPitch + cast.fPitchOffset));
        mBasis basis;
        // The basis is built from the direction after the angle offsets, so the origin offset
        // turns with the aim and not with the node.
        basis.SetDir(cast.dir);
        AddAlong(cast.origin, basis, cast.offset);
        return true;
    }
    case ModeCameraFacing: {
        gcCamera const* const pCamera = m_camera.Get(true);
        if (!pCamera)
            return false;
        cast.dir = gcCameraMath::Forward(gcCameraMath::Wrap(pCamera->m_orientation.x + cast.fHeadingOffset),
                                         gcCameraMath::ClampPitch(pCamera->m_orientation.y + cast.fPitchOffset));
        // Here the offset is added along the world axes; it does not turn with the camera.
        cast.origin.AddScaled(pCamera->m_eyePosition, cast.offset, 1.0f);
        return true;
    }
    case ModeCameraScreen: {
        gcCamera* const pCamera = m_camera.Get(true);
        if (!pCamera)
            return false;
        eCamera const& camera = pCamera->GetCamera();
        // The origin offset's x and y serve as the screen position, and the world point found
        // becomes the start of the cast. The z offset is not used.
        camera.XformScreenToWorld(mVec2(cast.offset.x, cast.offset.y), &cast.origin);
        if (camera.IsOrtho())
            cast.dir = camera.m_cameraToWorld.forward;
        else {
            // In a perspective view the lines of sight spread from the camera's position, so the
            // direction runs from there through the screen point. An orthographic view has
            // parallel lines and uses the camera's forward axis.
            cast.dir.Sub(cast.origin, camera.m_cameraToWorld.position);
            cast.dir.Normalize();
        }
        // Overrides the maximum distance: a screen cast is unlimited.
        cast.fLength = -1.0f;
        return true;
    }
    case ModeEntityToTarget:
    case ModeCameraToTarget: {
        mVec3 const targetOffset(m_targetOffsetX.Evaluate(), m_targetOffsetY.Evaluate(), m_targetOffsetZ.Evaluate());
        cBase* const pObject = m_pTarget.Get() ? m_pTarget->GetObject(true) : nullptr;
        cObject* const pTarget = dcast<cObject*>(pObject);
        mOCS from;
        if (m_nMode == ModeCameraToTarget) {
            gcCamera* const pCamera = m_camera.Get(true);
            if (!pCamera)
                return false;
            from = pCamera->GetCamera().m_cameraToWorld;
            // The axes come from the camera's matrix, but the start is the eye position, as in the
            // facing mode.
            from.position = pCamera->m_eyePosition;
        } else {
            cast.pCaster = caster();
            if (!cast.pCaster)
                return false;
            cast.pRoom = cast.pCaster->GetModel().m_pRoom;
            from = gcNodeFrame(*cast.pCaster, gcDoEntitySpawn::GetNode(m_originNode, m_originNodeIndex));
        }
        cast.origin = from.position;
        AddAlong(cast.origin, from, cast.offset);
        if (!pTarget)
            return false;
        mOCS aim;
        if (!gcObjectFrame(*pTarget, gcDoEntitySpawn::GetNode(m_targetNode, m_targetNodeIndex), &aim))
            return false;
        if (pTarget->IsA(gcEntity::Type()) &&
            (targetOffset.x != 0.0f || targetOffset.y != 0.0f || targetOffset.z != 0.0f))
            aim.Orthonormalize();
        AddAlong(aim.position, aim, targetOffset);
        cast.dir.Sub(aim.position, cast.origin);
        float const fDistance = cast.dir.Normalize();
        // Stops the cast just past the target unless the maximum distance ends it sooner. With the
        // target 10 away, a maximum of 50 or 0 becomes 10 plus the margin, while a maximum of 5
        // stays 5.
        if (fDistance < cast.fLength || cast.fLength <= 0.0f)
            cast.fLength = fDistance + s_fTargetMargin;
        return true;
    }
    default: return false;
    }
}

// Returns the hit distance when m_onCollide has no actions, otherwise the result of running that
// event. A result of 0.0 can therefore also come from a hit.
float gcDoEntityCastRay::Evaluate() const
{
    Cast cast;
    cast.fHeadingOffset = m_headingOffset.Evaluate();
    cast.fPitchOffset = m_pitchOffset.Evaluate();
    cast.offset.Set(m_originOffsetX.Evaluate(), m_originOffsetY.Evaluate(), m_originOffsetZ.Evaluate());
    bool const bSphere = m_radius.Evaluate() > 0.0f;
    cast.fLength = m_maxDistance.Evaluate();
    if (!Aim(cast))
        return 0.0f;

    eRayCast ray;
    eSphereCast sphere;
    // The collision mask, ignore list and hit live in the shared base, so the setup and the
    // reading of the result are written once for both kinds of cast.
    eSweptTest& query = bSphere ? static_cast<eSweptTest&>(sphere) : ray;
    query.m_nCollisionMask = m_nCollisionMask;
    for (int i = 0; i < m_ignore.GetSize(); ++i)
        if (gcEntity* const pEntity = m_ignore[i].Get(false))
            query.AddIgnoreGeom(gcTopGeom(&pEntity->GetModel()));
    query.m_bSkipMarkedSurfaces = !m_bMarkedSurfaces;

    gcMap const* const pMap = gcMap::Get();
    eWorld const* const pWorld = pMap ? pMap->GetWorld() : nullptr;
    if (!pWorld)
        return 0.0f;
    bool bHit = false;
    float fRadius = 0.0f;
    if (bSphere) {
        fRadius = m_radius.Evaluate();
        // A negative length is unlimited, as for the ray, rather than a
        // sweep backwards.
        float const fLength = cast.fLength < 0.0f ? s_fUnlimited : cast.fLength;
        sphere.m_nSlides = gcValueToInt(m_slides);
        // The sphere test holds its start, end and length in several members; they must describe
        // the same sweep, so they are set together from the same origin, direction and length.
        sphere.m_start = sphere.m_sweepStart = cast.origin;
        sphere.m_end.AddScaled(cast.origin, cast.dir, fLength);
        sphere.m_sweepEnd = sphere.m_end;
        sphere.m_fRadius = fRadius;
        sphere.m_startSphere = mSphere(cast.origin, fRadius);
        sphere.m_sweepDir = cast.dir;
        sphere.m_fSweepLength = fLength;
        bHit = sphere.Intersect(pWorld, cast.pRoom);
    } else {
        ray.m_ray = {cast.origin, cast.dir, cast.fLength};
        // The first-hit option applies to the ray alone.
        ray.m_bStopAtFirstHit = m_bFirstHit;
        bHit = ray.Intersect(pWorld, cast.pRoom);
    }
    if (!bHit)
        return 0.0f;

    eRayHit const& hit = query.m_hit;
    mVec3 point = hit.m_point;
    float fDistance = hit.m_fDistance;
    if (bSphere && m_bContactPoint) {
        // The hit point of a sphere is its centre at contact; going back along the normal by the
        // radius reaches the touched surface. A centre at (0, 9, 0) with radius 1 and normal (0,
        // -1, 0) gives (0, 10, 0), and the distance from the origin becomes 10.
        point.AddScaled(hit.m_normal, -fRadius);
        fDistance = point.Distance(cast.origin);
    }
    mOCS hitFrame;
    gcCastHitFrame(hit.m_normal, point, &hitFrame);

    gcEventStackData data;
    data.m_fParams[0] = fDistance;
    gcEventParams params;
    params.m_pInitiator = cast.pCaster;
    params.m_pParticipants[0] = hit.m_pGeom ? dcast<cObject*>(hit.m_pGeom->GetOwner()) : nullptr;
    // Points to a local variable, so the parameters are valid only until Evaluate returns.
    params.m_pLocation = &hitFrame;
    params.m_bHandled = true;
    char16_t text[gcDoFunction::s_nTextCapacity] = {};
    // Called after the distance is stored, so m_pParams receives event data that already holds it.
    if (m_pParams.Get())
        m_pParams->Get(&params, &data, text, gcDoFunction::s_nTextCapacity);

    if (m_bSurfaceEvent)
        if (auto const* const pSurface = dcast<gcSurface const*>(hit.m_surface.Get())) {
            // Written into the same data that m_onCollide gets below, in the first enum slot and
            // after m_pParams has had its turn. It is stored even if the surface's event has no
            // actions.
            m_surfaceKey.Get(&data.m_enumParams[0]);
            if (pSurface->m_onTouchedCastRay.GetActions().GetFirst() && gcEvent::s_nEnableEvents == 1)
                pSurface->m_onTouchedCastRay.Run(&params, data);
        }

    if (!m_onCollide.GetActions().GetFirst())
        return fDistance;
    // With events switched off, a hit that has actions to run answers 0.0 and not its distance.
    if (gcEvent::s_nEnableEvents != 1)
        return 0.0f;
    return m_onCollide.Run(&params, data);
}

void gcDoEntityCastRay::GetText(char* pBuffer) const
{
    bool const bFromEntity = m_nMode == ModeEntityFacing || m_nMode == ModeEntityToTarget;
    bool const bFacing = m_nMode == ModeEntityFacing || m_nMode == ModeCameraFacing;
    if (bFromEntity) {
        gcAppendReferenceText(pBuffer, m_caster);
        if (!m_originNode.IsEmpty())
            gcDoEntitySpawn::AppendNodeText(pBuffer, m_originNode, m_originNodeIndex);
    } else
        m_camera.GetText(pBuffer);
    // The text goes by whether a radius is set, while Evaluate casts a sphere only for a radius
    // above zero; a radius set to 0.0 reads "CastSphere" but casts a ray.
    AppendTextF(pBuffer, ".Cast%s( ", m_radius.Get() ? "Sphere" : "Ray");
    if (!bFacing && m_nMode != ModeCameraScreen)
        AppendText(pBuffer, "max_dist=");
    gcAppendValueText(pBuffer, m_maxDistance);
    AppendText(pBuffer, "m");
    if (m_radius.Get()) {
        AppendTextF(pBuffer, ", %s", m_bContactPoint ? "[contact]" : "[center]");
        float const fSlides = m_slides.Evaluate();
        if (fSlides > 0.0f)
            AppendTextF(pBuffer, ", %i slides", gcValueToInt(m_slides));
    }
    // In this mode the two origin offsets are screen coordinates, so they are shown as X and Y.
    if (m_nMode == ModeCameraScreen) {
        AppendText(pBuffer, ", X=");
        gcAppendValueText(pBuffer, m_originOffsetX);
        AppendText(pBuffer, ", Y=");
        gcAppendValueText(pBuffer, m_originOffsetY);
    }
    if (m_onCollide.GetActions().GetFirst())
        AppendText(pBuffer, ", onCollide");
    AppendText(pBuffer, " )");
    // The angle offsets are shown for the facing modes alone, the ones in which Aim applies them.
    if (bFacing) {
        if (m_headingOffset.Get()) {
            AppendText(pBuffer, ", offset_heading[");
            gcAppendValueText(pBuffer, m_headingOffset);
            AppendText(pBuffer, "]");
        }
        if (m_pitchOffset.Get()) {
            AppendText(pBuffer, ", offset_pitch[");
            gcAppendValueText(pBuffer, m_pitchOffset);
            AppendText(pBuffer, "]");
        }
    }
    if (m_pTarget.Get()) {
        // Type records carry no class names outside the type table's rows:
        // the desired type's own name when it has one, else "???".
        cType const* const pType = m_pTarget->GetDesiredType();
        char const* const pName = pType && pType->GetClassName() ? pType->GetClassName() : "???";
        AppendTextF(pBuffer, ", towards( %s( ", pName);
        gcAppendReferenceText(pBuffer, *m_pTarget.Get());
        AppendText(pBuffer, " )");
        if (!m_targetNode.IsEmpty())
            gcDoEntitySpawn::AppendNodeText(pBuffer, m_targetNode, m_targetNodeIndex);
        AppendText(pBuffer, " )");
    }
}
