/*
 * Holds the state shared by all materials: what is saved, copied and visited, plus the record of
 * which material is applied. Of the fields declared here, only the blend mode goes into the file.
 */
#include "render/eMaterial.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"

namespace {
constexpr unsigned int kMaterialVersion = 1;
} // namespace

C_TYPE_DEFINE(eMaterial, cObject, .m_nTypeId = 16, .m_pDataDir = "Materials", .m_pFileExt = "mtl", .m_nFlags = 5);

constinit eMaterial const* eMaterial::s_pLastMaterial = nullptr;
constinit eCamera const* eMaterial::s_pLastVirtualTextureCamera = nullptr;

eMaterial::eMaterial(cBase* pOwner) : cObject(pOwner) {}

eMaterial::~eMaterial() { PlatformFree(); }

void eMaterial::Write(cFile& file) const
{
    cWriteBlock block(file, kMaterialVersion);
    cObject::Write(file);
    block.Write(static_cast<int>(m_nBlendMode));
    block.End();
}

bool eMaterial::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kMaterialVersion, true);
    if (block.GetVersion() != kMaterialVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    int nBlendMode;
    block.Read(nBlendMode);
    m_nBlendMode = nBlendMode;
    return true;
}

void eMaterial::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // A zero handle names no texture and is passed over before Get is called.
    for (cHandleT<eTexture> const& texture : m_textures)
        if (texture.m_nHandle != 0)
            cVisitReference(nMask, this, texture.Get(), pVisitor, pData, nFlags);
}

void eMaterial::Flip()
{
    if (!s_pLastMaterial)
        return;
    eMaterial const* pLast = s_pLastMaterial;
    // The record is cleared before Unapply runs, so a nested Flip finds nothing applied and
    // returns instead of unapplying the material twice.
    s_pLastMaterial = nullptr;
    pLast->Unapply();
}

void eMaterial::CopyMaterialData(eMaterial const&) {}

void eMaterial::PlatformFree() {}

// Helper for the families' own copying; it checks neither class nor self-assignment, so that is
// left to the caller. The m_pMaterialData pointer is not copied, and each material keeps its own.
void eMaterial::AssignMaterial(eMaterial const& source)
{
    cObject::operator=(source);
    m_nBlendMode = source.m_nBlendMode;
    for (int i = 0; i < s_nNumTextures; ++i)
        m_textures[i] = source.m_textures[i];
    m_pVertexShader = source.m_pVertexShader;
    m_nPlatformWord = source.m_nPlatformWord;
    CopyMaterialData(source);
}
