/*
 * Stores, loads, lays out and draws a textured rectangle. Write and Read walk the same field
 * order, so the two must change together, along with kVersion. Texture corners are kept normalised
 * and are converted to and from texels through the size of the material's first texture. Both
 * drawing paths ask GetDrawArea for the material and the lower-left corner, then select the
 * material, apply its per-draw values, fill one vertex batch, end it and draw it. The layout
 * helpers are static and touch no sprite: they turn an origin, a box and a pivot into a position
 * or a frame.
 */
#include "effects/eSprite.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "core/cWriteBlock.h"
#include "platform/eColor.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTexture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned int kVersion = 4;
// Version 3 holds the same fields with the texture coordinates in texels.
constexpr unsigned int kTexelVersion = 3;
// The most quads one batch takes (BeginQuads refuses more vertices).
constexpr int kMaxBatchQuads = 65535 / 4;
// The drop shadow's displacement: right and down.
constexpr float kShadowOffset = 1.5f;

// The texture corners of lower-left, lower-right, upper-right, upper-left for
// a rotation; rotations other than 1 and 2 lie upright.
void RotatedCorners(eSprite const& sprite, mVec2 (&uv)[4])
{
    float const ua = sprite.m_texCoord1.x, va = sprite.m_texCoord1.y;
    float const ub = sprite.m_texCoord2.x, vb = sprite.m_texCoord2.y;
    switch (sprite.m_nTexRotation) {
    // With a texture rectangle from (0, 0) to (1, 1), case 1 puts (0, 0), the image's top-left, at
    // the upper-right vertex and (0, 1), its bottom-left, at the upper-left: a clockwise quarter
    // turn. Case 2 puts (0, 0) at the lower-left vertex instead.
    case 1: uv[0] = {ub, vb}, uv[1] = {ub, va}, uv[2] = {ua, va}, uv[3] = {ua, vb}; break;
    case 2: uv[0] = {ua, va}, uv[1] = {ua, vb}, uv[2] = {ub, vb}, uv[3] = {ub, va}; break;
    default: uv[0] = {ua, vb}, uv[1] = {ub, vb}, uv[2] = {ub, va}, uv[3] = {ua, va}; break;
    }
}

// Goes counter-clockwise from the lower left, the order in which RotatedCorners fills uv. Changing
// one of the two orders alone would twist the image.
void AddQuad(eDynamicVertChunk& chunk, mVec2 const& corner, mVec2 const& size, eColor colour, mVec2 const (&uv)[4])
{
    chunk.AddVertex(corner.x, 0.0f, corner.y, colour, uv[0].x, uv[0].y);
    chunk.AddVertex(corner.x + size.x, 0.0f, corner.y, colour, uv[1].x, uv[1].y);
    chunk.AddVertex(corner.x + size.x, 0.0f, corner.y + size.y, colour, uv[2].x, uv[2].y);
    chunk.AddVertex(corner.x, 0.0f, corner.y + size.y, colour, uv[3].x, uv[3].y);
}

// The batch's bounding radius about the frame origin.
float Radius(mVec2 const& size) { return 0.5f * std::sqrt(size.x * size.x + size.y * size.y); }

// Nearest whole number, halves away from zero.
float RoundHalfAway(float t) { return t >= 0.0f ? std::trunc(t + 0.5f) : std::trunc(t - 0.5f); }

// Sprite materials draw their first texture.
eTexture const* FirstTexture(eSpriteMtl const* pMaterial)
{
    return pMaterial ? pMaterial->m_textures[0].Get() : nullptr;
}

} // namespace

C_TYPE_DEFINE(eSprite, cObject, .m_nTypeId = 61, .m_pDataDir = "Sprites", .m_pFileExt = "spr", .m_nFlags = 5);

eSprite::~eSprite() = default;

