/*
 * Stores, loads, copies and applies a model material with one texture mode, an optional texture
 * coordinate generator and a group of shader values. Drawing goes through the one-texture helpers
 * shared with the parent, which receive the mode and generator but not the shader values. The
 * material owns two objects, the generator and an auxiliary one, and its destructor deletes both.
 */
#include "render/eStandardShaderModelMtl.h"

#include "core/cReferenceWalk.h"
#include "render/eMaterialBlocks.h"
#include "render/eTexCoordGen.h"

namespace {
constexpr unsigned int kStandardShaderVersion = 8;
} // namespace

C_TYPE_DEFINE(eStandardShaderModelMtl, eModelMtl, .m_nTypeId = 631);

eStandardShaderModelMtl::~eStandardShaderModelMtl()
{
    delete m_pTexCoordGen;
    delete m_pAuxiliary;
}

void eStandardShaderModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kStandardShaderVersion, [&](cWriteBlock& block) {
        eModelMtl::Write(file);
        // Read takes these fields in the same order, so a change here needs the same change there
        // and a new version number. The auxiliary object has no field in the block.
        eWriteTextureHandles(block, *this, s_nNumTextures);
        block.Write(static_cast<int>(m_nTexCoordMode));
        block.Write(m_bShaderFlag);
        block.Write(s_nNumShaderParams, m_shaderParams);
        block.Write(static_cast<unsigned int>(m_nShaderWord));
        block.WriteBase(m_pTexCoordGen);
    });
}

bool eStandardShaderModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadMaterialBlock(
        file, pPool, kStandardShaderVersion, [&] { return eModelMtl::Read(file, pPool); },
        [&](cReadBlock& block) {
            eReadTextureHandles(block, pPool, *this, s_nNumTextures);
            int nMode = 0;
            block.Read(nMode);
            m_nTexCoordMode = nMode;
            block.Read(m_bShaderFlag);
            block.Read(s_nNumShaderParams, m_shaderParams);
            unsigned int nWord = 0;
            block.Read(nWord);
            m_nShaderWord = nWord;
            // The generator comes last, and its result decides whether the fields as a whole count
            // as read.
            return block.ReadBaseAs(pPool, this, m_pTexCoordGen);
        });
}

void eStandardShaderModelMtl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                              void* pData, unsigned int nFlags)
{
    eGeomMtl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pTexCoordGen, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pAuxiliary, pVisitor, pData, nFlags);
}

void eStandardShaderModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eStandardShaderModelMtl const*>(pSource);
    // A self-copy stops here, before ReplaceOwned would get one member as both target and source.
    if (!pOther || pOther == this)
        return;
    AssignModelMtl(*pOther);
    m_nTexCoordMode = pOther->m_nTexCoordMode;
    m_bShaderFlag = pOther->m_bShaderFlag;
    for (int i = 0; i < s_nNumShaderParams; ++i)
        m_shaderParams[i] = pOther->m_shaderParams[i];
    m_nShaderWord = pOther->m_nShaderWord;
    // Owned objects go through ReplaceOwned because copying the bare pointers would have two
    // materials delete the same object.
    ReplaceOwned(m_pTexCoordGen, pOther->m_pTexCoordGen);
    ReplaceOwned(m_pAuxiliary, pOther->m_pAuxiliary);
}

void eStandardShaderModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    ApplyOneTextureModel(m_nTexCoordMode, m_pTexCoordGen, pCamera, pWorld);
}

void eStandardShaderModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale,
                                           unsigned int nFlags, eColor lightColor) const
{
    ApplyOneTextureDynamic(m_nTexCoordMode, info, frame, fPosScale, nFlags, lightColor);
}
