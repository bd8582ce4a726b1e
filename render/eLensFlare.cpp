/*
 * Stores, copies and draws a flare made of sprite entries strung along a line on the screen. Draw
 * projects the light through the viewing camera, gives up when it is off screen or blocked, then
 * places each entry at a multiple of the light's image position and draws it through the screen
 * camera. One fade value, worked out once per call, dims the whole flare. Loading nests: the
 * flare's block contains its entries, and an entry that fails makes the flare fail too.
 */
#include "render/eLensFlare.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "effects/eSprite.h"
#include "physics/dynamics/eRayCast.h"
#include "render/eCamera.h"
#include "render/eNestedBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Write stamps these versions and Read accepts no other, so raising one makes files already saved
// unreadable.
constexpr unsigned int kSpriteVersion = 2;
constexpr unsigned int kFlareVersion = 3;
// The longest name GetName writes, with the terminator.
constexpr size_t kNameSize = 256;
} // namespace

C_TYPE_DEFINE(eLensFlareSprite, cBase, .m_nTypeId = 410);
C_TYPE_DEFINE(eLensFlare, cObject, .m_nTypeId = 411, .m_pDataDir = "LensFlares", .m_pFileExt = "lfl", .m_nFlags = 1);

// ---------------------------------------------------------------------------
// Sprite entries

void eLensFlareSprite::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSpriteVersion, [&](cWriteBlock& block) {
        block.Write(static_cast<unsigned int>(m_nFlags));
        m_sprite.Write(block);
        block.Write(m_fOffset);
        block.Write(m_fScale);
        block.Write(m_fAlpha);
        block.Write(m_fRotation);
    });
}

bool eLensFlareSprite::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSpriteVersion, [&](cReadBlock& block) {
        // Everything goes into locals first, and a risen failure count returns before the members
        // are touched, so a truncated entry keeps its former values.
        uint32_t const nFailures = file.GetFailureCount();
        unsigned int nFlags = 0;
        block.Read(nFlags);
        cHandleT<eSprite> sprite;
        sprite.Read(block, pPool);
        float values[4] = {m_fOffset, m_fScale, m_fAlpha, m_fRotation};
        // One call reads the four floats, in the order Write emits them: offset, scale, alpha,
        // rotation.
        block.Read(4, values);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_nFlags = nFlags;
        m_sprite = sprite;
        m_fOffset = values[0];
        m_fScale = values[1];
        m_fAlpha = values[2];
        m_fRotation = values[3];
        return true;
    });
}

void eLensFlareSprite::GetName(char* pBuffer) const
{
    // The caller's buffer must hold kNameSize bytes; a longer sprite name is cut off there. Offset
    // 0.5 with scale and alpha 1 gives "O= 0.50 S= 1.00 A=1.000" after the name.
    std::snprintf(pBuffer, kNameSize, "%s: O=%5.2f S=%5.2f A=%5.3f", m_sprite.GetName(), static_cast<double>(m_fOffset),
                  static_cast<double>(m_fScale), static_cast<double>(m_fAlpha));
}

void eLensFlareSprite::AssignCopy(cBase const* pSource)
{
    auto const* pSprite = dcast<eLensFlareSprite const*>(pSource);
    if (!pSprite || pSprite == this)
        return;
    m_nFlags = pSprite->m_nFlags;
    m_sprite = pSprite->m_sprite;
    m_fOffset = pSprite->m_fOffset;
    m_fScale = pSprite->m_fScale;
    m_fAlpha = pSprite->m_fAlpha;
    m_fRotation = pSprite->m_fRotation;
}

void eLensFlareSprite::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_sprite.Get(), pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// Flares

eLensFlare::~eLensFlare() = default;

void eLensFlare::Write(cFile& file) const
{
    eWriteNestedBlock(file, kFlareVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_sprites.Write(block);
        block.Write(static_cast<unsigned int>(m_nOcclusionFlags));
    });
}

bool eLensFlare::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kFlareVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        // Entries are read as such: an object of another class stored in
        // their place fails the flare.
        if (!m_sprites.Read(block))
            return false;
        unsigned int nFlags = 0;
        block.Read(nFlags);
        if (file.GetFailureCount() != nFailures)
            return false;
        // Only the flags are held back until the count is checked; the object part and the sprites
        // have been read straight into the flare by then.
        m_nOcclusionFlags = nFlags;
        return true;
    });
}

