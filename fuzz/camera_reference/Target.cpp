// A script's camera reference read from its block (version 1: the mode,
// then the entity reference's own block), in a world where one entity is
// followed by view 1 and another is view 2's override entity.
//
// What read resolves, in the mode read and in every mode from -1 to 8,
// outside a running frame and inside one, to nothing or to one of the five
// views' cameras (the running camera is none outside an update); its text
// stays inside its buffer; it is walked, copied and written and read back
// as the same bytes. Everything is deleted: the pool must be as it was.
#include "fuzz/camera_reference/CameraReferenceWorld.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"

#include "camera/gcDesiredCamera.h"
#include "camera/gcViewport.h"
#include "core/cFile.h"
#include "entity/gcEntity.h"
#include "script/gcEvent.h"
#include "script/gcExpression.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Scripts/fuzz_camera_reference.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz camera references", 1u << 20, 0);
    return s_pool;
}

bool IsViewCamera(gcCamera const* pCamera)
{
    if (!pCamera)
        return true;
    for (int i = 0; i < gcViewport::s_nNumViewports; ++i)
        if (pCamera == &gcViewport::s_viewports[i].m_camera)
            return true;
    return false;
}

void Resolve(gcDesiredCamera const& reference)
{
    FuzzCheck(IsViewCamera(reference.Get(true)), "a reference resolves to no view's camera");
    if (reference.m_nMode == gcDesiredCamera::ModeCurrent)
        FuzzCheck(reference.Get(false) == nullptr, "the running camera outside an update is not none");
    char text[gcExpression::s_nTextCapacity + 16] = "";
    reference.GetText(text);
    FuzzCheck(std::strlen(text) < static_cast<size_t>(gcExpression::s_nTextCapacity), "a text runs past its buffer");
}

void Exercise(gcDesiredCamera& reference, CameraReferenceWorld const& world)
{
    int32_t const nRead = reference.m_nMode;
    gcEventParams params;
    gcEventStackData data;
    params.m_pInitiator = world.m_pFollowed;
    params.m_pParticipants[0] = world.m_pOverride;
    for (bool bFrame : {false, true}) {
        gcEvent::gcScope scope(nullptr, bFrame ? &params : nullptr, bFrame ? &data : nullptr);
        for (int32_t nMode = -1; nMode <= 8; ++nMode) {
            reference.m_nMode = nMode;
            Resolve(reference);
        }
        reference.m_nMode = nRead;
        Resolve(reference);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        CameraReferenceWorld world(pool);
        auto* pReference = static_cast<gcDesiredCamera*>(gcDesiredCamera::New(&pool, nullptr));
        FuzzCheck(pReference != nullptr, "a reference cannot be made");
        bool bRead = false;
        cFile file;
        if (file.Open(kInputPath)) {
            bRead = pReference->Read(file, &pool);
            file.Close(false);
        }
        Exercise(*pReference, world);
        if (bRead)
            FuzzCheckReadsBackAsNew(*pReference, &pool);
        delete pReference;
    }
    return 0;
}
