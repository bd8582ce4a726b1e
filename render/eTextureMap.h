#pragma once
// A texture whose pixels are stored in its own data file: the object block,
// then the pixel block (see eTextureMap.cpp), read into the video pool of the
// loading pool.
//
// File block, version 3 written and read: the eTexture block, then the
// mipmap flag and the extra byte (one byte each). The writer follows it with
// the pixel block, as the reader expects: the pixels read, or none.
#include "core/cLanguage.h"
#include "core/cStr.h"
#include "render/eTexture.h"

struct eTextureMapData;

// The file name the asset tools give a texture's source:
// "???s/[language/][platform/]name.???" (the placeholders stand for the
// folder and extension no texture type registers here); language 12 and
// platform 9 mean none; empty for an unnamed texture.
cStr eTextureSourceFilename(eTexture const& texture, unsigned int nPlatform, cLanguage::cLanguages language);
// That name for the current language and platform, as far as the texture's
// flags ask for them.
void eTextureSourceDependency(eTexture const& texture, cFilename* pPath);

class eTextureMap : public eTexture {
    // Type id 12, parent eTexture, created by type id.
    C_TYPE(eTextureMap)

public:
    explicit eTextureMap(cBase* pOwner);
    // Releases the pixels.
    ~eTextureMap() override;

    // The object's block, then the pixel block (present 0 without pixels).
    void Write(cFile& file) const override;
    // After the block: CreateData and PlatformRead. False, at the block's
    // end, for a version other than 3 or an eTexture block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The cObject part, the texture fields, the mipmap flag and the extra
    // byte; the pixels stay with each object.
    void AssignCopy(cBase const* pSource) override;
    // The external file name for the current language and platform.
    void GetExternalDependency(int nIndex, cFilename* pPath) const override;
    // 1 when the texture has a name, else 0.
    int GetNumExternalDependencies() const override;

    // The colour and alpha stages (two-texture form); nothing without pixels.
    void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const override;

    // "???s/[language/][platform/]name.???"; empty for an unnamed texture.
    // Language 12 and platform 9 mean none.
    cStr GetRelativeFilename(unsigned int nPlatform, cLanguage::cLanguages language) const;
    // Reads the pixel block that follows the object's block.
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Returns the pixels and the platform data to their pools.
    void PlatformFree();
    // Nothing on this console.
    void CreateData() {}

    // The stored pixels hold mipmap levels.
    bool m_bMipmaps = true;
    // Stored and copied; nothing reads it.
    uint8_t m_nExtraByte = 255;
    eTextureMapData* m_pData = nullptr;
};
