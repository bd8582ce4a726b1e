#pragma once
// The base of geometry templates: the shared, loaded part of geometry that
// the scene places (static models, skies, weather effects).
//
// File block, version 1: the cObject block. Derived templates hold it first
// in their own blocks and fail when it fails.
#include "core/cObject.h"

class eGeomTemplate : public cObject {
    // Type id 32, parent cObject, abstract, "GeomTemplates", "gt", flags 5.
    C_ABSTRACT_TYPE(eGeomTemplate)

public:
    explicit eGeomTemplate(cBase* pOwner);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an object
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
};
