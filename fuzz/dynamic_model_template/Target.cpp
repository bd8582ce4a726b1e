// A dynamic model template read from its file in the pool of a factory with
// a mesh group and a skin group, so that its reference records resolve
// there (the target's mesh and skins, or placeholders that are not loaded),
// with its look-at, controller and default controller templates created by
// type id.
//
// Input: the template's file; the last byte also chooses whether the
// target's mesh counts as not loaded (bit 1) and which of the template and
// its copy goes first (bit 0). What was read is checked: every owned
// template of its field's class and owned by the template; after Reset, with
// a loaded mesh, one look-at template slot per look-at point named after it
// and each node index the first node of its name or -1; a failed read leaves
// a fresh template's fields. Then Reset again, the reference walk, a copy
// (the same fields, its own owned templates) and, for a template that read,
// its Write read back as the same fields. Everything is deleted: the pool
// must be as it was.
#include "fuzz/dynamic_model_template/FuzzTemplateObjects.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eDynamicModelTemplate.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/ePhysicsControllerTemplate.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "GeomTemplates/fuzz.gt";
constexpr char const* kWrittenPath = "GeomTemplates/fuzz_written.gt";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz model templates", 1u << 21, 0);
    return s_pool;
}

eDynamicModelTemplate* NewTemplate()
{
    auto* pTemplate = static_cast<eDynamicModelTemplate*>(eDynamicModelTemplate::New(&Pool(), nullptr));
    FuzzCheck(pTemplate != nullptr, "the template cannot be made");
    return pTemplate;
}

bool ReadTemplate(eDynamicModelTemplate& t, char const* pPath) { return FuzzDisc::Read(pPath, t, &Pool()); }

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameClass(cBase const* a, cBase const* b) { return a == b || (a && b && a->GetType() == b->GetType()); }

// The same fields; owned templates of the same classes (look-at templates
// with the same values and names).
bool SameFields(eDynamicModelTemplate const& a, eDynamicModelTemplate const& b)
{
    if (!(a.GetNameRecord() == b.GetNameRecord()) || !SameBits(a.m_fFadeDistance, b.m_fFadeDistance) ||
        !(a.m_mesh == b.m_mesh) || a.m_skins.GetSize() != b.m_skins.GetSize() ||
        !SameBits(a.m_fDetailFadeDistance, b.m_fDetailFadeDistance) ||
        !SameBits(a.m_fNearFadeDistance, b.m_fNearFadeDistance) || !SameBits(a.m_fShadowLength, b.m_fShadowLength) ||
        a.m_nPartialControllerCount != b.m_nPartialControllerCount || a.m_bFlag != b.m_bFlag ||
        a.m_bSeparateCulling != b.m_bSeparateCulling ||
        a.m_lookAtTemplates.GetSize() != b.m_lookAtTemplates.GetSize() ||
        a.m_controllerTemplates.GetSize() != b.m_controllerTemplates.GetSize() ||
        !SameClass(a.m_pDefaultControllerTemplate, b.m_pDefaultControllerTemplate) ||
        a.m_nodeNames.GetSize() != b.m_nodeNames.GetSize() || a.m_nodeIndices.GetSize() != b.m_nodeIndices.GetSize())
        return false;
    for (int i = 0; i < a.m_skins.GetSize(); ++i)
        if (!(a.m_skins[i] == b.m_skins[i]))
            return false;
    for (int i = 0; i < a.m_lookAtTemplates.GetSize(); ++i) {
        eDynamicModelLookAtTemplate const* p = a.m_lookAtTemplates[i];
        eDynamicModelLookAtTemplate const* q = b.m_lookAtTemplates[i];
        if (!p || !q) {
            if (p != q)
                return false;
            continue;
        }
        if (p->m_bHeadingLimited != q->m_bHeadingLimited || !SameBits(p->m_fHeadingMin, q->m_fHeadingMin) ||
            !SameBits(p->m_fHeadingMax, q->m_fHeadingMax) || !SameBits(p->m_fPitchMin, q->m_fPitchMin) ||
            !SameBits(p->m_fPitchMax, q->m_fPitchMax) || !SameBits(p->m_fSmoothing, q->m_fSmoothing) ||
            !(p->m_name == q->m_name))
            return false;
    }
    for (int i = 0; i < a.m_controllerTemplates.GetSize(); ++i)
        if (!SameClass(a.m_controllerTemplates[i], b.m_controllerTemplates[i]))
            return false;
    for (int i = 0; i < a.m_nodeNames.GetSize(); ++i)
        if (!(a.m_nodeNames[i] == b.m_nodeNames[i]))
            return false;
    for (int i = 0; i < a.m_nodeIndices.GetSize(); ++i)
        if (a.m_nodeIndices[i] != b.m_nodeIndices[i])
            return false;
    return true;
}

void CheckOwned(eDynamicModelTemplate const& t)
{
    for (int i = 0; i < t.m_lookAtTemplates.GetSize(); ++i)
        if (cBase const* p = t.m_lookAtTemplates[i])
            FuzzCheck(p->IsA(eDynamicModelLookAtTemplate::Type()) && p->GetOwner() == &t,
                      "a look-at slot not holding the template's own look-at template");
    for (int i = 0; i < t.m_controllerTemplates.GetSize(); ++i)
        if (cBase const* p = t.m_controllerTemplates[i])
            FuzzCheck(p->IsA(ePhysicsControllerTemplate::Type()) && p->GetOwner() == &t,
                      "a controller slot not holding the template's own controller template");
    if (cBase const* p = t.m_pDefaultControllerTemplate)
        FuzzCheck(p->IsA(ePhysicsControllerTemplate::Type()) && p->GetOwner() == &t,
                  "a default controller template that is not the template's own");
}

