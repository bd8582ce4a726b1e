#pragma once
// The base of every collision shape. A shape is geometry in its own
// coordinates (shape space: X right, Y forward, Z up); every operation gets
// the frame that places shape space in the query's space, composed by the
// caller. Casts and contact queries work in shape space and return contacts
// to the world through the collector's frame.
//
// Collide is a double dispatch: the untyped form calls the other shape's
// typed form for its own class with the parts and frames swapped, and the
// typed form runs the pair test of the two classes (eCollision), turning
// normals round where the test's order differs from the call's, so that
// every normal points from the shape whose untyped Collide was called
// toward the other.
#include "core/cBase.h"
#include "core/cFile.h"
#include "core/cName.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "core/cTypeRegistration.h"
#include "math/mOCS.h"
#include "physics/collision/eCollision.h"

#include <cmath>
#include <cstdint>

class eCollisionInfo;
class eContactCollector;
class eDragAreaUtil;
class eEmbedVolumeCollisionHandler;
class eSweptVolumeCollisionHandler;
class eSurface;
class mSphere;
struct mBox;
struct mCollideInfo;
struct mPlane;
struct mRay;

// The overrides a shape class declares for the queries every class
// answers itself.
#define E_SHAPE_QUERY_OVERRIDES()                                                                                      \
    void Write(cFile& file) const override;                                                                            \
    bool Read(cFile& file, cMemPool* pPool) override;                                                                  \
    void AssignCopy(cBase const* pSource) override;                                                                    \
    bool CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal, float* pDistance)         \
        const override;                                                                                                \
    bool CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info, mVec3* pPoint,        \
                    mVec3* pNormal, float* pHit) const override;                                                       \
    bool GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves, eCollisionInfo const& info,  \
                          eContactCollector* pCollector) const override;                                               \
    bool GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,                              \
                          eContactCollector* pCollector) const override;                                               \
    void GetAABB(mBox* pBox, mOCS const& frame) const override;                                                        \
    void GetInertialTensor(float mass, mVec3* pDiagonal) const override;                                               \
    void GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,             \
                             mVec3* pCentre) const override;                                                           \
    void GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const override;            \
    void GetSupport(mVec3 const& dir, mOCS const& frame, mVec3* pPoint) const override;                                \
    void GetSupport(mVec3 const& dir, mOCS const& frame, eCollisionSupport* pSupport) const override;                  \
    using eShape::Collide;                                                                                             \
    bool Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,           \
                 eCollisionContactInfo* pInfo) const override

// One typed half of the dispatch, declared (Q: "virtual" in the base,
// empty in a class, which adds "override" through E_SHAPE_TYPED_OVERRIDE).
#define E_SHAPE_TYPED_COLLIDE_(T, Q, O)                                                                                \
    Q bool Collide(T const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,              \
                   eCollisionContactInfo* pInfo) const O;
#define E_SHAPE_TYPED_OVERRIDE(T) E_SHAPE_TYPED_COLLIDE_(T, , override)
// The typed halves of the classes that own pair tests (sphere, box): every
// partner class but the cylinder, which they leave to the base.
#define E_SHAPE_PAIR_TEST_OVERRIDES()                                                                                  \
    E_SHAPE_TYPED_OVERRIDE(eBoxShape)                                                                                  \
    E_SHAPE_TYPED_OVERRIDE(eSphereShape)                                                                               \
    E_SHAPE_TYPED_OVERRIDE(eMultiSphereShape)                                                                          \
    E_SHAPE_TYPED_OVERRIDE(eCapsuleShape)                                                                              \
    E_SHAPE_TYPED_OVERRIDE(eConvexHullShape)                                                                           \
    E_SHAPE_TYPED_OVERRIDE(eCompoundShape)                                                                             \
    E_SHAPE_TYPED_OVERRIDE(eMeshShape)                                                                                 \
    E_SHAPE_TYPED_OVERRIDE(eHeightmapShape)

class eShape : public cBase {
    // Type id 551, parent cBase, abstract.
    C_ABSTRACT_TYPE(eShape)

public:
    // A direction within this of 1 (dot product) is parallel to a face
    // normal or axis; within this of 0 perpendicular to an edge.
    static constexpr float kParallelTolerance = 4.999999873689376e-05f;

