/*
 * Stores a texture's common description, such as wrap, filter, size and format, and copies it
 * between objects. Write and Read must go through the fields in the same order and widths, because
 * the block carries no field names. Read fills the fields straight from the block, so a subclass
 * can use them as soon as it returns true. The pixels themselves are not handled here.
 */
#include "render/eTexture.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mVec3.h"

namespace {
constexpr unsigned int kTextureVersion = 3;
// Version 2 blocks end before the format byte.
constexpr unsigned int kOldestTextureVersion = 2;
} // namespace

C_TYPE_DEFINE(eTexture, cObject, .m_nTypeId = 10, .m_pDataDir = "Textures", .m_pFileExt = "txr", .m_nFlags = 5);

eTexture::eTexture(cBase* pOwner) : cObject(pOwner) {}

eTexture::~eTexture() = default;

void eTexture::Write(cFile& file) const
{
    cWriteBlock block(file, kTextureVersion);
    cObject::Write(file);
    block.Write(static_cast<char>(m_nSpareByte));
    block.Write(static_cast<char>(m_nWrapMode));
    block.Write(static_cast<char>(m_nFilterMode));
    block.Write(static_cast<short>(m_nWidth));
    block.Write(static_cast<short>(m_nHeight));
    block.Write(static_cast<char>(m_nFormat));
    block.End();
}

bool eTexture::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTextureVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so an unsupported block, say version 4, is skipped before the
    // object part or any field is touched.
    if (nVersion < kOldestTextureVersion || nVersion > kTextureVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Going through int8_t fixes the sign whether or not char is signed: a stored 0xFF becomes -1.
    char nByte;
    block.Read(nByte);
    m_nSpareByte = static_cast<int8_t>(nByte);
    block.Read(nByte);
    m_nWrapMode = static_cast<int8_t>(nByte);
    block.Read(nByte);
    m_nFilterMode = static_cast<int8_t>(nByte);
    short nSize;
    block.Read(nSize);
    m_nWidth = nSize;
    block.Read(nSize);
    m_nHeight = nSize;
    // A version 2 block leaves m_nFormat as it was, which on a newly built texture is FORMAT_CMPR.
    if (nVersion >= 3) {
        block.Read(nByte);
        m_nFormat = static_cast<int8_t>(nByte);
    }
    return true;
}

void eTexture::AssignCopy(cBase const* pSource)
{
    auto const* pTexture = dcast<eTexture const*>(pSource);
    // A source of another type leaves this texture unchanged.
    if (!pTexture)
        return;
    cObject::operator=(*pTexture);
    m_nSpareByte = pTexture->m_nSpareByte;
    m_nWrapMode = pTexture->m_nWrapMode;
    m_nFilterMode = pTexture->m_nFilterMode;
    m_nUnusedByte = pTexture->m_nUnusedByte;
    m_nWidth = pTexture->m_nWidth;
    m_nHeight = pTexture->m_nHeight;
    m_nFormat = pTexture->m_nFormat;
}

void eTexture::GetFullTexCoords(mVec4* pCoords) const
{
    pCoords->x = 0.0f;
    pCoords->y = 0.0f;
    pCoords->z = 1.0f;
    pCoords->w = 1.0f;
}