void eSprite::Write(cFile& file) const
{
    cWriteBlock block(file, kVersion);
    cObject::Write(file);
    block.Write(m_nTexRotation);
    block.Write(m_size.x);
    block.Write(m_size.y);
    m_material.Write(block);
    block.Write(m_texCoord1.x);
    block.Write(m_texCoord1.y);
    block.Write(m_texCoord2.x);
    block.Write(m_texCoord2.y);
    block.Write(m_centreOffset.x);
    block.Write(m_centreOffset.y);
    block.End();
}

bool eSprite::Read(cFile& file, cMemPool* pPool)
{
    // The count is taken before the block is opened and compared once after the last field, so a
    // failure in any of the reads between is noticed without testing each one.
    uint32_t const nFailures = file.GetFailureCount();
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the object part is not read from a block of unknown layout.
    if ((nVersion != kVersion && nVersion != kTexelVersion) || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Same order as Write. The values go straight into the members, so a read that fails further
    // on can leave the sprite partly changed.
    block.Read(m_nTexRotation);
    block.Read(m_size.x);
    block.Read(m_size.y);
    m_material.Read(block, pPool);
    block.Read(m_texCoord1.x);
    block.Read(m_texCoord1.y);
    block.Read(m_texCoord2.x);
    block.Read(m_texCoord2.y);
    block.Read(m_centreOffset.x);
    block.Read(m_centreOffset.y);
    // A block cut short or damaged inside is no sprite.
    if (file.GetFailureCount() != nFailures)
        return false;
    // The members still hold texels here, and the material has to be read already because the
    // setters divide by its texture's size: texel 32 of a 128-texel width becomes 0.25. Each
    // member is passed as its own source, which works because the setter builds the whole result
    // before assigning it.
    if (nVersion == kTexelVersion) {
        SetTexCoord1(m_texCoord1);
        SetTexCoord2(m_texCoord2);
    }
    return true;
}

void eSprite::AssignCopy(cBase const* pSource)
{
    auto const* pSprite = dcast<eSprite const*>(pSource);
    if (!pSprite || pSprite == this)
        return;
    // The base assignment covers only the object part. The sprite's fields are copied one by one
    // below, so a new member has to be added to this list as well as to Read and Write.
    cObject::operator=(*pSprite);
    m_nTexRotation = pSprite->m_nTexRotation;
    m_material = pSprite->m_material;
    m_size = pSprite->m_size;
    m_texCoord1 = pSprite->m_texCoord1;
    m_texCoord2 = pSprite->m_texCoord2;
    m_centreOffset = pSprite->m_centreOffset;
}

void eSprite::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                              unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The sprite itself, not pFrom, is named as the holder of this reference. The cast is there
    // because the visitor takes mutable objects.
    cVisitReference(nMask, this, const_cast<eSpriteMtl*>(m_material.Get()), pVisitor, pData, nFlags);
}

bool eSprite::GetTextureSize(mVec2& size) const
{
    eTexture const* pTexture = FirstTexture(m_material.Get());
    if (!pTexture) {
        // The size is set on failure too, so a caller may ignore the result. DrawTiled does so and
        // relies on the zeros to stop it.
        size = mVec2(0.0f, 0.0f);
        return false;
    }
    size = mVec2(static_cast<float>(pTexture->m_nWidth), static_cast<float>(pTexture->m_nHeight));
    return true;
}

bool eSprite::SetTexCoord1(mVec2 const& texels)
{
    mVec2 size;
    if (!GetTextureSize(size))
        return false;
    m_texCoord1 = mVec2(texels.x / size.x, texels.y / size.y);
    return true;
}

bool eSprite::SetTexCoord2(mVec2 const& texels)
{
    mVec2 size;
    if (!GetTextureSize(size))
        return false;
    m_texCoord2 = mVec2(texels.x / size.x, texels.y / size.y);
    return true;
}

