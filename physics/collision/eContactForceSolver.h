#pragma once
// The slide velocity of a swept volume against several contacts at once:
// non-negative forces f_i along the contact normals n_i such that
// v' = v + sum f_i n_i moves into no contact (n_i . v' >= 0), with f_i = 0
// wherever v' leaves a contact. The contact-force problem is solved by
// pivoting: contacts are driven to zero one at a time while the clamped and
// free sets are kept, each step a small system solved by elimination.
#include "math/mVec3.h"

struct eContact;

class eContactForceSolver {
public:
    static constexpr int kMaxContacts = 32;

    // Replaces velocity by the slide velocity for the n contacts (only their
    // normals are read); the zero velocity when the method breaks down.
    void ComputeForces(mVec3* pVelocity, eContact const* pContacts, int n);

    // Raises the acceleration of contact d to zero, moving contacts between
    // the clamped and free sets on the way.
    void DriveToZero(int d, int n);
    // The step direction of the forces for driving d.
    void FDirection(int d, int n);
    // The largest step along the direction before a set changes, and the
    // contact that limits it (-1: none).
    void MaxStep(int d, float* pStep, int* pLimiting, int n);
    // Solves the k x k system matrix x = b with row scaling and partial
    // pivoting; false for a singular system.
    static bool GaussianElimination(float matrix[][kMaxContacts], float* x, float* b, int k);

    float force[kMaxContacts];
    float forceDelta[kMaxContacts];
    float matrix[kMaxContacts][kMaxContacts];
    float accel[kMaxContacts];
    float accelDelta[kMaxContacts];
    bool clamped[kMaxContacts];
    bool notClamped[kMaxContacts];
    bool failed;
};
