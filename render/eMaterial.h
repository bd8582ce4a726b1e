#pragma once
// The abstract base of every material: the object that puts the graphics
// pipeline into the state a kind of geometry needs and takes it out again.
// Materials are applied on change, not per draw: every drawer keeps the
// applied material in s_pLastMaterial and switches only when the next draw
// needs another (Select); families add a per-draw set-up, ApplyDynamic.
//
// File block, version 1 written and read: the object block, then the blend
// mode (s32). The textures are stored by each family in its own block.
#include "core/cHandle.h"
#include "render/eTexture.h"
#include "render/eVertexShader.h"

#include <cstdint>

class eCamera;
class eWorld;
// A material's platform data: none on this console, so the pointer stays
// null.
struct eMaterialData {};

class eMaterial : public cObject {
    // Type id 16, parent cObject, abstract, "Materials", "mtl", flags 5.
    C_ABSTRACT_TYPE(eMaterial)

public:
    // How the material's colour combines with the frame when blending is
    // on; any value above 3 blends nothing.
    enum eBlendMode : int32_t {
        BLEND_ALPHA = 0,
        BLEND_ALPHA_1 = 1,
        BLEND_ADDITIVE = 2,
        BLEND_SUBTRACTIVE = 3,
    };
    static constexpr int s_nNumTextures = 3;

    explicit eMaterial(cBase* pOwner);
    // Releases the platform data, then the object part.
    ~eMaterial() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an object
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part's references, then each texture that is named.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Puts the pipeline into the material's state for drawing through the
    // camera in the world.
    virtual void Apply(eCamera const* pCamera, eWorld const* pWorld) const = 0;
    // Restores what Apply changed away from the defaults other drawing
    // expects.
    virtual void Unapply() const = 0;

    // Lets each draw-time texture of the material render itself for the
    // camera and world before Apply.
    void ApplyVirtual(eCamera const* pCamera, eWorld const* pWorld) const;

    // The select protocol of every drawer: nothing when pMaterial is the
    // applied material; otherwise the applied one is unapplied, then
    // pMaterial's ApplyVirtual runs, it becomes s_pLastMaterial and its
    // Apply runs. A null material unapplies the applied one.
    static void Select(eMaterial const* pMaterial, eCamera const* pCamera, eWorld const* pWorld);
    // Unapplies the applied material, if any, and forgets it; used before
    // drawing that bypasses materials, and at the end of a drawing pass.
    static void Flip();

    // Copies the platform data (nothing on this console).
    void CopyMaterialData(eMaterial const& source);
    // Releases the platform data (nothing on this console).
    void PlatformFree();

    // The material whose Apply ran last and whose Unapply has not run yet.
    static eMaterial const* s_pLastMaterial;
    // The camera for which ApplyVirtual last let a draw-time texture render.
    static eCamera const* s_pLastVirtualTextureCamera;

    int32_t m_nBlendMode = BLEND_ALPHA;
    // The first one also keys the draw queue's sort.
    cHandleT<eTexture> m_textures[s_nNumTextures];
    eVertexShader const* m_pVertexShader = nullptr;
    // Copied by assignment; no behaviour on this console.
    uint32_t m_nPlatformWord = 0;
    eMaterialData* m_pMaterialData = nullptr;

protected:
    // The object part and the material base's fields of source.
    void AssignMaterial(eMaterial const& source);
};
