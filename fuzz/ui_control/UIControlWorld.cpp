/*
 * Builds in the caller's pool the objects that control files refer to, and turns a choice byte
 * into a control class. The constructor creates the factory first and makes each object through
 * it, the material before the sprites and font that hold handles to it. The seed writer and the
 * target both build this world, so changing a GUID here leaves seeds already written naming absent
 * objects.
 */
#include "fuzz/ui_control/UIControlWorld.h"

#include "effects/eFont.h"
#include "effects/eSprite.h"
#include "render/eStandardSpriteMtl.h"
#include "script/gcStringTable.h"
#include "tests/fixtures/effects/PrintableGlyphs.h"
#include "ui/gcUIButton.h"
#include "ui/gcUICheckBox.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIEditBox.h"
#include "ui/gcUIMarqueeControl.h"

namespace {

constexpr unsigned int kMaterialGroup = 17;
constexpr unsigned int kSpriteGroup = 62;
constexpr unsigned int kFontGroup = 65;
constexpr unsigned int kStringTableGroup = 136;
constexpr unsigned int kDialogGroup = 139;

template <class T>
T* Make(TestFactory& factory, uint32_t nGuid)
{
    auto* p = static_cast<T*>(factory.CreateObject(T::Type(), cGUID(nGuid, 0x68), false, 0, true));
    FuzzCheck(p != nullptr, "an object of the world cannot be made");
    p->SetLoadResult(true);
    return p;
}

} // namespace

UIControlWorld::UIControlWorld(cMemPool& pool)
    : m_pFactory(
          TestFactory::Create(&pool, {kMaterialGroup, kSpriteGroup, kFontGroup, kStringTableGroup, kDialogGroup})),
      m_pSprites(), m_pFont(nullptr), m_pTable(nullptr), m_pDialog(nullptr)
{
    FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
    auto* pMaterial = Make<eStandardSpriteMtl>(*m_pFactory, 0x55430001u);
    // The sprites are 8, 16 and 24 wide and 12 high, with GUIDs from 0x55430010 to 0x55430012. A
    // seventeenth would take the font's 0x55430020.
    for (int i = 0; i < s_nSprites; ++i) {
        m_pSprites[i] = Make<eSprite>(*m_pFactory, 0x55430010u + static_cast<uint32_t>(i));
        m_pSprites[i]->m_material = cHandleT<eSpriteMtl>(pMaterial);
        m_pSprites[i]->m_size = mVec2(8.0f * static_cast<float>(i + 1), 12.0f);
    }
    m_pFont = Make<eFont>(*m_pFactory, 0x55430020u);
    FuzzCheck(m_pFont->m_pages.SetSize(2, cHandleT<eMaterial>(pMaterial)) && SetPrintableGlyphs(*m_pFont),
              "the font cannot be made");
    m_pFont->m_fNominalSize = 1.0f;
    m_pTable = Make<gcStringTable>(*m_pFactory, 0x55430030u);
    m_pTable->m_strings.SetSize(3);
    m_pTable->Set(0, u"Start");
    m_pTable->Set(1, u"A {number0} and {string0}");
    m_pTable->Set(2, u"Options for the whole of a long line of text");
    m_pDialog = Make<gcUIDialog>(*m_pFactory, 0x55430040u);
}

UIControlWorld::~UIControlWorld()
{
    // Controls made beside the world are deleted by the caller before this runs.
    m_pFactory->Clean(false);
    delete m_pFactory;
}

cType const* UIControlWorld::ControlClass(uint8_t n)
{
    // The order is part of the input format, since seeds store the index. Larger bytes wrap: 255
    // gives 3, the check box.
    cType const* const classes[s_nClasses] = {gcUIControl::Type(), gcUITextControl::Type(),
                                              gcUIButton::Type(),  gcUICheckBox::Type(),
                                              gcUIEditBox::Type(), gcUIMarqueeControl::Type()};
    return classes[n % s_nClasses];
}
