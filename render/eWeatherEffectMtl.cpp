/*
 * Implements the materials of weather effects: a base that adds one colour to a geometry material,
 * and a concrete class that adds a texture and the drawing set-up. Apply makes the state shared by
 * all draws, ApplyDynamic then sets the transform and colour of one draw, and Unapply makes the
 * draw queue forget its last sort key. Saving and loading go through shared helpers that nest the
 * parent's block inside the child's.
 */
#include "render/eWeatherEffectMtl.h"

#include "render/eCameraBins.h"
#include "render/eMaterialBlocks.h"

namespace {
constexpr unsigned int kStandardWeatherEffectMtlVersion = 1;
// No record's sort key is this wide.
constexpr uint32_t kNoSortFlags = 0xFFFF;
} // namespace

C_TYPE_DEFINE(eWeatherEffectMtl, eGeomMtl, .m_nTypeId = 403);
C_TYPE_DEFINE(eStandardWeatherEffectMtl, eWeatherEffectMtl, .m_nTypeId = 404);

// ---------------------------------------------------------------------------
// eWeatherEffectMtl

eWeatherEffectMtl::eWeatherEffectMtl(cBase* pOwner) : eGeomMtl(pOwner) { m_nModeFlags = MODE_NO_DEPTH_WRITE; }

void eWeatherEffectMtl::Write(cFile& file) const { eWriteColouredGeomMtl(file, *this, m_color); }

bool eWeatherEffectMtl::Read(cFile& file, cMemPool* pPool) { return eReadColouredGeomMtl(file, pPool, *this, m_color); }

void eWeatherEffectMtl::AssignWeatherEffectMtl(eWeatherEffectMtl const& source)
{
    AssignGeomMtl(source);
    m_color = source.m_color;
}

// ---------------------------------------------------------------------------
// eStandardWeatherEffectMtl

void eStandardWeatherEffectMtl::Write(cFile& file) const
{
    eWriteTexturedMaterial<eWeatherEffectMtl>(file, kStandardWeatherEffectMtlVersion, *this);
}

bool eStandardWeatherEffectMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadTexturedMaterial<eWeatherEffectMtl>(file, pPool, kStandardWeatherEffectMtlVersion, *this);
}

void eStandardWeatherEffectMtl::AssignCopy(cBase const* pSource)
{
    // A null cast result leaves this material unchanged.
    if (auto const* p = dcast<eStandardWeatherEffectMtl const*>(pSource))
        AssignWeatherEffectMtl(*p);
}

void eStandardWeatherEffectMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    ApplyIdentityTexCoords();
    ApplyEffectPass(pCamera, pWorld);
    ApplyCullMode();
}

void eStandardWeatherEffectMtl::Unapply() const { eCameraBins::s_nLastSortFlags = kNoSortFlags; }

void eStandardWeatherEffectMtl::ApplyDynamic(eCamera const&, mOCS const& frame, float fGeomScale, float, float, float,
                                             float) const
{
    // The geometry scale does not resize the effect: the transform gets a fixed 1, and the scale
    // goes only into the colour. The remaining four values are ignored.
    ApplyUniformLocalToWorld(frame, 1.0f);
    ApplyMaterialColor(m_color, fGeomScale);
}
