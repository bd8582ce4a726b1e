#pragma once
// The lighting settings a map embeds and stores in its file: three integers
// and three floats in pairs, and one word. Nothing in the game interprets
// them; they travel with the map's data, are read and copied.
//
// Block, version 5: integer 1 (s32), float 1 (f32), integer 2 (s32),
// float 2 (f32), integer 3 (s32), float 3 (f32), word (u32). Versions 1 to
// 5 are read, in this order: integer 1 and float 1; in versions 1 and 2 a
// dropped word, from version 3 integer 2; from version 2 float 2 (which a
// version 4 block then sets to 2.0); in version 5 integer 3; float 3 in
// every version; from version 4 the word. Float 3 is then always 1.0, as
// every stored value was. What a version does not store keeps its value.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class gcLightingConfig : public cBase {
public:
    // Type id 252 under cBase, no folder.
    C_TYPE(gcLightingConfig)

    static constexpr unsigned int s_nVersion = 5;

    // The defaults: 8, 1.5, 1, 2.0, 5000, 1.0 and 0.
    explicit gcLightingConfig(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    // Another version is skipped: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // All seven fields, from another lighting configuration only.
    void AssignCopy(cBase const* pSource) override;

    int32_t m_nValue1 = 8;
    float m_fValue1 = 1.5f;
    int32_t m_nValue2 = 1;
    float m_fValue2 = 2.0f;
    int32_t m_nValue3 = 5000;
    float m_fValue3 = 1.0f;
    uint32_t m_nWord = 0;
};