mVec2 eSprite::GetTexCoord1() const
{
    mVec2 size;
    if (!GetTextureSize(size))
        return m_texCoord1;
    // Rounding removes the small error that dividing in SetTexCoord1 and multiplying here can
    // leave: texel 33 of 100 may come back as a value just beside 33 and still gives 33.
    return mVec2(RoundHalfAway(m_texCoord1.x * size.x), RoundHalfAway(m_texCoord1.y * size.y));
}

mVec2 eSprite::GetTexCoord2() const
{
    mVec2 size;
    if (!GetTextureSize(size))
        return m_texCoord2;
    return mVec2(RoundHalfAway(m_texCoord2.x * size.x), RoundHalfAway(m_texCoord2.y * size.y));
}

void eSprite::CalcAnchoredPos(eOrigin nOrigin, mVec2 const& boxSize, eRect const& rect, mVec2& out)
{
    // For a rectangle starting at x = -400 with width 800 and a box 100 wide, left is -400, centre
    // is -400 + 350 = -50 and right is 300. A box wider than the rectangle gets a centre value
    // left of rect.x and so overhangs both sides equally.
    float const left = rect.x, centre = rect.x + 0.5f * (rect.width - boxSize.x),
                right = rect.x + rect.width - boxSize.x;
    // The vertical axis grows upwards, so rect.y is the bottom edge and the top row has to add the
    // height and take off the box's own.
    float const top = rect.y + rect.height - boxSize.y, middle = rect.y + 0.5f * (rect.height - boxSize.y),
                bottom = rect.y;
    switch (nOrigin) {
    case ORIGIN_TOP_LEFT: out = mVec2(left, top); break;
    case ORIGIN_TOP_CENTRE: out = mVec2(centre, top); break;
    case ORIGIN_TOP_RIGHT: out = mVec2(right, top); break;
    case ORIGIN_MIDDLE_LEFT: out = mVec2(left, middle); break;
    case ORIGIN_CENTRE: out = mVec2(centre, middle); break;
    case ORIGIN_MIDDLE_RIGHT: out = mVec2(right, middle); break;
    case ORIGIN_BOTTOM_CENTRE: out = mVec2(centre, bottom); break;
    case ORIGIN_BOTTOM_RIGHT: out = mVec2(right, bottom); break;
    // ORIGIN_BOTTOM_LEFT has no case of its own and lands here together with values outside the
    // enum.
    default: out = mVec2(left, bottom); break;
    }
}

void eSprite::GetScreenPos(eCamera const* pCamera, eOrigin nOrigin, mVec2 const& pos, mVec2 const& boxSize, mVec2& out,
                           eRect const* pRect)
{
    // Origin 0 leaves before a rectangle is worked out, so the camera, the box size and pRect have
    // no effect on it.
    if (nOrigin == ORIGIN_NONE) {
        out = pos;
        return;
    }
    mVec2 corner(0.0f, 0.0f);
    // CalcAnchoredPos would put an out-of-range origin in the lower-left corner. This test keeps
    // such values away from it, so the corner stays (0, 0) and the position passes through
    // unchanged.
    if (nOrigin >= ORIGIN_TOP_LEFT && nOrigin <= ORIGIN_BOTTOM_RIGHT) {
        eRect rect;
        if (pRect) {
            rect = *pRect;
        } else {
            float w, h;
            if (pCamera) {
                float n, f, l, r, t, b;
                pCamera->m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
                // Only the extent counts, whichever way round the sides are given. The rectangle
                // below is centred on the origin even when the frustum is not.
                w = std::fabs(r - l);
                h = std::fabs(t - b);
            } else {
                int nWidth = 0, nHeight = 0;
                eVideo::GetVirtualWidthHeight(nWidth, nHeight);
                w = static_cast<float>(nWidth);
                h = static_cast<float>(nHeight);
            }
            // A width of 800 and a height of 600 give a rectangle from (-400, -300) to (400, 300).
            rect = eRect(-0.5f * w, -0.5f * h, w, h);
        }
        CalcAnchoredPos(nOrigin, boxSize, rect, corner);
    }
    out = mVec2(corner.x + pos.x, corner.y + pos.y);
}

