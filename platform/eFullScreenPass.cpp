// Full-screen passes: the orthographic screen set-up and the textured quad
// that screen effects, render targets and the stencil emulation draw with.
// Every quad is a dynamic vertex chunk (vertex format 2) written into the
// current display list and called at once.
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"

namespace {

// World (x, y, z) to view (x, -z, y), row vectors: world z runs up the
// screen, world y into it.
constexpr mMatrix4 kScreenView = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

} // namespace

void eVideoPlatform::SetOrtho(float fTop, float fBottom, float fLeft, float fRight)
{
    Mtx44 projection;
    C_MTXOrtho(projection, fTop, fBottom, fLeft, fRight, 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXGetProjectionv(s_rstate.projection);
    s_rstate.viewMatrix = kScreenView;
    SetLocalToWorld(mOCS::Identity(), mVec3(1.0f, 1.0f, 1.0f));
}

void eVideo::DrawQuad(float fX0, float fZ0, float fX1, float fZ1, mVec4 const& uv, unsigned int nRGBA)
{
    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(1, 0.0f, mVec3(0.0f, 0.0f, 0.0f)))
        return;
    chunk.AddVertexRGBA(fX0, 0.0f, fZ0, nRGBA, uv.x, uv.w);
    chunk.AddVertexRGBA(fX1, 0.0f, fZ0, nRGBA, uv.z, uv.w);
    chunk.AddVertexRGBA(fX1, 0.0f, fZ1, nRGBA, uv.z, uv.y);
    chunk.AddVertexRGBA(fX0, 0.0f, fZ1, nRGBA, uv.x, uv.y);
    chunk.End(nullptr);
    chunk.Draw();
}
