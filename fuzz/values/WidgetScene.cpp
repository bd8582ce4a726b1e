/*
 * Builds a small live dialog for script values to be evaluated against, and writes the seed files
 * whose values reach its widgets. The scene's constructor makes the objects, opens the dialog and
 * pushes a stack frame whose temporary objects are the four widgets and the dialog. Run evaluates
 * a value under that frame and then checks the widgets. The destructor pops the frame first, then
 * closes the dialog and drops the objects. The seed writer picks a widget by temporary object
 * number, so its mode table and the slots the constructor fills must keep the same order.
 */
#include "fuzz/values/WidgetScene.h"

#include "core/cListSubscriber.h"
#include "effects/eSprite.h"
#include "fuzz/support/FuzzUIGame.h"
#include "fuzz/values/Values.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTextureMap.h"
#include "script/gcLValue.h"
#include "script/values/gcGenericSubscriber.h"
#include "ui/gcUIControl.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUITextControl.h"
#include "ui/gcUIWidgetGroup.h"
#include "ui/gcUIWidgetList.h"
#include "values/gcValUIPosition.h"
#include "values/gcValUITextParam.h"

#include <functional>
#include <limits>
#include <string>

namespace {

// The groups of the scene's factory: textures, materials, sprites, dialogs.
constexpr unsigned int kTextureGroup = 11;
constexpr unsigned int kMaterialGroup = 17;
constexpr unsigned int kSpriteGroup = 62;
constexpr unsigned int kDialogGroup = 139;

// Run compares the text control's array with this exact size, so an index past the end must not
// enlarge it.
constexpr int kParameters = 3;
constexpr int kItems = 4;

// Makes an object of exactly T's type, which the cast relies on. No file is read for it, so its
// load result is set by hand.
template <class T>
T* Create(TestFactory& factory, uint32_t nGuid)
{
    auto* const p = static_cast<T*>(factory.CreateObject(T::Type(), cGUID(nGuid, 9), false, 0, true));
    FuzzCheck(p != nullptr, "a scene object cannot be made");
    p->SetLoadResult(true);
    return p;
}

// A widget of class W in cell nCell of group, registered in the dialog.
template <class W>
W* Insert(cMemPool& pool, gcUIDialog& dialog, gcUIWidgetGroup& group, int nCell)
{
    auto* const p = static_cast<W*>(W::New(&pool, &group));
    FuzzCheck(p != nullptr, "a widget cannot be made");
    p->InsertIntoDialog(&dialog);
    group.InsertInDrawOrder(nCell, p, nullptr);
    return p;
}

} // namespace

