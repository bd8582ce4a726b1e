/*
 * Draws two textures in one pass, with separate control over how each gets its coordinates and how
 * the second layer blends with the first. Apply turns the two stored selectors into coordinate
 * routes and a pair of blend modes. ApplyDynamic then adds what depends on the object being drawn,
 * which matters for the sphere map. Loading, copying and reference walking also cover the two
 * embedded generators, while the auxiliary object is copied and walked but never stored.
 */
#include "render/eTwoPassModelMtl.h"

#include "core/cReferenceWalk.h"
#include "platform/eVideoPlatform.h"
#include "render/eMaterialBlocks.h"

namespace {
constexpr unsigned int kTwoPassVersion = 2;
constexpr int kSphereMapMode = 3;
} // namespace

C_TYPE_DEFINE(eTwoPassModelMtl, eModelMtl, .m_nTypeId = 73);

eTwoPassModelMtl::eTwoPassModelMtl(cBase* pOwner) : eModelMtl(pOwner), m_texCoordGen0(this), m_texCoordGen1(this) {}

// The pointer is null by default, and deleting null does nothing.
eTwoPassModelMtl::~eTwoPassModelMtl() { delete m_pAuxiliary; }

void eTwoPassModelMtl::Write(cFile& file) const
{
    eWriteNestedBlock(file, kTwoPassVersion, [&](cWriteBlock& block) {
        eModelMtl::Write(file);
        // The handles, both generator blocks and the three values after them must stay in the
        // order Read expects.
        eWriteTextureHandles(block, *this, 2);
        m_texCoordGen0.Write(file);
        m_texCoordGen1.Write(file);
        block.Write(static_cast<int>(m_nTexCoordMode));
        block.Write(static_cast<int>(m_nLayerBlend));
        block.Write(static_cast<unsigned int>(m_secondColor.GetValue()));
    });
}

bool eTwoPassModelMtl::Read(cFile& file, cMemPool* pPool)
{
    return eReadMaterialBlock(
        file, pPool, kTwoPassVersion, [&] { return eModelMtl::Read(file, pPool); },
        [&](cReadBlock& block) {
            eReadTextureHandles(block, pPool, *this, 2);
            // The first failure ends the read: a bad first generator means the second is not
            // tried, and the modes and second colour keep their earlier values.
            if (!m_texCoordGen0.Read(file, pPool) || !m_texCoordGen1.Read(file, pPool))
                return false;
            int nMode = 0, nLayerBlend = 0;
            unsigned int nSecondColor = 0;
            block.Read(nMode);
            block.Read(nLayerBlend);
            block.Read(nSecondColor);
            // Neither selector is range-checked here; values outside the known ones are kept and
            // dealt with when the material is applied.
            m_nTexCoordMode = nMode;
            m_nLayerBlend = nLayerBlend;
            m_secondColor = eColor(nSecondColor);
            return true;
        });
}

void eTwoPassModelMtl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    eGeomMtl::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The generators are members, so their addresses are passed, with this material as the
    // referrer.
    cVisitReference(nMask, this, &m_texCoordGen0, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_texCoordGen1, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pAuxiliary, pVisitor, pData, nFlags);
}

void eTwoPassModelMtl::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<eTwoPassModelMtl const*>(pSource);
    // Stopping self-assignment here keeps ReplaceOwned from getting the same pointer as both the
    // object to replace and the one to copy.
    if (!pOther || pOther == this)
        return;
    AssignModelMtl(*pOther);
    m_nTexCoordMode = pOther->m_nTexCoordMode;
    m_nLayerBlend = pOther->m_nLayerBlend;
    m_texCoordGen0.AssignCopy(&pOther->m_texCoordGen0);
    m_texCoordGen1.AssignCopy(&pOther->m_texCoordGen1);
    m_secondColor = pOther->m_secondColor;
    // The auxiliary object is owned, so sharing the pointer would have two destructors delete it.
    ReplaceOwned(m_pAuxiliary, pOther->m_pAuxiliary);
}

void eTwoPassModelMtl::Apply(eCamera const* pCamera, eWorld const* pWorld) const
{
    // Both routes start unchanged, so each case names only what differs: mode 1 generates
    // coordinate 0 and leaves coordinate 1 alone.
    eTexCoordRoute route0 = ROUTE_UNCHANGED, route1 = ROUTE_UNCHANGED;
    switch (m_nTexCoordMode) {
    case 0: route1 = ROUTE_GENERATED; break;
    case 1: route0 = ROUTE_GENERATED; break;
    case 2: route0 = route1 = ROUTE_GENERATED; break;
    case kSphereMapMode: route1 = ROUTE_SPHERE_MAP; break;
    default: break;
    }
    RouteTexCoord(0, route0, &m_texCoordGen0, GX_TEXMTX0);
    RouteTexCoord(1, route1, &m_texCoordGen1, GX_TEXMTX1);

    // Indexed by m_nLayerBlend, so the order of rows is part of the file format. Value 4 picks
    // additive frame-buffer blending with an additive second layer; rows 0 and 3 are the same.
    static constexpr LayerBlend s_layerBlends[] = {
        {BLEND_ALPHA, eVideoPlatform::SECOND_PASS_ADD},      {BLEND_ALPHA, eVideoPlatform::SECOND_PASS_DECAL},
        {BLEND_ALPHA, eVideoPlatform::SECOND_PASS_SUBTRACT}, {BLEND_ALPHA, eVideoPlatform::SECOND_PASS_ADD},
        {BLEND_ADDITIVE, eVideoPlatform::SECOND_PASS_ADD},
    };
    ApplyLayerPass(s_layerBlends, m_nLayerBlend, m_secondColor, pCamera, pWorld);
}

void eTwoPassModelMtl::ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                    eColor lightColor) const
{
    ApplyCommonDynamic(info, frame, fPosScale, nFlags, lightColor);
    // The sphere map depends on the model's frame, which Apply does not receive, so it is loaded
    // for each draw.
    if (m_nTexCoordMode == kSphereMapMode)
        LoadSphereMap(info, frame);
}