void eSprite::CalcPivotTransform(mVec2 const& pos, mVec2 const& size, float fAngle, float fScale, mVec2 const* pPivot,
                                 mOCS& out)
{
    // The frame's origin is the centre of the box, not its corner, which matches GetDrawArea
    // centring the quad on the frame.
    mVec3 const q(pos.x + 0.5f * size.x, 0.0f, pos.y + 0.5f * size.y);
    mBasis rotation = mBasis::Identity();
    if (fAngle != 0.0f)
        rotation.SetHPR(0.0f, 0.0f, fAngle);
    static_cast<mBasis&>(out) = rotation;
    out.right = mVec3(fScale * rotation.right.x, fScale * rotation.right.y, fScale * rotation.right.z);
    out.forward = mVec3(fScale * rotation.forward.x, fScale * rotation.forward.y, fScale * rotation.forward.z);
    out.up = mVec3(fScale * rotation.up.x, fScale * rotation.up.y, fScale * rotation.up.z);
    out.position = q;
    // The shift keeps the pivot point where it was while the box scales and turns around it. With
    // pivot (10, 0), scale 2 and no angle, turned.x is 20 and the position moves to q.x - 10; the
    // pivot, now 20 from the centre, is still at q.x + 10. A zero pivot is the centre itself and
    // needs no shift.
    if (pPivot && (pPivot->x != 0.0f || pPivot->y != 0.0f)) {
        // q + p - R(scale x p), rows as axes: p.x along right, p.y along up.
        mVec3 const turned(pPivot->x * out.right.x + pPivot->y * out.up.x,
                           pPivot->x * out.right.y + pPivot->y * out.up.y,
                           pPivot->x * out.right.z + pPivot->y * out.up.z);
        out.position = mVec3(q.x + pPivot->x - turned.x, q.y - turned.y, q.z + pPivot->y - turned.z);
    }
}

bool eSprite::GetDrawArea(mVec2 const* pSize, mVec2 const* pOffset, float fOpacity, eSpriteMtl const*& pMaterial,
                          mVec2& corner, mVec2& size) const
{
    pMaterial = m_material.Get();
    if (!pMaterial)
        return false;
    size = pSize ? *pSize : m_size;
    if (size.x <= 0.0f || size.y <= 0.0f || fOpacity == 0.0f)
        return false;
    // Centres the area on the frame origin before any offset: a width of 32 with no offsets runs
    // from -16 to 16.
    corner = mVec2(-0.5f * size.x + m_centreOffset.x, -0.5f * size.y + m_centreOffset.y);
    if (pOffset)
        corner = mVec2(corner.x + pOffset->x, corner.y + pOffset->y);
    return true;
}

void eSprite::Draw(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset,
                   float fOpacity) const
{
    DrawQuads(camera, frame, pSize, pOffset, fOpacity, false);
}

void eSprite::DrawShadowed(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset,
                           float fOpacity) const
{
    DrawQuads(camera, frame, pSize, pOffset, fOpacity, true);
}

void eSprite::DrawQuads(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset,
                        float fOpacity, bool bShadow) const
{
    eSpriteMtl const* pMaterial;
    mVec2 corner, size;
    if (!GetDrawArea(pSize, pOffset, fOpacity, pMaterial, corner, size))
        return;
    eColor const white(eColor::s_nWhite);
    eMaterial::Select(pMaterial, &camera, nullptr);
    // Opacity goes to the material, not into the vertex colours, so this one call covers both the
    // shadow and the sprite.
    pMaterial->ApplyDynamic(camera, frame, white, fOpacity);

    eDynamicVertChunk chunk;
    // The number of quads announced here has to match the AddQuad calls below: two with a shadow,
    // one without. On failure nothing may be added.
    if (!chunk.BeginQuads(bShadow ? 2 : 1, Radius(size), mVec3(0.0f, 0.0f, 0.0f)))
        return;
    mVec2 uv[4];
    RotatedCorners(*this, uv);
    // The shadow goes in first so that the sprite is drawn over it. It uses the same texture
    // corners, so its outline follows the image.
    if (bShadow)
        AddQuad(chunk, mVec2(corner.x + kShadowOffset, corner.y - kShadowOffset), size, eColor(0xFF000000u), uv);
    AddQuad(chunk, corner, size, white, uv);
    chunk.End(nullptr);
    chunk.Draw();
}