FuzzWidgetScene::FuzzWidgetScene()
{
    (void)FuzzUIGame();
    // The factory lives in m_pool, which is declared first and so outlives every other member.
    m_pFactory = TestFactory::Create(&m_pool, {kTextureGroup, kMaterialGroup, kSpriteGroup, kDialogGroup});
    FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");

    m_pTexture = Create<eTextureMap>(*m_pFactory, 0x5A790010u);
    // The sides differ, as do the sprite's corner coordinates below, so swapping x and y would
    // change a result.
    m_pTexture->m_nWidth = 64;
    m_pTexture->m_nHeight = 16;
    auto* const pMaterial = Create<eStandardSpriteMtl>(*m_pFactory, 0x5A790011u);
    pMaterial->m_textures[0] = cHandleT<eTexture>(m_pTexture);
    auto* const pTextured = Create<eSprite>(*m_pFactory, 0x5A790012u);
    pTextured->m_material = cHandleT<eSpriteMtl>(pMaterial);
    pTextured->m_texCoord2 = mVec2(0.5f, 0.25f);
    auto* const pPlain = Create<eSprite>(*m_pFactory, 0x5A790013u);

    m_pDialog = Create<gcUIDialog>(*m_pFactory, s_nDialogGuid);
    gcUIWidgetGroup& root = m_pDialog->GetRootGroup();
    // One by four gives cells 0 to 3, one for each widget inserted into the root below.
    root.SetDimensions(1, 4);
    m_pText = Insert<gcUITextControl>(m_pool, *m_pDialog, root, 0);
    FuzzCheck(m_pText->m_parameters.SetSize(kParameters, 1.0f) && m_pText->m_text.SetSize(16, u'\0'),
              "the text control cannot be sized");
    m_pText->SetText(u"scene", -1);
    m_pList = Insert<gcUIWidgetList>(m_pool, *m_pDialog, root, 1);
    auto* const pSource = static_cast<gcGenericSubscriber*>(gcGenericSubscriber::New(&m_pool, m_pList));
    FuzzCheck(pSource != nullptr, "the list source cannot be made");
    // Two visible out of four items leaves the view room to move.
    pSource->SetNumVisible(2);
    m_pList->SetSource(pSource);
    // SetSource may have attached the source already; the test keeps it from being attached twice.
    if (!pSource->m_bAttached)
        pSource->Attach();
    // The items are the numbers 1 to 4 cast to pointers. They point at no object, and adding one
    // keeps the first from being null.
    for (int i = 0; i < kItems; ++i)
        pSource->OnAdded(reinterpret_cast<void*>(uintptr_t{static_cast<uint32_t>(i) + 1u}));
    m_pControl = Insert<gcUIControl>(m_pool, *m_pDialog, root, 2);
    m_pControl->m_stateSprites[0] = cHandleT<eSprite>(pTextured);
    m_pControl->m_stateSprites[1] = cHandleT<eSprite>(pPlain);
    m_pGroup = Insert<gcUIWidgetGroup>(m_pool, *m_pDialog, root, 3);
    // Of cells 0 to 3 only the last gets a control, so the group has both empty and filled cells.
    m_pGroup->SetDimensions(2, 2);
    (void)Insert<gcUIControl>(m_pool, *m_pDialog, *m_pGroup, 3);
    FuzzCheck(m_ui.OpenDialog(m_pDialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f) != nullptr,
              "the dialog cannot be opened");

    // Slot order is the contract with kTempObjectModes: slot 0 is the text control there too, and
    // slot 4 the dialog.
    m_data.m_pTempObjects[0] = m_pText;
    m_data.m_pTempObjects[1] = m_pList;
    m_data.m_pTempObjects[2] = m_pControl;
    m_data.m_pTempObjects[3] = m_pGroup;
    m_data.m_pTempObjects[4] = m_pDialog;
    // The frame is pushed last, once its data is filled in, and remembers the previous top so the
    // destructor can restore it.
    m_frame.m_pPrev = gcEvent::gcStack::s_pCurStackItem;
    m_frame.m_pParams = &m_params;
    m_frame.m_pStackData = &m_data;
    gcEvent::gcStack::s_pCurStackItem = &m_frame;
}

FuzzWidgetScene::~FuzzWidgetScene()
{
    // Frames nest, so any frame pushed after this one must be gone by now. It comes off first
    // because its data points at the widgets released below.
    gcEvent::gcStack::s_pCurStackItem = m_frame.m_pPrev;
    // The layer lets go of the dialog here, before the factory cleans out the objects; m_ui itself
    // is destroyed only after this body ends.
    m_ui.CloseAllDialogs();
    m_ui.Update(0);
    m_pFactory->Clean(false);
    delete m_pFactory;
}

