/*
 * Stores, copies and applies the particle system materials. Blocks nest one level per class: the
 * concrete material writes the abstract base's block inside its own and adds the texture after it.
 * Drawing takes two steps: Apply sets the state that does not depend on the draw, then
 * ApplyDynamic loads one draw's transform and faded colour.
 */
#include "render/eParticleSystemMtl.h"

#include "render/eMaterialBlocks.h"

namespace {
// The writer and the reader both take this value, so raising it makes blocks saved earlier fail to
// load.
constexpr unsigned int kStandardParticleSystemMtlVersion = 1;
} // namespace

C_TYPE_DEFINE(eParticleSystemMtl, eGeomMtl, .m_nTypeId = 50);
C_TYPE_DEFINE(eStandardParticleSystemMtl, eParticleSystemMtl, .m_nTypeId = 51);

// ---------------------------------------------------------------------------
// eParticleSystemMtl

eParticleSystemMtl::eParticleSystemMtl(cBase* pOwner) : eGeomMtl(pOwner) { m_nModeFlags = MODE_NO_DEPTH_WRITE; }

void eParticleSystemMtl::Write(cFile& file) const { eWriteColouredGeomMtl(file, *this, m_color); }

bool eParticleSystemMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadColouredGeomMtl(file, pPool, *this, m_color);
}

void eParticleSystemMtl::AssignParticleSystemMtl(eParticleSystemMtl const& source)
{
    AssignGeomMtl(source);
    m_color = source.m_color;
}

// ---------------------------------------------------------------------------
// eStandardParticleSystemMtl

void eStandardParticleSystemMtl::Write(cFile& file) const
{
    eWriteTexturedMaterial<eParticleSystemMtl>(file, kStandardParticleSystemMtlVersion, *this);
}

bool eStandardParticleSystemMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadTexturedMaterial<eParticleSystemMtl>(file, pPool, kStandardParticleSystemMtlVersion, *this);
}

void eStandardParticleSystemMtl::AssignCopy(cBase const* pSource)
{
    // dcast gives null for a source of another class, and this material then keeps its fields.
    if (auto const* p = dcast<eStandardParticleSystemMtl const*>(pSource))
        AssignParticleSystemMtl(*p);
}

void eStandardParticleSystemMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    ApplyIdentityTexCoords();
    ApplyEffectPass(pCamera, pWorld);
    ApplyCullMode();
}

void eStandardParticleSystemMtl::ApplyDynamic(eCamera const&, mOCS const& frame, float fScale, float fOpacity) const
{
    ApplyUniformLocalToWorld(frame, fScale);
    // The fade applies to this draw alone: m_color stays as loaded, so the next draw starts again
    // from the full colour.
    ApplyMaterialColor(m_color, fOpacity);
}
