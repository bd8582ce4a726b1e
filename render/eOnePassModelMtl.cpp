/*
 * Implements a model material with one texture, leaving the drawing to the base class and adding a
 * coordinate mode and two owned objects. m_nTexCoordMode goes to both Apply and ApplyDynamic, so
 * the chosen route and the matrix loaded per record agree. The block holds the mode and the
 * generator after the texture handle; m_pAuxiliary is not passed to the block code, only copied,
 * visited and deleted.
 */
#include "render/eOnePassModelMtl.h"

#include "core/cReferenceWalk.h"
#include "render/eMaterialBlocks.h"
#include "render/eTexCoordGen.h"

namespace {
constexpr unsigned int kOnePassVersion = 5;
} // namespace

C_TYPE_DEFINE(eOnePassModelMtl, eModelMtl, .m_nTypeId = 27);

eOnePassModelMtl::~eOnePassModelMtl()
{
    // AssignCopy gives the target its own copies, so a copied material does not delete its
    // source's objects.
    delete m_pTexCoordGen;
    delete m_pAuxiliary;
}

void eOnePassModelMtl::Write(cFile& file) const
{
    eWriteTexturedMaterial<eModelMtl>(file, kOnePassVersion, *this, [&](cWriteBlock& block) {
        eTexCoordGen::WriteMember(block, m_nTexCoordMode, m_pTexCoordGen);
    });
}

bool eOnePassModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadTexturedMaterial<eModelMtl>(file, pPool, kOnePassVersion, *this, [&](cReadBlock& block) {
        return eTexCoordGen::ReadMember(block, pPool, this, m_nTexCoordMode, m_pTexCoordGen);
    });
}

void eOnePassModelMtl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    eGeomMtl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pTexCoordGen, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pAuxiliary, pVisitor, pData, nFlags);
}

void eOnePassModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eOnePassModelMtl const*>(pSource);
    // The self check is needed because ReplaceOwned deletes the target before it copies the
    // source, which would then be the object just deleted.
    if (!pOther || pOther == this)
        return;
    AssignModelMtl(*pOther);
    m_nTexCoordMode = pOther->m_nTexCoordMode;
    ReplaceOwned(m_pTexCoordGen, pOther->m_pTexCoordGen);
    ReplaceOwned(m_pAuxiliary, pOther->m_pAuxiliary);
}

void eOnePassModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    ApplyOneTextureModel(m_nTexCoordMode, m_pTexCoordGen, pCamera, pWorld);
}

void eOnePassModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                    eColor lightColor) const
{
    ApplyOneTextureDynamic(m_nTexCoordMode, info, frame, fPosScale, nFlags, lightColor);
}
