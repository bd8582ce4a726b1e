/*
 * Implements four actions that act on an entity's simulated body or on its controller state,
 * together with the tables that load and save them. Each field table lists an action's members in
 * block order with the versions that hold them; a form joins the table to its version numbers, and
 * the registrar takes the list of classes. At run time Evaluate resolves the entity, works down to
 * the body or state it needs, and gives up with 0.0 before changing anything if a link in that
 * chain is missing. GetText writes the same action as readable script text.
 */
#include "actions/gcDoEntityApplyRigidBodyImpulse.h"

#include "actions/gcDoEntitySpawn.h"
#include "entity/controllers/gcBipedController.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "math/mOCS.h"
#include "physics/dynamics/eBipedController.h"
#include "physics/dynamics/ePhysicsController.h"
#include "platform/eConfigBase.h"
#include "script/values/gcValue.h"

C_TYPE_DEFINE(gcDoEntityApplyRigidBodyImpulse, gcAction, .m_nTypeId = 450);
C_TYPE_DEFINE(gcDoEntityBipedSetShape, gcAction, .m_nTypeId = 393);
C_TYPE_DEFINE(gcDoEntitySetCollisionMask, gcAction, .m_nTypeId = 332);
C_TYPE_DEFINE(gcDoEntitySetAttractor, gcAction, .m_nTypeId = 507);

namespace {

using Push = gcDoEntityApplyRigidBodyImpulse;
using Shape = gcDoEntityBipedSetShape;
using Mask = gcDoEntitySetCollisionMask;
using Attractor = gcDoEntitySetAttractor;

// Versions 1 to 3 store the shape as an integer: read, it becomes a number
// value in the action's pool.
void WriteShapeInteger(Shape const& a, cWriteBlock& block)
{
    // An integer block can't hold an expression, so the value is evaluated now and only its result
    // is stored.
    block.Write(static_cast<int32_t>(gcValueToInt(a.m_shape)));
}
void ReadShapeInteger(Shape& a, cReadBlock& block)
{
    int32_t nShape = 0;
    // The integer is taken from the block before the number value is created. If creation fails,
    // the shape stays as it was, but the block still stands at the next field.
    block.Read(nShape);
    auto* const pNumber = static_cast<gcValNumber*>(gcValNumber::New(gcOwningPool(&a), &a));
    if (!pNumber)
        return;
    pNumber->SetValue(static_cast<float>(nShape));
    a.m_shape.Set(pNumber);
}
// Version 1 ends with a byte that nothing uses.
void WriteSpareByte(Shape const&, cWriteBlock& block) { block.Write(static_cast<unsigned char>(0)); }
void ReadSpareByte(Shape&, cReadBlock& block)
{
    // The byte is read and dropped so that the block is consumed to its end.
    unsigned char nSpare = 0;
    block.Read(nSpare);
}
// The offset as a version 1 block holds it, before the integer.
template <float Shape::*M>
constexpr gcActionField<Shape> OldOffset()
{
    // The copy and visit functions are cleared because the same three members appear again in the
    // table from version 3 on. With both entries active, each offset would be copied and visited
    // twice.
    gcActionField<Shape> field = gcField<M>(1, 1);
    field.m_pCopy = nullptr;
    field.m_pVisit = nullptr;
    return field;
}

// The order of entries is the order in the block, so it must not change. A number in brackets is
// the first version with that field: a version 4 block ends after the magnitude, and the angular
// and linear values keep their defaults.
constexpr gcActionField<Push> s_pushFields[] = {
    gcField<&Push::m_nKind>(),        gcField<&Push::m_nWhere>(),          gcField<&Push::m_helper>(),
    gcField<&Push::m_entity>(),       gcField<&Push::m_heading>(),         gcField<&Push::m_pitch>(),
    gcField<&Push::m_magnitude>(),    gcField<&Push::m_angularHeading>(5), gcField<&Push::m_angularPitch>(5),
    gcField<&Push::m_angularRate>(5), gcField<&Push::m_linearX>(5),        gcField<&Push::m_linearY>(5),
    gcField<&Push::m_linearZ>(5),
};
// The versions differ in layout. Version 1 holds entity, offset, integer and spare byte; version 2
// entity and integer; version 3 entity, offset and integer; version 4 entity, offset and a shape
// value. The offset needs two sets of entries because of the gap at version 2, where it stays 0.
constexpr gcActionField<Shape> s_shapeFields[] = {
    gcField<&Shape::m_entity>(),
    OldOffset<&Shape::m_fOffsetX>(),
    OldOffset<&Shape::m_fOffsetY>(),
    OldOffset<&Shape::m_fOffsetZ>(),
    gcField<&Shape::m_fOffsetX>(3),
    gcField<&Shape::m_fOffsetY>(3),
    gcField<&Shape::m_fOffsetZ>(3),
    {1, 3, &WriteShapeInteger, &ReadShapeInteger, nullptr, nullptr},
    {1, 1, &WriteSpareByte, &ReadSpareByte, nullptr, nullptr},
    gcField<&Shape::m_shape>(4),
};
constexpr gcActionField<Mask> s_maskFields[] = {
    gcField<&Mask::m_nMask>(),
    gcField<&Mask::m_nCopyFromSource>(),
    gcField<&Mask::m_entity>(),
    gcField<&Mask::m_source>(),
};
constexpr gcActionField<Attractor> s_attractorFields[] = {
    gcField<&Attractor::m_nMode>(), gcField<&Attractor::m_entity>(),     gcField<&Attractor::m_attractor>(),
    gcField<&Attractor::m_node>(),  gcField<&Attractor::m_nodeNumber>(),
};

// The entity's body controller, when it has a current primary controller
// and its model simulates a body.
ePhysicsController* BodyOf(gcEntity* pEntity)
{
    // The null test comes first, so callers can pass the result of a lookup straight in. The
    // returned body can be null too, and each caller tests for that.
    if (!pEntity || !pEntity->GetCurrentController())
        return nullptr;
    return pEntity->GetModel().GetCurrentPhysicsController();
}

// Heading h and pitch p in degrees as a direction: (-sin h cos p,
// cos h cos p, sin p).
mVec3 Direction(float fHeading, float fPitch)
{
    // Heading 0 and pitch 0 give (0, 1, 0), heading 90 turns that to (-1, 0, 0), and pitch 30
    // lifts z to 0.5. The result has unit length, so scaling it sets the strength directly.
    mVec3 dir;
    dir.SetHP(fHeading, fPitch);
    return dir;
}

} // namespace

