// Fluids read from a data file: a fluid box template (its instance reset
// from it, twice, and a copy), a fluid volume's block, or an old fluid
// record inside a room's block (versions 1 to 3), then queried: points
// spread over and beyond the box or volume are tested, and a box shape at
// several places gets the shape test, whose answer must be 0, 1 or 2 and 0
// for a fluid without a volume. A box of finite, positive size holds its
// centre and not the points beyond its faces; its radius is its half
// diagonal. What read is written, read back and must hold the same values.
// Everything is deleted: the pool must be as it was.
//
// Input: a byte that picks the reader (modulo 3: template, volume, old
// record), then the file.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "math/mOCS.h"
#include "math/mPlane.h"
#include "physics/collision/eBoxShape.h"
#include "physics/dynamics/eDynamicFluid.h"
#include "physics/dynamics/eDynamicFluidTemplate.h"
#include "physics/dynamics/eFluidVolume.h"
#include "world/eBspTree.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr char const* kInputPath = "fluid.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz fluid volume", 2u << 20, 0);
    return s_pool;
}

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Points on a 3 x 3 x 3 grid over [-s, s]^3 and the shape test of a box at
// each; with a fluid frame moved and turned once.
void Query(eFluidVolume const& fluid, float s)
{
    if (!(std::isfinite(s) && s > 0.0f && s < 1e6f))
        s = 10.0f;
    eBoxShape box(nullptr);
    box.SetHalfExtents({0.25f * s, 0.25f * s, 0.25f * s});
    mOCS turned = mOCS::Identity();
    turned.right.Set(0.0f, 1.0f, 0.0f);
    turned.forward.Set(-1.0f, 0.0f, 0.0f);
    turned.position.Set(0.5f, -0.5f, 0.25f);
    for (mOCS const* pFluidFrame : {&mOCS::Identity(), static_cast<mOCS const*>(&turned)})
        for (int i = 0; i < 27; ++i) {
            mOCS at = mOCS::Identity();
            at.position.Set(s * static_cast<float>(i % 3 - 1), s * static_cast<float>(i / 3 % 3 - 1),
                            s * static_cast<float>(i / 9 - 1));
            fluid.IsPointInside(at.position);
            mPlane surface{{0.0f, 0.0f, 0.0f}, 0.0f};
            int const nContained = fluid.Contains(*pFluidFrame, &box, at, &surface);
            FuzzCheck(nContained >= 0 && nContained <= 2, "a shape test outside 0 to 2");
            FuzzCheck(fluid.GetVolume() || nContained == 0, "a fluid without a volume contains a shape");
        }
}

bool SameFluid(eFluidVolume const& a, eFluidVolume const& b)
{
    if (!SameBits(a.m_fDensity, b.m_fDensity) || !SameBits(a.m_fAddedDrag, b.m_fAddedDrag))
        return false;
    eBspTree const* pA = a.GetVolume();
    eBspTree const* pB = b.GetVolume();
    if (!pA || !pB)
        return pA == pB;
    if (pA->GetNumNodes() != pB->GetNumNodes() || pA->GetNumPlanes() != pB->GetNumPlanes())
        return false;
    for (int i = 0; i < pA->GetNumNodes(); ++i)
        if (std::memcmp(&pA->GetNode(i), &pB->GetNode(i), sizeof(eBspNode)) != 0)
            return false;
    for (int i = 0; i < pA->GetNumPlanes(); ++i)
        if (std::memcmp(&pA->GetPlane(i), &pB->GetPlane(i), sizeof(mPlane)) != 0)
            return false;
    return true;
}

// A fluid that read: queried, copied, written and read back.
void ExerciseFluid(eFluidVolume const& fluid)
{
    cMemPool& pool = Pool();
    Query(fluid, 2.0f);
    eFluidVolume copy(nullptr);
    copy.AssignCopy(&fluid);
    FuzzCheck(SameFluid(copy, fluid), "a copy differs");
    FuzzCheck(!fluid.GetVolume() || copy.GetVolume() != fluid.GetVolume(), "a copy shares the volume");
    eFluidVolume back(nullptr);
    FuzzCheck(FuzzDisc::ReadBack(fluid, back, &pool), "a fluid that read does not read back");
    FuzzCheck(SameFluid(back, fluid), "a fluid read back differs");
}

