#pragma once
// An offset map for bump-mapped surfaces. This console draws no bump
// offsets: the map is read and kept, and applies nothing.
//
// File block, version 2 written and read: the texture block, the enabled
// flag and the scale. A platform block (version 1 or later) follows, which
// the reader skips whole; the writer writes an empty one of version 1.
#include "core/cLanguage.h"
#include "core/cStr.h"
#include "render/eTexture.h"

class eBumpOffsetMap : public eTexture {
    // Type id 483, parent eTexture.
    C_TYPE(eBumpOffsetMap)

public:
    explicit eBumpOffsetMap(cBase* pOwner) : eTexture(pOwner) {}
    ~eBumpOffsetMap() override;

    void Write(cFile& file) const override;
    // Version 2 only, then the platform block skipped.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // Nothing on this console.
    void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const override;
    // "???s/[language/][platform/]name.???" for the current language and
    // platform.
    void GetExternalDependency(int nIndex, cFilename* pPath) const override;
    // 1 when the map has a name, else 0.
    int GetNumExternalDependencies() const override;

    // The external file name; language 12 and platform 9 mean none, and an
    // unnamed map has none.
    cStr GetRelativeFilename(unsigned int nPlatform, cLanguage::cLanguages language) const;
    // Skips the platform block, outside the reading pool's block records.
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Nothing on this console.
    void CreateData() {}
    void PlatformFree() {}

    bool m_bEnabled = true;
    float m_fScale = 0.1f;
    // Never set on this console.
    void* m_pPlatformData = nullptr;
};
