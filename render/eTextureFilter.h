#pragma once
// The base of the full-screen filters that a filtered texture runs, in
// order, once a frame: each draws an image into a render target, the one
// its caller names or, when that names none, its own.
//
// File block, version 1 written and read: the source texture's handle,
// then the own target's handle. Every filter restores the current camera,
// fog and the draw queue's remembered state before its Apply returns.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "render/eRenderTarget.h"
#include "render/eTexture.h"

class eCamera;
class eWorld;

class eTextureFilter : public cBase {
    // Type id 315, parent cBase, abstract.
    C_ABSTRACT_TYPE(eTextureFilter)

public:
    explicit eTextureFilter(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The two handles of pSource (a filter).
    void AssignCopy(cBase const* pSource) override;
    // The visitor for this filter, then the source and the target.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Draws into target when it names a render target, else into the
    // filter's own; nothing when neither does or what it draws with is
    // missing.
    virtual void Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const = 0;

    // The render target Apply draws into: target when it names one, else
    // the filter's own; null when the one chosen is missing or has no
    // pixels to draw into (its Select would leave drawing on the screen).
    eRenderTarget* GetOutput(cHandleT<eTexture> target) const;

    // Read by the bloom and the blur.
    cHandleT<eTexture> m_source;
    cHandleT<eRenderTarget> m_target;
};
