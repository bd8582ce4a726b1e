#pragma once
// Random draws scaled from the console-local random source (cIRand): floats,
// integer ranges and, through mVec3::IRandDir, directions. Each function
// takes one draw unless it says otherwise; the number and order of draws is
// behaviour that callers rely on.

// A float in [0, 1): the draw in single precision times 2.3283060e-10.
float mIRand();

// A float in (-1, 1]: 1 - 2 * mIRand().
float mIRandTol();

// An integer in [a, b]: a + trunc((b - a + 1) * mIRand()), limited to b
// (so a > b gives b).
int mIRandIntRange(int a, int b);
