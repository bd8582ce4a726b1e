#pragma once
// The contacts of swept and embedded spheres, gathered by kind: sweep
// contacts sorted by distance with only the first touch kept and mesh
// duplicates dropped, embedded contacts, contacts with pass-through surfaces
// and plain ones, at most 32 of each kind. The slide velocity they allow
// comes from the contact-force solver.
#include "math/mOCS.h"
#include "math/mTriangle.h"
#include "math/mVec3.h"

#include <cstdint>

class cBase;
class eGeom;
class eSurface;

// One collected contact, in world space.
struct eContact {
    // Unit, pointing away from the touched geometry.
    mVec3 normal;
    mVec3 position;
    // Sweep contacts: how far the sphere travels before it touches; embedded
    // contacts: how deep it is embedded.
    float distance;
    cBase const* owner;
    eSurface const* surface;
    eGeom const* geom;
    int32_t subIndex;
    // The part of a mesh triangle touched (mTriangle::mTriColPos bits); 0
    // when the contact is not against a mesh triangle.
    uint32_t triColPos;
    mTriangle triangle;
};

class eContactCollector {
public:
    enum eContactType {
        // Found along a sweep: kept sorted, nearest only.
        kSwept = 0,
        // Of a sphere embedded at its start.
        kEmbedded = 1,
        // Against a surface whose flags have bit 0 set.
        kPassThrough = 2,
        // Plain contacts, appended.
        kPlain = 3,
    };
    static constexpr int kNumKinds = 4;
    static constexpr int kMaxContacts = 32;

    // Inserts a contact already in world space.
    void AddContactPoint(eContactType kind, eContact const& contact, bool bKeepAll);
    // Builds a contact from values in the caller's space (toWorld carries
    // them into the world) and inserts it.
    void AddContactPoint(eContactType kind, mVec3 const& position, mVec3 const& normal, float distance,
                         eGeom const* pGeom, int subIndex, cBase const* pOwner, eSurface const* pSurface,
                         bool bKeepAll);
    // The same for a contact against a mesh triangle; a face hit takes the
    // triangle's plane normal unless the kind is embedded.
    void AddContactPoint(eContactType kind, mVec3 const& position, mVec3 const& normal, float distance,
                         eGeom const* pGeom, int subIndex, cBase const* pOwner, eSurface const* pSurface,
                         mTriangle::mTriColPos triColPos, mTriangle const& triangle, bool bKeepAll);

    // Whether contact index of a distance-sorted list of n sweep contacts
    // survives its neighbours on the mesh.
    static bool ValidatePoint(eContact* pList, int index, int n);
    static bool ValidateEdge(eContact* pList, int index, int n);
    static bool ValidateTri(eContact* pList, int index);

    // Appends re-tilted copies of the sweep contacts whose pitch lies in
    // [minPitch, maxPitch] (degrees); true when any qualified.
    bool ClampContactNormals(float minPitch, float maxPitch, float newPitch, bool bSkipEdgesAndVertices);
    // Replaces velocity by the velocity all sweep contacts allow; unchanged
    // without sweep contacts.
    void FindSlideVelocity(mVec3* pVelocity) const;

    // Zeroes the four counts, for the owner before a query.
    void Clear()
    {
        for (int& n : count)
            n = 0;
    }

    mVec3 dir;
    float length;
    mOCS toWorld;
    eContact contacts[kNumKinds][kMaxContacts];
    int32_t count[kNumKinds];

private:
    void InsertSwept(eContact const& contact, bool bKeepAll);
};