// The box of a template that read; its instance reset twice keeps its tree.
void ExerciseTemplate(eDynamicFluidTemplate& fluidTemplate)
{
    cMemPool& pool = Pool();
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &fluidTemplate, &pGeom);
    auto* pBox = dcast<eDynamicFluid*>(pGeom);
    FuzzCheck(pBox != nullptr, "the template makes no fluid box");
    FuzzCheck(pBox->m_pFluidVolume && pBox->m_pFluidVolume->GetVolume(), "a reset box without its volume");
    float const hx = 0.5f * fluidTemplate.m_fSizeX;
    float const hy = 0.5f * fluidTemplate.m_fSizeY;
    float const hz = 0.5f * fluidTemplate.m_fSizeZ;
    // Sizes that are not numbers give a radius that is not one either; which
    // NaN's bits depends on the order the compiler adds in.
    float const fHalfDiagonal = std::sqrt(hx * hx + hy * hy + hz * hz);
    FuzzCheck(std::isnan(fHalfDiagonal) ? std::isnan(pBox->m_fRadius) : SameBits(pBox->m_fRadius, fHalfDiagonal),
              "a box radius off its half diagonal");
    eFluidVolume const& fluid = *pBox->m_pFluidVolume;
    FuzzCheck(SameBits(fluid.m_fDensity, fluidTemplate.m_fDensity), "a box without the template's density");
    bool const bSound = std::isfinite(hx) && std::isfinite(hy) && std::isfinite(hz) && hx > 0.0f && hy > 0.0f &&
        hz > 0.0f && hx < 1e30f && hy < 1e30f && hz < 1e30f;
    if (bSound) {
        FuzzCheck(fluid.IsPointInside({0.0f, 0.0f, 0.0f}), "a box without its centre");
        FuzzCheck(!fluid.IsPointInside({2.0f * hx, 0.0f, 0.0f}) && !fluid.IsPointInside({0.0f, -2.0f * hy, 0.0f}) &&
                      !fluid.IsPointInside({0.0f, 0.0f, 2.0f * hz}),
                  "a box holding a point beyond a face");
    }
    Query(fluid, std::fmax(hx, std::fmax(hy, hz)));

    eBspTree const* pTree = fluid.GetVolume();
    float const fKeptSizeX = fluidTemplate.m_fSizeX;
    float const fKeptDrag = fluidTemplate.m_fAddedDrag;
    fluidTemplate.m_fSizeX *= 2.0f;
    fluidTemplate.m_fAddedDrag += 1.0f;
    pBox->Reset(&pool, true);
    FuzzCheck(pBox->m_pFluidVolume->GetVolume() == pTree, "a second reset rebuilt the tree");
    FuzzCheck(SameBits(pBox->m_pFluidVolume->m_fAddedDrag, fluidTemplate.m_fAddedDrag), "a reset kept the old drag");
    auto* pCopy = dcast<eDynamicFluid*>(pBox->Copy(&pool, nullptr));
    FuzzCheck(pCopy && pCopy->m_pFluidVolume && pCopy->m_pFluidVolume != pBox->m_pFluidVolume,
              "a copy shares the fluid volume");
    delete pBox;
    Query(*pCopy->m_pFluidVolume, hx);
    pCopy->m_pTemplate = nullptr;
    pCopy->Reset(&pool, true);
    FuzzCheck(!pCopy->m_pFluidVolume && pCopy->m_fRadius == -1.0f, "a box reset without template kept its fluid");
    delete pCopy;
    fluidTemplate.m_fSizeX = fKeptSizeX;
    fluidTemplate.m_fAddedDrag = fKeptDrag;
}

void CheckTemplateReadsBack(eDynamicFluidTemplate const& fluidTemplate)
{
    eDynamicFluidTemplate back(nullptr);
    FuzzCheck(FuzzDisc::ReadBack(fluidTemplate, back, &Pool()), "a template that read does not read back");
    FuzzCheck(SameBits(back.m_fSizeX, fluidTemplate.m_fSizeX) && SameBits(back.m_fSizeY, fluidTemplate.m_fSizeY) &&
                  SameBits(back.m_fSizeZ, fluidTemplate.m_fSizeZ) &&
                  SameBits(back.m_fDensity, fluidTemplate.m_fDensity) &&
                  SameBits(back.m_fAddedDrag, fluidTemplate.m_fAddedDrag) &&
                  SameBits(back.m_fFadeDistance, fluidTemplate.m_fFadeDistance),
              "a template read back differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    cMemPool& pool = Pool();
    unsigned int const nReader = pData[0] % 3u;
    FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        if (nReader == 0) {
            auto* pTemplate = static_cast<eDynamicFluidTemplate*>(eDynamicFluidTemplate::New(&pool, nullptr));
            if (FuzzDisc::Read(kInputPath, *pTemplate, &pool)) {
                ExerciseTemplate(*pTemplate);
                CheckTemplateReadsBack(*pTemplate);
            }
            delete pTemplate;
        } else {
            auto* pFluid = new (&pool) eFluidVolume(nullptr);
            bool bRead = false;
            if (nReader == 1) {
                bRead = FuzzDisc::Read(kInputPath, *pFluid, &pool);
            } else {
                cFile file;
                if (file.Open(kInputPath)) {
                    {
                        // The room's block around the old record.
                        cReadBlock room(file, 1, true);
                        bRead = pFluid->ReadOld(room);
                    }
                    bRead = bRead && !file.HasFailed();
                    file.Close(false);
                }
            }
            // A failed read leaves what it read so far: it must query safely.
            Query(*pFluid, 2.0f);
            if (bRead)
                ExerciseFluid(*pFluid);
            delete pFluid;
        }
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