void eSprite::DrawTiled(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset,
                        float fOpacity) const
{
    eSpriteMtl const* pMaterial;
    mVec2 corner, size;
    if (!GetDrawArea(pSize, pOffset, fOpacity, pMaterial, corner, size))
        return;
    mVec2 texture;
    // The result needs no check: without a texture the size is (0, 0), tw and th become 0 and the
    // test below returns before anything is divided by the texture size.
    GetTextureSize(texture);
    float const ua = m_texCoord1.x, va = m_texCoord1.y, ub = m_texCoord2.x, vb = m_texCoord2.y;
    // The shown rectangle in texels: a 128-texel width with u from 0.25 to 0.75 gives tw = 64. The
    // negated comparisons below turn away NaN as well as zero and negative extents.
    float const tw = texture.x * (ub - ua), th = texture.y * (vb - va);
    if (!(tw > 0.0f) || !(th > 0.0f))
        return;
    // The step comes from the file: one that is not positive and finite
    // would divide by zero or never end.
    float const sw = m_size.x, sh = m_size.y;
    if (!(sw > 0.0f) || !(sh > 0.0f) || !std::isfinite(sw) || !std::isfinite(sh))
        return;
    float const right = corner.x + size.x, top = corner.y + size.y;
    // Counted saturating: a tiny step gives more tiles than any int holds.
    int const nColumns = cTruncSat<int>(std::ceil(size.x / sw));
    // Rounded up so that a cut last row counts as a whole one: a height of 100 at a step of 32
    // gives 4 rows.
    int const nRows = cTruncSat<int>(std::ceil(size.y / sh));
    // Dividing avoids the overflow that nColumns * nRows could have, and the tests before it keep
    // the divisor above zero. With 100 rows, 16383 / 100 allows up to 163 columns. The product
    // passed to BeginQuads relies on this limit.
    if (nColumns <= 0 || nRows <= 0 || nColumns > kMaxBatchQuads / nRows)
        return;

    eColor const white(eColor::s_nWhite);
    eMaterial::Select(pMaterial, &camera, nullptr);
    pMaterial->ApplyDynamic(camera, frame, white, fOpacity);
    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(nColumns * nRows, Radius(size), mVec3(0.0f, 0.0f, 0.0f)))
        return;
    float y = corner.y;
    for (int nRow = 0; nRow < nRows; ++nRow, y += sh) {
        float const y1 = std::min(y + sh, top);
        // A full tile takes off th / texture.y, which equals vb - va, and so ends at va. A cut one
        // keeps its bottom edge at vb and loses the top of the image: with a whole 64-texel
        // texture, a 64-unit step and 16 units left, vt is 1 - 16 / 64 = 0.75.
        float const vt = vb - (std::min(y + th, top) - y) / texture.y;
        float x = corner.x;
        for (int nColumn = 0; nColumn < nColumns; ++nColumn, x += sw) {
            float const x1 = std::min(x + sw, right);
            // The same cut sideways: the left edge stays at ua and the last column loses the right
            // part of the image.
            float const ur = ua + (std::min(x + tw, right) - x) / texture.x;
            chunk.AddVertex(x, 0.0f, y, white, ua, vb);
            chunk.AddVertex(x1, 0.0f, y, white, ur, vb);
            chunk.AddVertex(x1, 0.0f, y1, white, ur, vt);
            chunk.AddVertex(x, 0.0f, y1, white, ua, vt);
        }
    }
    chunk.End(nullptr);
    chunk.Draw();
}
