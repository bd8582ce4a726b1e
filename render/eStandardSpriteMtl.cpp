/*
 * Implements the sprite material base and its one-texture kind: storing, loading, copying and
 * setting up the pipeline for a draw. Apply sets the state that holds for the material as a whole,
 * and ApplyDynamic then adds the frame and tint of a single draw. The texture coordinate generator
 * is owned by its material, so copying duplicates it and destruction deletes it.
 */
#include "render/eStandardSpriteMtl.h"

#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "platform/eVideoPlatform.h"
#include "render/eMaterialBlocks.h"
#include "render/eTexCoordGen.h"

namespace {
constexpr unsigned int kSpriteMtlVersion = 2;
constexpr unsigned int kStandardSpriteMtlVersion = 2;
constexpr uint8_t kAlphaRef = 63;
} // namespace

C_TYPE_DEFINE(eSpriteMtl, eMaterial, .m_nTypeId = 63);
C_TYPE_DEFINE(eStandardSpriteMtl, eSpriteMtl, .m_nTypeId = 66);

// ---------------------------------------------------------------------------
// eSpriteMtl

eSpriteMtl::~eSpriteMtl() = default;

void eSpriteMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSpriteMtlVersion, [&](cWriteBlock& block) {
        eMaterial::Write(file);
        block.Write(static_cast<unsigned int>(m_nSpriteFlags));
        block.Write(m_colour.GetValue());
    });
}

bool eSpriteMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSpriteMtlVersion, [&](cReadBlock& block) {
        if (!eMaterial::Read(file, pPool))
            return false;
        // The count is taken after the parent's block, so a difference below means that the flags
        // or the colour failed. Both go through locals: a failed read leaves these two members as
        // they were, although the parent's part has already been loaded.
        uint32_t const nFailures = file.GetFailureCount();
        unsigned int nFlags = 0, nColour = 0;
        block.Read(nFlags);
        block.Read(nColour);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_nSpriteFlags = nFlags;
        m_colour = eColor(nColour);
        return true;
    });
}

void eSpriteMtl::AssignSpriteMtl(eSpriteMtl const& source)
{
    AssignMaterial(source);
    m_nSpriteFlags = source.m_nSpriteFlags;
    m_colour = source.m_colour;
}

// ---------------------------------------------------------------------------
// eStandardSpriteMtl

eStandardSpriteMtl::~eStandardSpriteMtl() { delete m_pTexCoordGen; }

void eStandardSpriteMtl::Write(cFile& file) const
{
    eWriteTexturedMaterial<eSpriteMtl>(file, kStandardSpriteMtlVersion, *this, [&](cWriteBlock& block) {
        eTexCoordGen::WriteMember(block, m_nTexCoordMode, m_pTexCoordGen);
    });
}

bool eStandardSpriteMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadTexturedMaterial<eSpriteMtl>(file, pPool, kStandardSpriteMtlVersion, *this, [&](cReadBlock& block) {
        return eTexCoordGen::ReadMember(block, pPool, this, m_nTexCoordMode, m_pTexCoordGen);
    });
}

void eStandardSpriteMtl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    // eSpriteMtl adds only flags and a colour, which refer to no object, so the walk starts at
    // eMaterial.
    eMaterial::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pTexCoordGen, pVisitor, pData, nFlags);
}

void eStandardSpriteMtl::AssignCopy(cBase const* pSource)
{
    auto const* pSprite = dcast<eStandardSpriteMtl const*>(pSource);
    if (!pSprite || pSprite == this)
        return;
    AssignSpriteMtl(*pSprite);
    m_nTexCoordMode = pSprite->m_nTexCoordMode;
    eTexCoordGen::AssignOwned(m_pTexCoordGen, pSprite->m_pTexCoordGen, this);
}

void eStandardSpriteMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    // The generator's matrix depends on the engine time, so animated coordinates move on only when
    // Apply runs again.
    eTexCoordGen::ApplyTexCoord0(m_nTexCoordMode, m_pTexCoordGen);
    eVideoPlatform::SetTextures(m_textures[0].Get(), nullptr, pCamera, pWorld);
    eVideoPlatform::SetAlphaBlendEnable(true);
    eVideoPlatform::SetBlendMode(m_nBlendMode);
    // The depth flags switch things off, hence the negations: the default flags, 0x18, disable
    // both writing and testing. The alpha test flag on the next line switches its test on.
    eVideoPlatform::SetZMode(!(m_nSpriteFlags & FLAG_NO_DEPTH_WRITE), !(m_nSpriteFlags & FLAG_NO_DEPTH_TEST), GX_LESS);
    eVideoPlatform::SetAlphaRef((m_nSpriteFlags & FLAG_ALPHA_TEST) != 0, kAlphaRef);
    eVideoPlatform::SetAmbientColorVC(eColor(0));
    eVideoPlatform::EnableLighting(false);
    eVideoPlatform::SetCullMode(GX_CULL_NONE, false);
}

eColor eStandardSpriteMtl::GetDrawColour(eColor colour, float fOpacity) const
{
    // Dividing by 255 makes a full channel neutral: 255 leaves the other factor unchanged, while
    // 128 times 128 gives 16384 / 255, truncated to 64.
    unsigned const nRed = colour.GetRed() * m_colour.GetRed() / 255;
    unsigned const nGreen = colour.GetGreen() * m_colour.GetGreen() / 255;
    unsigned const nBlue = colour.GetBlue() * m_colour.GetBlue() / 255;
    unsigned const nAlpha = colour.GetAlpha() * m_colour.GetAlpha() / 255;
    // The opacity comes from the caller (a script's fade may overshoot): the
    // product saturates rather than wrap in its byte.
    float const fAlpha = 255.0f * (static_cast<float>(nAlpha) / 255.0f) * fOpacity;
    // An alpha of 200 with an opacity of 2 comes to 400 and is held at 255; a negative opacity
    // ends at 0.
    return eColor::FromRGBA(nRed, nGreen, nBlue, cTruncSat<uint8_t>(fAlpha));
}

void eStandardSpriteMtl::ApplyDynamic(eCamera const&, mOCS const& frame, eColor colour, float fOpacity) const
{
    // The scale is fixed at one, so a sprite's size has to come from its vertices or its frame.
    eVideoPlatform::SetLocalToWorld(frame, mVec3(1.0f, 1.0f, 1.0f));
    eVideoPlatform::SetMaterialColor(GetDrawColour(colour, fOpacity));
}