// The middle number is the oldest version still read: 4 for the push, 1 for the shape. The outer
// two are the current version, which the field tables must describe in full.
gcActionForm<Push> const gcDoEntityApplyRigidBodyImpulse::s_form{5, 4, 5, s_pushFields};
gcActionForm<Shape> const gcDoEntityBipedSetShape::s_form{4, 1, 4, s_shapeFields};
gcActionForm<Mask> const gcDoEntitySetCollisionMask::s_form{7, 7, 7, s_maskFields};
gcActionForm<Attractor> const gcDoEntitySetAttractor::s_form{1, 1, 1, s_attractorFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Push>("gcDoEntityApplyRigidBodyImpulse"),
    gcActionClassOf<Shape>("gcDoEntityBipedSetShape"),
    gcActionClassOf<Mask>("gcDoEntitySetCollisionMask"),
    gcActionClassOf<Attractor>("gcDoEntitySetAttractor"),
};
// Objects in one source file are initialised in order of definition, so the table has to stay
// above the registrar that takes it.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Pushes

gcDoEntityApplyRigidBodyImpulse::gcDoEntityApplyRigidBodyImpulse(cBase* pOwner)
    : gcActionT(pOwner), m_entity(this, gcDesiredEntityHelper::EntityNone), m_heading(this), m_pitch(this),
      m_magnitude(this), m_angularHeading(this), m_angularPitch(this), m_angularRate(this), m_linearX(this),
      m_linearY(this), m_linearZ(this)
{
}

