// A skin read from its file in the pool of a factory with a material-set,
// a surface-set and a skin group, so that its handle records resolve there
// (sets load from their own files or become placeholders).
//
// Input: the skin's file. What was read is exercised: every handle resolves
// to its own object or to nothing, the reference walk visits the skin, a
// copy (in a pool of its own) holds the same handles, and a skin that read
// writes what reads back as the same lists (where the placeholders left
// room in the pool). Everything is deleted: both
// pools must be as they were.
#include "fuzz/skin/FuzzSkinSets.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "models/eSkin.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eSurfaceSet.h"

namespace {

constexpr char const* kInputPath = "Skins/fuzz.skn";
constexpr char const* kWrittenPath = "Skins/fuzz_written.skn";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz skins", 1u << 20, 0);
    return s_pool;
}

// A reference record stores the block size its object is created with,
// and a placeholder takes that block whole from the read's pool: a damaged
// size can leave the pool without room. The copy is made in a pool of its
// own; the read back, which needs the factory's pool, is left out when less
// than this is free there (an input file reads into far less).
constexpr unsigned int kReadBackRoom = 64u << 10;

cMemPool& CopyPool()
{
    static cDynamicMemPool s_pool("Fuzz skin copies", 256u << 10, 0);
    return s_pool;
}

bool ReadSkin(eSkin& skin, char const* pPath) { return FuzzDisc::Read(pPath, skin, &Pool()); }

bool SameLists(eSkin const& a, eSkin const& b)
{
    if (a.m_materialSets.GetSize() != b.m_materialSets.GetSize() ||
        a.m_surfaceSets.GetSize() != b.m_surfaceSets.GetSize())
        return false;
    for (int i = 0; i < a.m_materialSets.GetSize(); ++i)
        if (!(a.m_materialSets[i] == b.m_materialSets[i]))
            return false;
    for (int i = 0; i < a.m_surfaceSets.GetSize(); ++i)
        if (!(a.m_surfaceSets[i] == b.m_surfaceSets[i]))
            return false;
    return true;
}

void Exercise(eSkin& skin)
{
    for (int i = 0; i < skin.m_materialSets.GetSize(); ++i)
        if (eMaterialSet* pSet = skin.m_materialSets[i].Get())
            FuzzCheck(pSet->GetHandle() == skin.m_materialSets[i].m_nHandle, "a handle resolves to another object");
    for (int i = 0; i < skin.m_surfaceSets.GetSize(); ++i)
        if (eSurfaceSet* pSet = skin.m_surfaceSets[i].Get())
            FuzzCheck(pSet->GetHandle() == skin.m_surfaceSets[i].m_nHandle, "a handle resolves to another object");
    int nVisits = 0;
    skin.VisitReferences(
        0, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    auto* pCopy = static_cast<eSkin*>(eSkin::New(&CopyPool(), nullptr));
    FuzzCheck(pCopy != nullptr, "the copy cannot be made");
    pCopy->AssignCopy(&skin);
    FuzzCheck(SameLists(*pCopy, skin), "a copy holds other handles");
    delete pCopy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck copyCheck(CopyPool());
        TestFactory* pFactory =
            TestFactory::Create(&pool, {kFuzzSkinMaterialSetGroup, kFuzzSkinSurfaceSetGroup, kFuzzSkinGroup});
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        auto* pSkin = static_cast<eSkin*>(eSkin::New(&pool, nullptr));
        FuzzCheck(pSkin != nullptr, "the skin cannot be made");
        bool const bRead = ReadSkin(*pSkin, kInputPath);
        Exercise(*pSkin);
        cMemAllocator const& allocator = *pool.GetAllocator();
        if (bRead && allocator.GetCapacity() - allocator.GetUsedSize() >= kReadBackRoom) {
            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pSkin->Write(file); });
            auto* pBack = static_cast<eSkin*>(eSkin::New(&pool, nullptr));
            FuzzCheck(pBack != nullptr, "the skin cannot be made");
            FuzzCheck(ReadSkin(*pBack, kWrittenPath), "a skin that read does not read back as written");
            FuzzCheck(SameLists(*pBack, *pSkin), "a skin read back holds other handles");
            delete pBack;
            FuzzDisc::Remove(kWrittenPath);
        }
        delete pSkin;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
