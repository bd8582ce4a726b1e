#pragma once
// The base of textures produced at draw time from another object (filters,
// frame-buffer copies, reflections); a material renders them for each camera
// before it applies (eMaterial::ApplyVirtual).
//
// File block, version 1: the eTexture block, then the source's handle,
// resolved in the object's own pool.
#include "core/cHandle.h"
#include "render/eTexture.h"

class eVirtualTexture : public eTexture {
    // Type id 309, parent eTexture, abstract.
    C_ABSTRACT_TYPE(eVirtualTexture)

public:
    explicit eVirtualTexture(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The cObject references, then the source when it resolves to a live
    // object.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The persistent object that produces the texture; what it names is the
    // derived class's business.
    cHandle m_hSource;
};
