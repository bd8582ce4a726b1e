/*
 * Builds matrices that act on row vectors, so in a product a applies before b.
 */
#include "math/mMatrix4.h"

#include "math/mOCS.h"

void mMatrix4::Xform(mMatrix4 const& a, mMatrix4 const& b)
{
    // The sums go to a temporary because a or b may be this matrix.
    mMatrix4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    *this = r;
}

void mMatrix4::Scale(mMatrix4 const& src, float sx, float sy, float sz)
{
    float const s[3] = {sx, sy, sz};
    for (int i = 0; i < 3; ++i) {
        // Each element reads only its own counterpart, so src may be this matrix.
        for (int j = 0; j < 4; ++j)
            m[i][j] = src.m[i][j] * s[i];
    }
    for (int j = 0; j < 4; ++j)
        m[3][j] = src.m[3][j];
}

void mMatrix4::SetFrame(mOCS const& frame)
{
    mVec3 const* rows[4] = {&frame.right, &frame.forward, &frame.up, &frame.position};
    for (int r = 0; r < 4; ++r) {
        m[r][0] = rows[r]->x;
        m[r][1] = rows[r]->y;
        m[r][2] = rows[r]->z;
        // This column leaves w unchanged, so a direction with w = 0 ignores the position.
        m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}
