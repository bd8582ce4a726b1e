#pragma once
// A general 4x4 matrix, stored row by row: m[i][j] is row i, column j. Used
// where a rotation frame is not enough (texture projection). The default
// constructor leaves the elements undefined.

struct mOCS;

struct mMatrix4 {
    float m[4][4];

    // this = a * b, the standard matrix product; either operand may be this.
    void Xform(mMatrix4 const& a, mMatrix4 const& b);
    // this = src with rows 0, 1 and 2 multiplied by sx, sy and sz (all four
    // elements of each) and row 3 copied: diag(sx, sy, sz, 1) * src.
    void Scale(mMatrix4 const& src, float sx, float sy, float sz);
    // this = the frame as a row-vector matrix: its right, forward and up
    // axes as rows 0 to 2 with a fourth column of 0, its position as row 3
    // with a fourth column of 1. A point p then maps to p * this as the frame
    // places it.
    void SetFrame(mOCS const& frame);
};
