/*
 * Stores the part shared by geometry templates as a versioned block around the cObject block, and
 * brings an owner's instance slot into line with its template.
 */
#include "models/eGeomTemplate.h"

#include "render/eNestedBlock.h"
#include "world/eGeom.h"

namespace {
// Write and Read share this number, so raising it alone makes blocks already stored under 1 fail
// to load.
constexpr unsigned int kGeomTemplateVersion = 1;
} // namespace

C_TYPE_DEFINE(eGeomTemplate, cObject, .m_nTypeId = 32, .m_pDataDir = "GeomTemplates", .m_pFileExt = "gt",
              .m_nFlags = 5);

eGeomTemplate::eGeomTemplate(cBase* pOwner) : cObject(pOwner) {}

eGeomTemplate::~eGeomTemplate() = default;

void eGeomTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kGeomTemplateVersion, [&](cWriteBlock&) { cObject::Write(file); });
}

bool eGeomTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kGeomTemplateVersion, [&](cReadBlock&) { return cObject::Read(file, pPool); });
}

void eGeomTemplate::CreateAndResetInstance(cMemPool* pPool, cBase* pOwner, eGeomTemplate const* pTemplate,
                                           eGeom** ppInstance)
{
    eGeom*& rpInstance = *ppInstance;
    if (!pTemplate) {
        delete rpInstance;
        rpInstance = nullptr;
        return;
    }
    cType const* pInstanceType = pTemplate->GetInstanceType();
    bool const bKeep =
        rpInstance && rpInstance->m_pTemplate == pTemplate && pInstanceType && rpInstance->IsExactlyA(pInstanceType);
    if (!bKeep) {
        delete rpInstance;
        // Emptied before creation, so the early return below leaves null and not a pointer to the
        // deleted instance.
        rpInstance = nullptr;
        cNewFunc pNew = pInstanceType ? pInstanceType->GetNewFunc() : nullptr;
        cBase* pNewObject = pNew ? pNew(pPool, pOwner) : nullptr;
        eGeom* pGeom = dcast<eGeom*>(pNewObject);
        if (!pGeom) {
            // A template naming a class that is not geometry: nothing to keep.
            delete pNewObject;
            return;
        }
        // Must precede Reset, which may read the template, as eHeightmap does for its radius.
        pGeom->m_pTemplate = const_cast<eGeomTemplate*>(pTemplate);
        rpInstance = pGeom;
    }
    // A kept instance is reset too, so it can pick up changed template fields.
    rpInstance->Reset(pPool, true);
}