    // Name empty, surface and node index 0, bounding radius -1.
    explicit eShape(cBase* pOwner) : cBase(pOwner) {}
    eShape& operator=(eShape const&) = default;

    // The shape block, version 1: name, surface index, node index, local
    // frame (position, then the rows X, Y, Z).
    void Write(cFile& file) const override;
    // False, the shape unchanged and the file at the block's end, for a
    // version other than 1 or a damaged block.
    bool Read(cFile& file, cMemPool* pPool) override;

    void AssignCopy(cBase const* pSource) override = 0;
    virtual bool CanSweep() const { return false; }
    virtual bool CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal,
                         float* pDistance) const = 0;
    virtual bool CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info, mVec3* pPoint,
                            mVec3* pNormal, float* pHit) const = 0;
    virtual bool GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                  eCollisionInfo const& info, eContactCollector* pCollector) const = 0;
    virtual bool GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                  eContactCollector* pCollector) const = 0;
    virtual eSweptVolumeCollisionHandler* GetCollisionHandler(mCollideInfo const& move) const;
    virtual eEmbedVolumeCollisionHandler* GetCollisionHandler(mVec3 const& position) const;
    virtual void GetAABB(mBox* pBox, mOCS const& frame) const = 0;
    // Contacts with normals from this shape toward pOther, appended to info.
    virtual bool Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                         eCollisionContactInfo* pInfo) const = 0;
    // The typed half: pOther started the pair; normals from pOther toward
    // this shape.
    E_SHAPE_TYPED_COLLIDE_(eBoxShape, virtual, )
    E_SHAPE_TYPED_COLLIDE_(eSphereShape, virtual, )
    E_SHAPE_TYPED_COLLIDE_(eMultiSphereShape, virtual, )
    E_SHAPE_TYPED_COLLIDE_(eCapsuleShape, virtual, )
    E_SHAPE_TYPED_COLLIDE_(eCylinderShape, virtual, )
    E_SHAPE_TYPED_COLLIDE_(eConvexHullShape, virtual, )
    E_SHAPE_TYPED_COLLIDE_(eCompoundShape, virtual, )
    E_SHAPE_TYPED_COLLIDE_(eMeshShape, virtual, )
    E_SHAPE_TYPED_COLLIDE_(eHeightmapShape, virtual, )
    virtual void GetInertialTensor(float mass, mVec3* pDiagonal) const = 0;
    virtual float GetVolume() const = 0;
    // The volume below the plane (n . x < d) of the shape placed by frame,
    // its centre, and the submerged surface added to the drag utility.
    virtual void GetVolumeUnderPlane(eDragAreaUtil* pDrag, mPlane const& plane, mOCS const& frame, float* pVolume,
                                     mVec3* pCentre) const;
    virtual void GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const;
    // The point farthest along dir.
    virtual void GetSupport(mVec3 const& dir, mOCS const& frame, mVec3* pPoint) const;
    // The feature extreme along -dir.
    virtual void GetSupport(mVec3 const& dir, mOCS const& frame, eCollisionSupport* pSupport) const;
    virtual bool NeedsRollingFriction(float* pRadius) const;

    // 0.49 times the smallest extent of the shape's box in shape space.
    void ComputeMinAxis();

    cName const& GetName() const { return m_name; }
    using cBase::GetName;
    float GetRadius() const { return m_fRadius; }
    float GetMinAxis() const { return m_fMinAxis; }

    cName m_name;
    int32_t m_nSurfaceIndex = 0;
    int32_t m_nNodeIndex = 0;
    mOCS m_localFrame = mOCS::Identity();
    float m_fRadius = -1.0f;
    float m_fMinAxis = 0.0f;

