#pragma once
// A texture whose image is another render target's, passed through a chain
// of full-screen filters once a frame: the source handle names the target,
// the filters draw into it (the last one) or into their own targets (the
// others), and the target is what gets applied.
//
// The source handle is untyped in the file: it names the target only when
// it resolves to a render target; anything else makes Apply do nothing.
//
// File block, version 1 written and read: the virtual texture block, then
// the filters (count, then each as a polymorphic member). A slot holding
// anything but a filter fails the read.
#include "core/cBaseArray.h"
#include "render/eTextureFilter.h"
#include "render/eVirtualTexture.h"

class eFilteredTexture : public eVirtualTexture {
    // Type id 316, parent eVirtualTexture.
    C_TYPE(eFilteredTexture)

public:
    explicit eFilteredTexture(cBase* pOwner) : eVirtualTexture(pOwner) {}
    ~eFilteredTexture() override;

    void Write(cFile& file) const override;
    // After a successful read the texture takes its target's size, when the
    // source names one.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The virtual texture part and copies of the filters.
    void AssignCopy(cBase const* pSource) override;
    // The virtual texture's references, then each filter's.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Runs the filters unless the target already holds this texture's image
    // of this frame, then applies the target; nothing while the target is
    // selected or when the source names none.
    void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const override;
    // The target's rectangle, or (0, 0, 1, 1) without one.
    void GetFullTexCoords(mVec4* pCoords) const override;

    // The render target the source names, or null.
    eRenderTarget* GetTarget() const;

    cBaseArrayT<eTextureFilter*> m_filters{this};
};
