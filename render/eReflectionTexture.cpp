/*
 * Draws the world mirrored in a plane into a render target and binds the result as a texture.
 * Apply decides whether the target already holds this texture's current image; if not,
 * DrawReflection builds a mirrored camera, culls the world into a local queue and draws it. The
 * pass runs in the middle of another view's drawing, so it must put back the global camera, fog,
 * winding and sort state it touches.
 */
#include "render/eReflectionTexture.h"

#include "math/mOCS.h"
#include "math/mPlane.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eNestedBlock.h"
#include "render/eRenderTarget.h"
#include "world/eWorld.h"

namespace {
constexpr unsigned int kReflectionVersion = 2;
// Version 1 blocks end before the clear colour.
constexpr unsigned int kOldestReflectionVersion = 1;
} // namespace

C_TYPE_DEFINE(eReflectionTexture, eVirtualTexture, .m_nTypeId = 288);

// Null when the source handle does not resolve or names something other than a render target;
// Apply then binds nothing.
eRenderTarget* eReflectionTexture::GetTarget() const { return dcast<eRenderTarget*>(m_hSource.Get()); }

void eReflectionTexture::Write(cFile& file) const
{
    eWriteNestedBlock(file, kReflectionVersion, [&](cWriteBlock& block) {
        eVirtualTexture::Write(file);
        block.Write(m_planeNormal.x);
        block.Write(m_planeNormal.y);
        block.Write(m_planeNormal.z);
        block.Write(m_fPlaneOffset);
        block.Write(m_nClearColor);
    });
}

bool eReflectionTexture::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kReflectionVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is checked before the base part is parsed, and either failure skips to the
    // block's end.
    if (nVersion < kOldestReflectionVersion || nVersion > kReflectionVersion || !eVirtualTexture::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    block.Read(m_planeNormal.x);
    block.Read(m_planeNormal.y);
    block.Read(m_planeNormal.z);
    block.Read(m_fPlaneOffset);
    // A version 1 block leaves the clear colour at the value it had before the read.
    if (nVersion >= 2)
        block.Read(m_nClearColor);
    return true;
}

void eReflectionTexture::AssignCopy(cBase const* pSource)
{
    auto const* pTexture = dcast<eReflectionTexture const*>(pSource);
    if (!pTexture)
        return;
    eVirtualTexture::AssignCopy(pTexture);
    m_planeNormal = pTexture->m_planeNormal;
    m_fPlaneOffset = pTexture->m_fPlaneOffset;
    m_nClearColor = pTexture->m_nClearColor;
}

void eReflectionTexture::Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const
{
    eRenderTarget* pTarget = GetTarget();
    // Also ends the recursion: a mirrored surface that uses this same texture gets here while the
    // target is still being drawn into.
    if (!pTarget || pTarget->m_bSelected)
        return;
    // Redraws when the target was last selected for another texture or under another stamp, so
    // further surfaces using this texture under the same stamp reuse the image. Without a camera
    // the target is bound with whatever it holds.
    if (pCamera && (pTarget->m_nSelectHandle != GetHandle() || pTarget->m_nSelectStamp != eRenderTarget::s_nMagicNum))
        DrawReflection(pTarget, *pCamera, pWorld);
    pTarget->Apply(nSlot, pCamera, pWorld);
}

void eReflectionTexture::DrawReflection(eRenderTarget* pTarget, eCamera const& viewer, eWorld const* pWorld) const
{
    mPlane plane;
    plane.normal = m_planeNormal;
    plane.dist = m_fPlaneOffset;
    mOCS mirror;
    plane.GetMirrorMatrix(&mirror);
    mOCS pose;
    // The position is mirrored as a point and the basis as directions. For a mirror in the plane y
    // = 0, a viewer at height 3 gets a camera at height -3, looking up where the viewer looks
    // down.
    pose.position.Xform(viewer.m_cameraToWorld.position, mirror);
    pose.mBasis::Xform(viewer.m_cameraToWorld, mirror);

    // The pass's fog names its own camera: the frame's fog is put back
    // afterwards.
    eCamera const* pFogCamera = eVideoPlatform::s_rstate.pFogCamera;

    // The pass's camera and queue live for this pass only (the queue's
    // records, some 150 KB, on the stack: the frame allocates nothing).
    eCamera camera;
    eViewport const viewport(0, 0, pTarget->m_nWidth, pTarget->m_nHeight);
    camera.SetViewport(&viewport, true);
    // The viewer's own frustum is reused so that the mirrored image lines up with the screen
    // positions at which it is sampled.
    camera.SetFrustum(viewer.m_localFrustum);
    camera.m_pWorld = viewer.m_pWorld;
    camera.m_pRoom = viewer.m_pRoom;
    camera.SetCameraToWorld(pose, true);
    eVideo::SetCamera(camera);

    eCameraBins bins(s_nReflectionCullFlags, pWorld);
    // Without a world the queue stays empty, but the target is still selected and unselected.
    if (pWorld)
        pWorld->Cull(camera, camera.m_worldFrustum, camera.m_cameraToWorld.position, &bins, 0, nullptr, 1.0f);

    // Selecting under this texture's own handle is what lets the test in Apply recognise the image
    // later.
    pTarget->Select(cHandleT<eTexture>(this), true, true, m_nClearColor, nullptr);
    // Mirroring turns the winding of every triangle.
    eVideo::SetFlippedBFCMode(true);
    bins.Draw(true);
    // Must be undone before the outer view resumes, or its triangles would be culled on the wrong
    // side.
    eVideo::SetFlippedBFCMode(false);
    pTarget->Unselect();

    // The viewer's camera returns first, then the fog saved before the pass, which may name a
    // different camera.
    eVideo::SetCamera(viewer);
    eVideo::SetFogInfo(pFogCamera);
    // This static is shared by all queues, so a value left by the pass's own queue would otherwise
    // carry over into the interrupted one.
    eCameraBins::s_nLastSortFlags = 0xFFFF;
}
