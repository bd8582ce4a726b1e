#pragma once
// Real roots of a x^2 + b x + c = 0, shared by the ray and swept-sphere tests.

// Both roots: r1 = (-b + sqrt(disc)) / 2a and r2 = (-b - sqrt(disc)) / 2a.
// |a| <= 0.00001 solves the linear equation (r1 = r2 = -c/b), or fails when
// |b| <= 0.00001 too. Fails, with r1 = r2 = 0, when there is no real root.
bool mSolveQuadratic(float a, float b, float c, float* r1, float* r2);

// The earliest non-negative root in t: the smaller root when both are >= 0,
// else the one that is. Fails, with t = 0, when no root is >= 0.
bool mSolveQuadratic(float a, float b, float c, float* t);
