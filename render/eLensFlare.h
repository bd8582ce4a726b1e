#pragma once
// Lens flares: a row of sprites drawn on the screen along the line from the
// screen centre through the projected position of a bright light, fading out
// as the light's image moves away from the centre. The sun of the static
// lights draws its flare once per viewport after the world.
//
// File blocks:
// - eLensFlareSprite, version 2: flags (u32), the sprite handle, offset,
//   scale, alpha, rotation (floats).
// - eLensFlare, version 3: the cObject block; the sprites (an object array,
//   each a polymorphic member of the sprite entry class); the occlusion
//   flags (u32).
// Another version, a failed inner block or an entry of another class skip
// the block and fail the read.
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"

#include <cstdint>

class eCamera;
class eSprite;
class eWorld;
struct mVec3;

// One sprite of a flare and its place on the flare's line.
class eLensFlareSprite : public cBase {
    // Type id 410, parent cBase, created by New.
    C_TYPE(eLensFlareSprite)

public:
    enum : uint32_t {
        // The sprite rolls with its horizontal place on the screen.
        FLAG_ROTATE = 0x1,
    };

    explicit eLensFlareSprite(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // "<sprite name>: O=%5.2f S=%5.2f A=%5.3f" with the offset, the scale
    // and the alpha; the name as the handle gives it ("<none>", "[???]",
    // "( Unnamed )" or the sprite's name). At most 256 bytes with the
    // terminator.
    void GetName(char* pBuffer) const override;
    // The six fields of an entry (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then the sprite.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    uint32_t m_nFlags = 0;
    cHandleT<eSprite> m_sprite;
    // Place along the line: 0 the screen centre, 1 the light's image,
    // negative values beyond the centre on the opposite side.
    float m_fOffset = 0.0f;
    float m_fScale = 1.0f;
    // Stored and named; drawing does not read it.
    float m_fAlpha = 1.0f;
    // Roll in degrees reached at the screen's horizontal edge (FLAG_ROTATE).
    float m_fRotation = 180.0f;
};

class eLensFlare : public cObject {
    // Type id 411, parent cObject, "LensFlares", "lfl", flags 1.
    C_TYPE(eLensFlare)

public:
    // No sprites; the occlusion ray collides with everything.
    explicit eLensFlare(cBase* pOwner) : cObject(pOwner) {}
    // Deletes the sprites, then the object part.
    ~eLensFlare() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, the sprites (copies owned by this flare) and the
    // flags (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then each sprite entry.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Draws the flare of a light at lightPosition shining along
    // lightDirection through the viewing camera, on the screen camera: the
    // sprites along the line from the screen centre through the light's
    // image, faded by its distance from the centre; nothing when the light
    // is off screen or an occlusion ray (eRayCast::Intersect) hits.
    void Draw(eWorld const* pWorld, eCamera const& camera, eCamera const& screenCamera, mVec3 const& lightPosition,
              mVec3 const& lightDirection) const;

    cBaseArrayT<eLensFlareSprite*> m_sprites{this};
    // The collision flags of the occlusion ray.
    uint32_t m_nOcclusionFlags = 0xFFFFFFFFu;
};

// The group of lens flares in a factory.
using eLensFlareGroup = cTypedGroup<412>;
