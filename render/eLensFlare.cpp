#include "render/eLensFlare.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "effects/eSprite.h"
#include "render/eNestedBlock.h"

#include <cstdio>

namespace {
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
        uint32_t const nFailures = file.GetFailureCount();
        unsigned int nFlags = 0;
        block.Read(nFlags);
        cHandleT<eSprite> sprite;
        sprite.Read(block, pPool);
        float values[4] = {m_fOffset, m_fScale, m_fAlpha, m_fRotation};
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
