#pragma once
// Uniform cubic B-spline over caller-owned control points. Segment s, with t
// from 0 to 1, is shaped by the points s - 2 to s + 1; indices are clamped to
// the array, so the first and last points repeat beyond the ends and the
// curve runs into them: with n points, segment 0 at t = 0 is the first point
// and segment n at t = 1 the last.

struct mVec3;

struct mBSpline {
    // *out = the curve at t in segment; count points (at least one), each
    // stride bytes after the previous one, so they may sit inside larger
    // records. out may be one of the points. No points: asserts, out untouched.
    static void Interpolate(int segment, float t, mVec3 const* points, int count, int stride, mVec3* out);
    // The same with the four weights given in place of t.
    static void Interpolate(int segment, float const* weights, mVec3 const* points, int count, int stride, mVec3* out);
};
