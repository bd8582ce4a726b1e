#pragma once
// One collision candidate: a piece of a geometry's collision data, as the
// cull bins store it and as casts and contact queries receive it.
#include <cstdint>

class eContactCollector;
class eGeom;
class eShape;
struct mCollideHit;
struct mCollideInfo;
struct mRay;
class mSphere;

class eCollisionInfo {
public:
    // The model or heightmap that owns the shape.
    eGeom const* m_pGeom = nullptr;
    // The mesh shape, heightmap shape or collider shape.
    eShape const* m_pShape = nullptr;
    // Triangle-list index of a mesh shape, tile of a heightmap, else 0.
    uint16_t m_nElement = 0;
    // Collider index within an animated model, passed on with contacts.
    uint16_t m_nSubObject = 0;
    // Handed to the geometry's surface lookup.
    uint16_t m_nSurface = 0;

    // The queries a geometry hands on to the shape this piece names, in the
    // shape's own coordinates (the models' and heightmaps' casts and contact
    // queries); without a shape there is no hit and no contact.
    // A ray: the hit's position, normal and distance.
    bool CastRay(mRay const& ray, mCollideHit* pHit) const;
    // A sphere of radius fRadius swept along the ray from its origin.
    bool CastSphere(mRay const& ray, float fRadius, mCollideHit* pHit) const;
    // 1 when the shape added contacts of the swept spheres, else 0.
    int GetSweptContacts(int nSpheres, mSphere const* pSpheres, mCollideInfo const* pMoves,
                         eContactCollector* pCollector) const;
    // 1 when the shape added contacts of the embedded spheres, else 0.
    int GetEmbedContacts(int nSpheres, mSphere const* pSpheres, eContactCollector* pCollector) const;
};
