#pragma once
// The base of geometry templates: the shared, loaded part of geometry that
// the scene places (static models, skies, weather effects, dynamic models and
// effects). A template names the class of its instances (GetInstanceType);
// owners make and refresh their instance through CreateAndResetInstance.
//
// File block, version 1: the cObject block. Derived templates hold it first
// in their own blocks and fail when it fails.
#include "core/cObject.h"
#include "core/cTypedGroup.h"

class eGeom;

class eGeomTemplate : public cObject {
    // Type id 32, parent cObject, abstract, "GeomTemplates", "gt", flags 5.
    C_ABSTRACT_TYPE(eGeomTemplate)

public:
    explicit eGeomTemplate(cBase* pOwner);
    ~eGeomTemplate() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or an object
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The class of this template's instances.
    virtual cType const* GetInstanceType() const = 0;

    // Makes *ppInstance a reset instance of pTemplate, made in pPool and owned
    // by pOwner:
    //  - a null template destroys the instance in the slot and empties it;
    //  - an instance made from this template and exactly of its instance
    //    class is kept (a template freed and another made at its address
    //    may name another class, so the pointer alone does not decide);
    //  - otherwise the old instance is destroyed and one of the instance
    //    class is created, its template pointer set;
    //  - the instance in the slot is then reset (its Reset with pPool and
    //    true).
    // When the instance class has no creation function (a class not built),
    // or creation gives nothing or something that is not geometry, the slot
    // stays empty and nothing is reset.
    static void CreateAndResetInstance(cMemPool* pPool, cBase* pOwner, eGeomTemplate const* pTemplate,
                                       eGeom** ppInstance);
};

// The group of geometry templates in a factory (members are of the concrete
// template classes).
using eGeomTemplateGroup = cTypedGroup<31>;