protected:
    // The surface the info's geometry gives for its surface index; null
    // without a geometry.
    static eSurface const* SurfaceOf(eCollisionInfo const& info);
    // The owner of the info's geometry.
    static cBase const* OwnerOf(eCollisionInfo const& info);
    // A pair test's result; on true every normal in info turned round.
    static bool Negated(bool bResult, eCollisionContactInfo* pInfo);
    // The contact loops against one solid (physics/collision/eShapeContacts.h).
    template <class Solid>
    static bool AddSweptContacts(Solid const& solid, int count, mSphere const* pSpheres, mCollideInfo const* pMoves,
                                 eCollisionInfo const& info, eContactCollector* pCollector, bool bFirstOnly);
    template <class Solid>
    static bool AddEmbedContacts(Solid const& solid, int count, mSphere const* pSpheres, eCollisionInfo const& info,
                                 eContactCollector* pCollector, bool bFirstOnly);

    // Reads a class block of a version from nMinVersion to nMaxVersion (1
    // by default) around the shape block: readFields reads the class's
    // fields (into the caller's temporaries; the block tells the version)
    // and says whether they are sound. False, the file at the class block's
    // end and the shape's base fields as before, when either block is
    // refused or damaged or the fields are not sound.
    template <class ReadFields>
    bool ReadClassBlock(cFile& file, cMemPool* pPool, ReadFields readFields, unsigned int nMinVersion = 1,
                        unsigned int nMaxVersion = 1);
    // Writes a class block of the version (1 by default) around the shape
    // block.
    template <class WriteFields>
    void WriteClassBlock(cFile& file, WriteFields writeFields, unsigned int nVersion = 1) const;
    // A class block whose own fields are sizes (floats): read, each must be
    // finite and non-negative and accept() may refuse them further (it runs
    // inside the block, so what it refuses is read as if never stored).
    template <int N, class Accept>
    bool ReadSizeBlock(cFile& file, cMemPool* pPool, float (&sizes)[N], Accept accept);
    template <int N>
    void WriteSizeBlock(cFile& file, float const (&sizes)[N]) const
    {
        WriteClassBlock(file, [&](cWriteBlock& block) {
            for (float s : sizes)
                block.Write(s);
        });
    }

private:
    struct BaseFields {
        cName name;
        int32_t nSurfaceIndex;
        int32_t nNodeIndex;
        mOCS localFrame;
        float fRadius;
        float fMinAxis;
    };
    BaseFields SaveBaseFields() const
    {
        return {m_name, m_nSurfaceIndex, m_nNodeIndex, m_localFrame, m_fRadius, m_fMinAxis};
    }
    void RestoreBaseFields(BaseFields const& f)
    {
        m_name = f.name;
        m_nSurfaceIndex = f.nSurfaceIndex;
        m_nNodeIndex = f.nNodeIndex;
        m_localFrame = f.localFrame;
        m_fRadius = f.fRadius;
        m_fMinAxis = f.fMinAxis;
    }
};

template <class ReadFields>
bool eShape::ReadClassBlock(cFile& file, cMemPool* pPool, ReadFields readFields, unsigned int nMinVersion,
                            unsigned int nMaxVersion)
{
    uint32_t const nFailures = file.GetFailureCount();
    BaseFields const saved = SaveBaseFields();
    bool bSound = false;
    {
        cReadBlock block(file, nMaxVersion, true);
        if (block.GetVersion() >= nMinVersion && block.GetVersion() <= nMaxVersion && eShape::Read(file, pPool))
            bSound = readFields(block);
        if (!bSound)
            block.Skip();
    }
    if (bSound && file.GetFailureCount() == nFailures)
        return true;
    RestoreBaseFields(saved);
    return false;
}

template <int N, class Accept>
bool eShape::ReadSizeBlock(cFile& file, cMemPool* pPool, float (&sizes)[N], Accept accept)
{
    return ReadClassBlock(file, pPool, [&](cReadBlock& block) {
        for (float& s : sizes)
            block.Read(s);
        for (float s : sizes)
            if (!std::isfinite(s) || s < 0.0f)
                return false;
        return accept();
    });
}

template <class WriteFields>
void eShape::WriteClassBlock(cFile& file, WriteFields writeFields, unsigned int nVersion) const
{
    cWriteBlock block(file, nVersion);
    eShape::Write(file);
    writeFields(block);
    block.End();
}