// Works in two ways. The linear and angular mode builds both vectors itself and returns early; the
// other modes turn heading, pitch and magnitude into one push and then look for the world point to
// apply it at.
float gcDoEntityApplyRigidBodyImpulse::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return 0.0f;
    ePhysicsController* const pBody = BodyOf(pEntity);
    if (!pBody)
        return 0.0f;
    // The pitch before the heading, as stored scripts expect.
    float const fPitch = m_pitch.Evaluate();
    // Heading and pitch go into locals because C++ leaves the order of evaluating function
    // arguments open. Written inside the call to Direction, either could run first.
    float const fHeading = m_heading.Evaluate();
    mVec3 push = Direction(fHeading, fPitch);
    // Heading 90, pitch 0 and magnitude 5 give a push of (-5, 0, 0).
    push.Scale(m_magnitude.Evaluate());
    eDynamicModel& model = pEntity->GetModel();

    if (m_nWhere == WhereLinearAngular) {
        float const fAxisHeading = m_angularHeading.Evaluate();
        float const fAxisPitch = m_angularPitch.Evaluate();
        // The length of one update in seconds, from the update time cut to whole ticks.
        float const fStep =
            static_cast<float>(static_cast<int>(eConfigBase::s_updateTime)) * cTimeValue::SECONDS_PER_TICK;
        mVec3 angular = Direction(fAxisHeading, fAxisPitch);
        // The vector's direction is the axis and its length the strength. A rate of 3 with a step
        // of 1/60 second gives a length of 2 * 3 / 60 = 0.1.
        angular.Scale(2.0f * m_angularRate.Evaluate() * fStep);
        mVec3 const linear(m_linearX.Evaluate(), m_linearY.Evaluate(), m_linearZ.Evaluate());
        if (m_nKind == KindImpulse) {
            // The impulse's angular part is given in the first collider's
            // axes: without a collider there are none to give it in.
            if (!model.HasCollision())
                return 0.0f;
            mOCS collider;
            model.GetColliderToWorld(0, &collider);
            // Each dot product is the share of the world vector along one collider axis. If the
            // collider's forward points along world (-1, 0, 0), an angular part of (-1, 0, 0)
            // becomes (0, 1, 0). The linear part stays in world axes, and the force branch below
            // passes both parts in world axes.
            angular = mVec3(angular.Dot(collider.right), angular.Dot(collider.forward), angular.Dot(collider.up));
            pBody->ApplyImpulse(0, linear, angular);
        } else
            pBody->ApplyForce(0, linear, angular);
        return 1.0f;
    }

    mVec3 position;
    if (m_nWhere == WhereEventLocation) {
        // Parameters exist only while an event is being handled, and not every event has a
        // location. Without one the push is dropped rather than applied somewhere else.
        gcEventParams const* const pParams = gcEvent::GetCurParams();
        if (!pParams || !pParams->m_pLocation)
            return 0.0f;
        position = pParams->m_pLocation->position;
    } else {
        // An empty helper name skips the search and gives -1. Any index that isn't above 0 uses
        // the position of the model itself.
        int const nNode = m_helper.IsEmpty() ? -1 : model.GetSubObjectIndex(m_helper, 0);
        if (nNode > 0) {
            mOCS frame;
            model.GetSubObjectToWorld(nNode, &frame);
            position = frame.position;
        } else {
            // The frame is refreshed before it is read, so the push lands where the model is now.
            gcBringFrameUpToDate(model);
            position = model.GetLocalToWorld().position;
        }
    }
    if (m_nKind == KindImpulse)
        pBody->ApplyPositionedImpulse(0, position, push);
    else
        pBody->ApplyPositionedForce(0, position, push);
    return 1.0f;
}

void gcDoEntityApplyRigidBodyImpulse::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    char const* const pWhere = m_nWhere == WhereEventLocation ? "EventLocation"
        : m_nWhere == WhereHelper                             ? "Helper"
                                                              : "LinearAngular";
    AppendTextF(pBuffer, ".Apply%sAt%s( %s )", m_nKind == KindImpulse ? "Impulse" : "Force", pWhere,
                m_nWhere == WhereEventLocation ? "" : m_helper.Get());
}

// ---------------------------------------------------------------------------
// Biped shapes

