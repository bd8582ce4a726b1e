#pragma once
// A rigid group of child shapes. Each child is a whole shape whose local
// frame places it in the compound's shape space; queries are carried into
// each child (a point q as R (q - p), a direction u as R u, R the child's
// basis rows and p its position) and the answers carried back (p + Rt a,
// Rt b). A box around all children, in the compound's shape space, gives
// the pair tests a separating axis when no child touches.
//
// Its block is the shape block and the children as an owning array of
// polymorphic members. The read fails, leaving the compound without
// children, when a child is missing, of a class that is not a shape or
// fails its own read, when there are more than kMaxChildren, when the
// children's bounds are not finite (a child placed out of reach), or when
// compounds are nested more than kMaxNesting deep (a hostile file must not
// run the reader's recursion out of stack). The queries take every child
// to be a shape: code that builds a compound adds no empty slot.
//
// Choices: a compound whose children hold no volume gives each child an
// equal share of the mass, so its inertia stays finite; a child's
// direction-independent drag area (extraArea) stays in the child's own drag
// utility and only its triangles reach the compound's.
#include "core/cBaseArray.h"
#include "physics/collision/eShape.h"

class eCompoundShape : public eShape {
    // Type id 557, parent eShape.
    C_TYPE(eCompoundShape)

public:
    // The most children a compound reads (the children's volumes and
    // centres are fixed scratch of 256).
    static constexpr int kMaxChildren = 256;
    // The deepest nesting of compounds a read accepts: a compound holding
    // compounds counts 2.
    static constexpr int kMaxNesting = 8;
    // The most query spheres the swept and embedded queries take.
    static constexpr int kMaxQuerySpheres = 4;

    // No children; the box unset until read (or UpdateBounds).
    explicit eCompoundShape(cBase* pOwner) : eShape(pOwner), m_children(this) {}
    ~eCompoundShape() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    bool CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal,
                 float* pDistance) const override;
    bool CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info, mVec3* pPoint,
                    mVec3* pNormal, float* pHit) const override;
    bool GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves, eCollisionInfo const& info,
                          eContactCollector* pCollector) const override;
    bool GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                          eContactCollector* pCollector) const override;
    void GetAABB(mBox* pBox, mOCS const& frame) const override;
    using eShape::Collide;
    bool Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                 eCollisionContactInfo* pInfo) const override;
    E_SHAPE_TYPED_OVERRIDE(eBoxShape)
    E_SHAPE_TYPED_OVERRIDE(eSphereShape)
    E_SHAPE_TYPED_OVERRIDE(eMultiSphereShape)
    E_SHAPE_TYPED_OVERRIDE(eCapsuleShape)
    E_SHAPE_TYPED_OVERRIDE(eCylinderShape)
    E_SHAPE_TYPED_OVERRIDE(eConvexHullShape)
    E_SHAPE_TYPED_OVERRIDE(eCompoundShape)
    E_SHAPE_TYPED_OVERRIDE(eMeshShape)
    E_SHAPE_TYPED_OVERRIDE(eHeightmapShape)
    void GetInertialTensor(float mass, mVec3* pDiagonal) const override;
    float GetVolume() const override;
    void GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,
                             mVec3* pCentre) const override;
    void GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const override;

    // The box around all children as a box shape and the frame that places
    // it, for the compound placed by frame.
    void GetBoxShape(mOCS const& frame, eBoxShape* pBox, mOCS* pBoxFrame) const;
    // Child i's frame in the world when the compound is placed by frame.
    void GetChildFrame(int i, mOCS const& frame, mOCS* pChildFrame) const;
    // Sets the bounding radius, the box and the minimum axis from the
    // children, as a read does; for compounds built at run time.
    void UpdateBounds();

    int GetChildCount() const { return m_children.GetSize(); }
    eShape const* GetChild(int i) const { return m_children[i]; }

    cBaseArrayT<eShape*> m_children;
    mVec3 m_boxCentre{0, 0, 0};
    mVec3 m_boxHalfExtents{0, 0, 0};
};