// What Reset leaves with a loaded mesh.
void CheckReset(eDynamicModelTemplate const& t)
{
    CheckOwned(t);
    FuzzCheck(t.m_pDefaultControllerTemplate != nullptr, "no default controller template after Reset");
    eDynamicMesh const* pMesh = t.GetMesh();
    if (!pMesh) {
        FuzzCheck(t.m_lookAtTemplates.GetSize() == 0, "look-at templates without a mesh");
        return;
    }
    if (pMesh->GetFlags() & cObject::FLAG_NOT_LOADED)
        return;
    FuzzCheck(t.m_lookAtTemplates.GetSize() == pMesh->m_lookAts.GetSize(), "look-at templates not sized to the mesh");
    for (int i = 0; i < t.m_lookAtTemplates.GetSize(); ++i)
        if (eDynamicModelLookAtTemplate const* p = t.m_lookAtTemplates[i])
            FuzzCheck(p->m_name == pMesh->m_lookAts[i].m_name, "a look-at template not named after its point");
    FuzzCheck(t.m_nodeIndices.GetSize() == t.m_nodeNames.GetSize(), "node indices not sized to the names");
    for (int i = 0; i < t.m_nodeIndices.GetSize(); ++i) {
        int const nIndex = t.m_nodeIndices[i];
        cName const& name = t.m_nodeNames[i];
        if (nIndex < 0) {
            FuzzCheck(nIndex == -1, "a node index below -1");
            for (int n = 0; n < pMesh->m_nodes.GetSize() && !name.IsEmpty(); ++n)
                FuzzCheck(!(pMesh->m_nodes[n].m_name == name), "a node name with a node mapped to -1");
            continue;
        }
        FuzzCheck(nIndex < pMesh->m_nodes.GetSize() && !name.IsEmpty() && pMesh->m_nodes[nIndex].m_name == name,
                  "a node index naming another node");
        for (int n = 0; n < nIndex; ++n)
            FuzzCheck(!(pMesh->m_nodes[n].m_name == name), "a node index that is not the first of its name");
    }
}

void Exercise(eDynamicModelTemplate& t, bool bRead, bool bCopyFirst)
{
    cMemPool& pool = Pool();
    if (bRead) {
        CheckReset(t);
    } else {
        eDynamicModelTemplate* pFresh = NewTemplate();
        FuzzCheck(SameFields(t, *pFresh), "a failed read that changed the template");
        delete pFresh;
    }
    t.Reset(&pool, true);
    CheckReset(t);

    int nVisits = 0;
    t.VisitReferences(
        0x0200, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    FuzzCheck(nVisits >= 1, "the walk does not report the template");

    eDynamicModelTemplate* pCopy = NewTemplate();
    pCopy->AssignCopy(&t);
    if (t.m_pDefaultControllerTemplate && !pCopy->m_pDefaultControllerTemplate) {
        // A file may declare an inline object (a skin) so large that its
        // reservation holds the rest of the pool while the object lives:
        // the copy then has no room for its own default controller
        // template, and only then may it go without one.
        void* pProbe = pool.GetAllocator()->Malloc(sizeof(eKeyframedControllerTemplate), 4, nullptr, 0);
        FuzzCheck(pProbe == nullptr, "a copy without the default controller template the pool had room for");
    } else {
        FuzzCheck(SameFields(*pCopy, t), "a copy with other fields");
    }
    CheckOwned(*pCopy);
    FuzzCheck(pCopy->m_pDefaultControllerTemplate == nullptr ||
                  pCopy->m_pDefaultControllerTemplate != t.m_pDefaultControllerTemplate,
              "a copy sharing the default controller template");

    if (bRead) {
        FuzzDisc::Write(kWrittenPath, [&](cFile& file) { t.Write(file); });
        eDynamicModelTemplate* pBack = NewTemplate();
        FuzzCheck(ReadTemplate(*pBack, kWrittenPath), "a template that read does not read back as written");
        FuzzCheck(SameFields(*pBack, t), "a template read back with other fields");
        delete pBack;
        FuzzDisc::Remove(kWrittenPath);
    }
    // Each owns its own templates: either may go first.
    if (bCopyFirst) {
        delete pCopy;
        CheckOwned(t);
    } else {
        CheckOwned(t);
        delete pCopy;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    uint8_t const nChoice = nSize > 0 ? pData[nSize - 1] : 0;
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = FuzzTemplateFactory(&pool);
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        eDynamicMesh* pMesh = FuzzTemplateMesh(pFactory);
        FuzzCheck(pMesh && FuzzTemplateSkin(pFactory, 0) && FuzzTemplateSkin(pFactory, 1),
                  "the mesh and skins cannot be made");
        if (nChoice & 2)
            pMesh->SetFlags(static_cast<uint16_t>(pMesh->GetFlags() | cObject::FLAG_NOT_LOADED));
        eDynamicModelTemplate* pTemplate = NewTemplate();
        bool const bRead = ReadTemplate(*pTemplate, kInputPath);
        Exercise(*pTemplate, bRead, (nChoice & 1) != 0);
        delete pTemplate;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
