#pragma once
// The abstract base of the templates of static geometry. File block,
// version 1: the eGeomTemplate block.
#include "models/eGeomTemplate.h"

class eStaticGeomTemplate : public eGeomTemplate {
    // Type id 33, parent eGeomTemplate, abstract; folder, extension and
    // flags are the parent's.
    C_ABSTRACT_TYPE(eStaticGeomTemplate)

public:
    explicit eStaticGeomTemplate(cBase* pOwner);
    ~eStaticGeomTemplate() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
};
