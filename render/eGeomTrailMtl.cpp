/*
 * Stores the materials of trails and sets the video state for drawing them. Apply sets what holds
 * for the material as a whole, and ApplyDynamic then adds the transform and the faded colour of
 * one draw. The texture coordinate generator belongs to its material: it is read, duplicated and
 * deleted along with it.
 */
#include "render/eGeomTrailMtl.h"

#include "core/cReferenceWalk.h"
#include "platform/eVideoPlatform.h"
#include "render/eMaterialBlocks.h"
#include "render/eTexCoordGen.h"

namespace {
constexpr unsigned int kStandardGeomTrailMtlVersion = 2;
} // namespace

C_TYPE_DEFINE(eGeomTrailMtl, eGeomMtl, .m_nTypeId = 54);
C_TYPE_DEFINE(eStandardGeomTrailMtl, eGeomTrailMtl, .m_nTypeId = 55);

// ---------------------------------------------------------------------------
// eGeomTrailMtl

void eGeomTrailMtl::Write(cFile& file) const { eWriteColouredGeomMtl(file, *this, m_color); }

bool eGeomTrailMtl::Read(cFile& file, cMemPool* pPool) { return eReadColouredGeomMtl(file, pPool, *this, m_color); }

void eGeomTrailMtl::AssignGeomTrailMtl(eGeomTrailMtl const& source)
{
    AssignGeomMtl(source);
    m_color = source.m_color;
}

// ---------------------------------------------------------------------------
// eStandardGeomTrailMtl

eStandardGeomTrailMtl::~eStandardGeomTrailMtl() { delete m_pTexCoordGen; }

void eStandardGeomTrailMtl::Write(cFile& file) const
{
    // The mode and the generator follow what the shared template writes; Read has to take them in
    // the same order and at the same version.
    eWriteTexturedMaterial<eGeomTrailMtl>(file, kStandardGeomTrailMtlVersion, *this, [&](cWriteBlock& block) {
        eTexCoordGen::WriteMember(block, m_nTexCoordMode, m_pTexCoordGen);
    });
}

bool eStandardGeomTrailMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadTexturedMaterial<eGeomTrailMtl>(
        file, pPool, kStandardGeomTrailMtlVersion, *this, [&](cReadBlock& block) {
            return eTexCoordGen::ReadMember(block, pPool, this, m_nTexCoordMode, m_pTexCoordGen);
        });
}

void eStandardGeomTrailMtl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags)
{
    // The call goes straight to eGeomMtl because the trail base adds only a colour. A reference
    // added to that base would need its own override, called from here.
    eGeomMtl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pTexCoordGen, pVisitor, pData, nFlags);
}

void eStandardGeomTrailMtl::AssignCopy(cBase const* pSource)
{
    auto const* pTrail = dcast<eStandardGeomTrailMtl const*>(pSource);
    // Copying onto itself is refused because replacing the generator would put the very object
    // being duplicated at risk.
    if (!pTrail || pTrail == this)
        return;
    AssignGeomTrailMtl(*pTrail);
    m_nTexCoordMode = pTrail->m_nTexCoordMode;
    eTexCoordGen::AssignOwned(m_pTexCoordGen, pTrail->m_pTexCoordGen, this);
}

void eStandardGeomTrailMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    // ApplyEffectPass sets neither texture coordinates nor culling, so both are done around it
    // here.
    eTexCoordGen::ApplyTexCoord0(m_nTexCoordMode, m_pTexCoordGen);
    ApplyEffectPass(pCamera, pWorld);
    // Trails are ribbons seen from either side.
    eVideoPlatform::SetCullMode(GX_CULL_NONE, false);
}

void eStandardGeomTrailMtl::ApplyDynamic(eCamera const&, mOCS const& frame, float fScale, float fOpacity) const
{
    ApplyUniformLocalToWorld(frame, fScale);
    // White at opacity 0.25 gives alpha 63 (63.75 truncated).
    ApplyMaterialColor(m_color, fOpacity);
}