void FuzzWidgetScene::Run(gcValue& value)
{
    (void)value.Evaluate();
    if (auto* const pSettable = dcast<gcLValue*>(&value)) {
        // 40000 does not fit a signed 16-bit integer and 1e30 does not fit a 32-bit one. Nothing
        // is reset between rounds, so each number meets the state the last one left.
        for (float const fNumber : {0.0f, 1.0f, -1.5f, 40000.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
            pSettable->Set(fNumber);
            (void)value.Evaluate();
        }
    }
    FuzzCheck(m_pText->m_parameters.GetSize() == kParameters, "the text parameters grew");
    cListSubscriber const* const pSource = m_pList->GetSource();
    // A selection of -1 is accepted beside the item indices 0 to 3.
    FuzzCheck(pSource && pSource->m_nCount == kItems && pSource->m_nSelected >= -1 && pSource->m_nSelected < kItems,
              "the list's view left its items");
    FuzzCheck(m_pDialog->GetUI() == &m_ui, "the dialog left its layer");
}

namespace {

// The widget reference modes of the five temporary objects.
constexpr int32_t kTempObjectModes[] = {
    gcDesiredUIWidgetHelper::PrimaryTempObject1, gcDesiredUIWidgetHelper::PrimaryTempObject2,
    gcDesiredUIWidgetHelper::PrimaryTempObject3, gcDesiredUIWidgetHelper::PrimaryTempObject4,
    gcDesiredUIWidgetHelper::PrimaryTempObject5,
};

gcValue* Number(cMemPool& pool, cBase& owner, float fValue)
{
    auto* const p = static_cast<gcValNumber*>(gcValNumber::New(&pool, &owner));
    FuzzCheck(p != nullptr, "a number cannot be made");
    p->SetValue(fValue);
    return p;
}

// Value i of a seed list: its class's own fields set from i.
using Setup = std::function<void(cBase& value, int i, cMemPool& pool)>;

// Writes one file for each widget slot and each run of s_nMax consecutive values of i. With lists
// of 8, for example, a slot would get "-from0" with 0 to 7 and "-from8" with 8 to 15.
template <class V>
void AddClassSeeds(FuzzSeeds& seeds, char const* pName, Setup const& setup)
{
    cDynamicMemPool pool("Widget value seeds", 1u << 18, 0);
    for (int nSlot = 0; nSlot < 5; ++nSlot) {
        for (int nFirst = 0; nFirst < 16; nFirst += FuzzValueList::s_nMax) {
            auto* const pList = new (&pool) FuzzValueList();
            pList->m_nCount = FuzzValueList::s_nMax;
            for (int i = 0; i < FuzzValueList::s_nMax; ++i) {
                auto* const pValue = static_cast<V*>(V::New(&pool, pList));
                FuzzCheck(pValue != nullptr, "a value cannot be made");
                // The widget is chosen before setup runs, so a setup only fills in the fields of
                // its own class.
                pValue->m_widget.m_nPrimary = kTempObjectModes[nSlot];
                setup(*pValue, nFirst + i, pool);
                pList->m_values[i].Set(pValue);
            }
            seeds.Add(std::string(pName) + "-object" + std::to_string(nSlot + 1) + "-from" + std::to_string(nFirst),
                      FuzzSeeds::WriteFile([&](cFile& file) { pList->Write(file); }));
            delete pList;
        }
    }
}

// V must be the class AddClassSeeds made, as the cast is unchecked. For i = 5 the selector is 5
// and smoothing is on.
template <class V>
void Smoothed(cBase& base, int i)
{
    auto& v = static_cast<V&>(base);
    v.m_nSelector = i;
    v.m_bSmooth = (i & 1) != 0;
}

} // namespace

void FuzzWriteWidgetSeeds(FuzzSeeds& seeds)
{
    AddClassSeeds<gcValUIPosition>(seeds, "position",
                                   [](cBase& v, int i, cMemPool&) { Smoothed<gcValUIPosition>(v, i); });
    AddClassSeeds<gcValUISize>(seeds, "size", [](cBase& v, int i, cMemPool&) { Smoothed<gcValUISize>(v, i); });
    AddClassSeeds<gcValUITexCoord>(seeds, "texcoord", [](cBase& base, int i, cMemPool&) {
        auto& v = static_cast<gcValUITexCoord&>(base);
        // Splits i into a sprite and a coordinate: i = 6 gives sprite 2 and coordinate 1.
        v.m_nSprite = i % 4;
        v.m_nCoord = i / 4;
        v.m_bSmooth = (i & 1) != 0;
    });
    AddClassSeeds<gcValUITextParam>(seeds, "textparam", [](cBase& base, int i, cMemPool& pool) {
        auto& v = static_cast<gcValUITextParam&>(base);
        // The index runs from -2 to 13 for i from 0 to 15, which goes past both ends of the three
        // parameters.
        v.m_index.Set(Number(pool, v, static_cast<float>(i - 2)));
    });
    AddClassSeeds<gcValUIVar>(seeds, "var", [](cBase& base, int i, cMemPool&) {
        // Skips selector 8: i = 7 gives 7, i = 8 gives 9 and i = 15 gives 16.
        static_cast<gcValUIVar&>(base).m_nSelector = i + (i >= 8 ? 1 : 0);
    });
    AddClassSeeds<gcValUIListInfo>(seeds, "list", [](cBase& base, int i, cMemPool& pool) {
        auto& v = static_cast<gcValUIListInfo&>(base);
        // Each selector meets the arguments 0 and 1; i = 14 and 15 add argument 2 for selectors 0
        // and 1.
        v.m_nSelector = i % 7;
        v.m_argument.Set(Number(pool, v, static_cast<float>(i / 7)));
    });
}