void eLensFlare::AssignCopy(cBase const* pSource)
{
    auto const* pFlare = dcast<eLensFlare const*>(pSource);
    if (!pFlare || pFlare == this)
        return;
    cObject::operator=(*pFlare);
    m_sprites = pFlare->m_sprites;
    m_nOcclusionFlags = pFlare->m_nOcclusionFlags;
}

void eLensFlare::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_sprites.GetSize(); ++i)
        cVisitReference(nMask, this, m_sprites[i], pVisitor, pData, nFlags);
}

void eLensFlare::Draw(eWorld const* pWorld, eCamera const& camera, eCamera const& screenCamera,
                      mVec3 const& lightPosition, mVec3 const& lightDirection) const
{
    if (m_sprites.GetSize() == 0)
        return;
    mVec3 const& eye = camera.m_cameraToWorld.position;
    float const dx = lightPosition.x - eye.x, dy = lightPosition.y - eye.y, dz = lightPosition.z - eye.z;
    float const d = std::sqrt(dx * dx + dy * dy + dz * dz);

    // The light's image, measured from the centre of the camera's screen box.
    mVec3 image;
    if (!camera.XformWorldToScreen(lightPosition, &image, -1, -1))
        return;

    // Hidden when anything lies between the eye and the light; without a
    // world nothing can.
    eRayCast ray;
    ray.m_nCollisionMask = m_nOcclusionFlags;
    ray.m_bStopAtFirstHit = true;
    // The ray runs against the light's travel, starting a little way along it from the eye. With
    // the eye at the origin and lightDirection (0, 0, -1), it starts at (0, 0, 0.1) and points
    // along (0, 0, 1).
    ray.m_ray.origin =
        mVec3(eye.x - 0.1f * lightDirection.x, eye.y - 0.1f * lightDirection.y, eye.z - 0.1f * lightDirection.z);
    ray.m_ray.dir = mVec3(-lightDirection.x, -lightDirection.y, -lightDirection.z);
    ray.m_ray.length = d;
    if (pWorld && ray.Intersect(pWorld, nullptr))
        return;

    float const r = std::sqrt(image.x * image.x + image.y * image.y);
    // A light exactly at the centre has r = 0; the zero direction avoids the division and puts all
    // the sprites at the centre.
    float const ux = r != 0.0f ? image.x / r : 0.0f, uy = r != 0.0f ? image.y / r : 0.0f;
    float n, f, left, right, top, bottom;
    screenCamera.m_localFrustum.GetOrtho(&n, &f, &left, &right, &top, &bottom);
    float const hw = 0.5f * std::fabs(right - left), hh = 0.5f * std::fabs(top - bottom);
    float const m = std::min(hw, hh);
    // The smaller half extent sets the reach of the fade. With half sizes 320 and 240 and the
    // image at (120, 0), r is 120 and fade is 1 - 120 / 240 = 0.5; from r = 240 on nothing is
    // drawn. A zero extent also ends here, since r < 0 never holds.
    float const fade = r < m ? 1.0f - r / m : 0.0f;
    if (fade == 0.0f)
        return;

    for (int i = 0; i < m_sprites.GetSize(); ++i) {
        eLensFlareSprite const* pEntry = m_sprites[i];
        eSprite const* pSprite = pEntry ? pEntry->m_sprite.Get() : nullptr;
        if (!pSprite)
            continue;
        // Direction times r is the image position again, so the offset scales it: with the image
        // at (120, 0), offset 0.5 gives qx = 60 and offset -1 gives -120.
        float const qx = ux * pEntry->m_fOffset * r, qy = uy * pEntry->m_fOffset * r;
        // Roll grows linearly with qx and changes sign across the centre: rotation 180 at qx = 60
        // and hw = 320 gives 33.75 degrees.
        float const roll =
            (pEntry->m_nFlags & eLensFlareSprite::FLAG_ROTATE) && hw != 0.0f ? pEntry->m_fRotation * qx / hw : 0.0f;
        mOCS frame;
        frame.SetHPR(0.0f, 0.0f, roll);
        float const scale = pEntry->m_fScale;
        // Scaling the axes sizes the sprite, and has to follow SetHPR, which sets them.
        for (mVec3* pAxis : {&frame.right, &frame.forward, &frame.up})
            *pAxis = mVec3(scale * pAxis->x, scale * pAxis->y, scale * pAxis->z);
        // The screen's vertical maps to the frame's z, with y left at 0.
        frame.position = mVec3(qx, 0.0f, qy);
        pSprite->Draw(screenCamera, frame, nullptr, nullptr, fade);
    }
}
