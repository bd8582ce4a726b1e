// Seeds of the string-table target: tables saved by the table itself
// (cObject::Save) in the target's factory: empty; three strings with an
// empty slot; strings linking to the other table and to themselves, with
// second texts, a long text and the table flag off.
#include "fuzz/string_table/StringTableFactory.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz string-table seeds", 512 * 1024, 0);
    gcStringTable* pLoaded = nullptr;
    gcStringTable* pOther = nullptr;
    TestFactory* pFactory = FuzzStringTableFactory(&pool, &pLoaded, &pOther);
    FuzzCheck(pFactory && pLoaded && pOther, "the factory cannot be made");
    pLoaded->SetLoadResult(true);

    seeds.Add("empty", FuzzSeeds::Saved(*pLoaded));

    pLoaded->m_strings.SetSize(3);
    pLoaded->Set(0, u"Start");
    pLoaded->Set(2, u"Quit");
    seeds.Add("three", FuzzSeeds::Saved(*pLoaded));

    gcString* pFirst = pLoaded->m_strings[0];
    pFirst->m_link = pOther->GetSubObjectHandle(pOther->m_strings[1]->GetHandle(), 0);
    pFirst->m_secondLinkObject = cHandle(pLoaded);
    pFirst->m_nSecondLinkWord = pLoaded->m_strings[2]->GetHandle().m_nSubHandle;
    pFirst->m_secondText.SetSize(3, u'\0');
    pFirst->m_secondText[0] = u'\u00E9';
    pFirst->m_secondText[1] = u'!';
    std::u16string const longText(120, u'L');
    pLoaded->Set(1, longText.c_str());
    pLoaded->m_bTableFlag = false;
    seeds.Add("linked", FuzzSeeds::Saved(*pLoaded));

    pFactory->Clean(false);
    delete pFactory;
}
