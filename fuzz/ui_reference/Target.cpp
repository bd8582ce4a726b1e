// Script references to dialogs and widgets read from a data file: the first
// input byte picks the class (even a dialog reference, odd a widget
// reference), the rest is the file, a block holding one polymorphic member
// of that class.
//
// What read is resolved outside a running frame and inside one, with and
// without the shared dialog's live copy open on a layer: a dialog
// reference resolves to nothing outside the frame and to a dialog or
// nothing inside it, a widget reference to a widget or nothing, its helper
// to a dialog or nothing; every text stays inside its buffer. Each
// reference is walked, copied and written and read back as the same bytes.
// Everything is deleted: the pools must be as they were.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzUIGame.h"
#include "fuzz/support/FuzzTypedMember.h"
#include "fuzz/ui_reference/UIReferenceWorld.h"

#include "core/cFile.h"
#include "script/gcEvent.h"
#include "script/gcExpression.h"
#include "ui/gcDesiredUIDialog.h"
#include "ui/gcDesiredUIWidget.h"
#include "ui/gcUI.h"
#include "ui/gcUIHandlers.h"

#include <cstring>

namespace {

constexpr char const* kInputPath = "Scripts/fuzz_ui_reference.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz UI references", 4u << 20, 0);
    return s_pool;
}

// Walks mark what they reach, so that a dialog reached again (from its
// widgets' neighbours) ends the walk there.
constexpr unsigned int kWalkMark = 0x4000;

void CheckText(char const* pText)
{
    FuzzCheck(std::strlen(pText) < static_cast<size_t>(gcExpression::s_nTextCapacity), "a text runs past its buffer");
}

// Resolves the reference and renders it.
void Resolve(gcDesiredObject const& reference)
{
    for (bool bValidate : {false, true}) {
        cBase const* pObject = reference.GetObject(bValidate);
        FuzzCheck(pObject == nullptr || pObject->IsA(reference.GetDesiredType()), "a reference gives another class");
    }
    if (auto const* pWidget = dcast<gcDesiredUIWidget const*>(&reference)) {
        pWidget->m_helper.GetDialog(false);
        char text[gcExpression::s_nTextCapacity] = "";
        pWidget->m_helper.GetTextEx(text, true);
        CheckText(text);
    }
    char text[gcExpression::s_nTextCapacity] = "";
    reference.GetName(text);
    CheckText(text);
}

void Exercise(gcDesiredObject const& reference, UIReferenceWorld& world)
{
    bool const bDialog = dcast<gcDesiredUIDialog const*>(&reference) != nullptr;
    FuzzCheck(!bDialog || reference.GetObject(false) == nullptr, "a dialog reference resolves outside a frame");
    Resolve(reference);
    gcUI ui(nullptr, 0);
    gcEventParams params;
    gcEventStackData data;
    params.m_pInitiator = world.m_pWidgets[0];
    params.m_pParticipants[0] = world.m_pShared;
    params.m_pParticipants[1] = world.m_pPlain;
    data.m_pIterator = world.m_pWidgets[1];
    data.m_pTempObjects[2] = world.m_pWidgets[2];
    {
        gcEvent::gcScope scope(nullptr, &params, &data);
        Resolve(reference);
        gcUIDialog* const pCopy = ui.OpenDialog(world.m_pShared, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
        ui.OpenDialog(world.m_pPlain, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f);
        gcUICurrentScope const current(&ui, nullptr);
        if (pCopy)
            params.m_pInitiator = pCopy->GetControlAt(0);
        Resolve(reference);
        ui.CloseAllDialogs();
        ui.Update(0);
    }
}

template <class T>
void ReadMember(cFile& file, cMemPool& pool, UIReferenceWorld& world)
{
    bool bRead = false;
    T* pObject = FuzzReadTypedMember<T>(file, pool, kUIReferenceVersion, bRead);
    if (!pObject)
        return;
    Exercise(*pObject, world);
    FuzzCheckCopyAndReadBack(*pObject, bRead, pool, kWalkMark);
    delete pObject;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    cMemPool& pool = Pool();
    gcGame& game = FuzzUIGame();
    FuzzDisc::Put(kInputPath, pData + 1, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        FuzzPoolCheck instances(game.m_dynamicInstancesPool);
        UIReferenceWorld world(pool);
        cFile file;
        if (file.Open(kInputPath)) {
            if (pData[0] % 2 == 0)
                ReadMember<gcDesiredUIDialog>(file, pool, world);
            else
                ReadMember<gcDesiredUIWidget>(file, pool, world);
            file.Close(false);
        }
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
