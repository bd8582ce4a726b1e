// Seeds of the configuration target: the container's block holding a core
// record and a language subscriber, each written by its own class, for each
// of the three record classes, with defaults and with a record that ships
// several languages.
#include "fuzz/support/FuzzSupport.h"

#include "core/cConfigBase.h"
#include "core/cFile.h"
#include "core/cLanguage.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"

#include <cstring>

namespace {

FuzzBytes Container(cBase const* pRecord, cBase const* pSubscriber)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock container(file, 1);
        container.WriteBase(pRecord);
        container.WriteBase(pSubscriber);
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz configuration seeds", 64 * 1024, 0);
    cBase* pSubscriber = cLanguageSubscriber::New(&pool, nullptr);
    struct Class {
        char const* m_pName;
        cNewFunc m_pNew;
    };
    for (Class const& c :
         {Class{"wii", cConfigWii::New}, Class{"gc", cConfigGC::New}, Class{"base", cConfigBase::New}}) {
        cBase* pRecord = c.m_pNew(&pool, nullptr);
        seeds.Add(c.m_pName, Container(pRecord, pSubscriber));
        delete pRecord;
    }
    auto* pRecord = static_cast<cConfigWii*>(cConfigWii::New(&pool, nullptr));
    pRecord->m_sTitle.Set("%s", "A title for three languages");
    pRecord->m_bTextLanguageSupported[cLanguage::cLanguages_English] = false;
    pRecord->m_bTextLanguageSupported[cLanguage::cLanguages_French] = true;
    pRecord->m_bTextLanguageSupported[cLanguage::cLanguages_Italian] = true;
    pRecord->m_bTextLanguageSupported[cLanguage::cLanguages_Russian] = true;
    pRecord->m_nVoiceLanguage[cLanguage::cLanguages_Italian] = cLanguage::cLanguages_English;
    std::memcpy(pRecord->m_sMakerCode, "ZZ", 3);
    seeds.Add("languages", Container(pRecord, pSubscriber));
    seeds.Add("record-only", Container(pRecord, nullptr));
    delete pRecord;
    delete pSubscriber;
}