float gcDoEntityBipedSetShape::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return 0.0f;
    // The cast gives null for an entity run by another kind of controller, such as one that isn't
    // a biped, and the action then fails.
    auto* const pController = dcast<gcBipedController*>(pEntity->GetCurrentController());
    if (!pController)
        return 0.0f;
    int const nShape = gcValueToInt(m_shape);
    gcEntity* const pOwner = pController->GetEntity();
    if (!pOwner)
        return 0.0f;
    auto* const pBiped = dcast<eBipedController*>(pOwner->GetModel().GetCurrentPhysicsController());
    if (!pBiped)
        return 0.0f;
    // The index is passed on unchecked; a false result from the body becomes 0.0 here.
    return pBiped->ChangeShape(nShape, mVec3(m_fOffsetX, m_fOffsetY, m_fOffsetZ)) ? 1.0f : 0.0f;
}

void gcDoEntityBipedSetShape::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ".BipedController.SetShape( ");
    gcAppendValueText(pBuffer, m_shape);
    AppendTextF(pBuffer, ", offset{ %.1f, %.1f, %.1f } )", static_cast<double>(m_fOffsetX),
                static_cast<double>(m_fOffsetY), static_cast<double>(m_fOffsetZ));
}

// ---------------------------------------------------------------------------
// Collision masks

float gcDoEntitySetCollisionMask::Evaluate() const
{
    // Works on a copy, so a mask taken from the source never overwrites the stored one, and the
    // action gives a fresh result each time it runs.
    uint32_t nMask = m_nMask;
    if (m_nCopyFromSource != 0) {
        ePhysicsController const* const pSource = BodyOf(m_source.Get(true));
        if (!pSource)
            return 0.0f;
        // The source is read before the target is looked up, so a missing source leaves the
        // target's mask untouched.
        nMask = pSource->GetCollisionMask();
    }
    ePhysicsController* const pBody = BodyOf(m_entity.Get(true));
    if (!pBody)
        return 0.0f;
    pBody->SetCollisionMask(nMask);
    return 1.0f;
}

void gcDoEntitySetCollisionMask::GetText(char* pBuffer) const
{
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, ".SetCollisionMask( ");
    if (m_nCopyFromSource == 0)
        gcAppendMaskText(pBuffer, m_nMask);
    else
        gcAppendReferenceText(pBuffer, m_source);
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Attractors

gcDoEntitySetAttractor::gcDoEntitySetAttractor(cBase* pOwner)
    : gcActionT(pOwner), m_entity(this, gcDesiredEntityHelper::EntityNone),
      m_attractor(this, gcDesiredEntityHelper::EntityNone), m_nodeNumber(this)
{
}

float gcDoEntitySetAttractor::Evaluate() const
{
    gcEntity* const pEntity = m_entity.Get(true);
    if (!pEntity || !pEntity->IsLocallyControlled())
        return 0.0f;
    // The attractor is kept in the common controller state: an entity
    // without controllers has none to keep it in.
    gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState();
    if (!pCommon)
        return 0.0f;
    if (m_nMode == ModeAttract) {
        // Without an attractor the action still counts as done, and an attraction set earlier
        // stays in force.
        gcEntity const* const pAttractor = m_attractor.Get(true);
        if (!pAttractor)
            return 1.0f;
        cName const node = gcDoEntitySpawn::GetNode(m_node, m_nodeNumber);
        pCommon->m_attractorTarget = cHandle(pAttractor);
        // The name is turned into an index on the attractor's model once, here; only the index is
        // kept. -1 stands for no node.
        pCommon->m_nAttractorNode = node.IsEmpty() ? -1 : pAttractor->GetModel().GetSubObjectIndex(node, 0);
    } else if (m_nMode == ModeCancel) {
        // Target and node are cleared together, since an index means nothing without the model it
        // was looked up in.
        pCommon->m_attractorTarget = cHandle();
        pCommon->m_nAttractorNode = -1;
    }
    return 1.0f;
}

void gcDoEntitySetAttractor::GetText(char* pBuffer) const
{
    // A mode other than these two adds no text, just as it changes nothing in Evaluate.
    if (m_nMode == ModeAttract) {
        gcAppendReferenceText(pBuffer, m_entity);
        AppendText(pBuffer, ".AttractTo( ");
        gcAppendReferenceText(pBuffer, m_attractor);
        gcDoEntitySpawn::AppendNodeText(pBuffer, m_node, m_nodeNumber);
        AppendText(pBuffer, " )");
    } else if (m_nMode == ModeCancel) {
        gcAppendReferenceText(pBuffer, m_entity);
        AppendText(pBuffer, ".CancelAttract( )");
    }
}
