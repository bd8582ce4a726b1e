// Seeds of the block target: data files of polymorphic members written by
// the members' own Write (FuzzBlockRecord with every field form, the test
// records, named objects, configuration and language records), each inside
// a holder's block of version 1, as a record holds its members.
#include "fuzz/blocks/BlockRecord.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cConfigBase.h"
#include "core/cFile.h"
#include "core/cLanguage.h"
#include "core/cNamed.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/TestRecords.h"

#include <bit>
#include <initializer_list>

namespace {

using F = eBlockField;

void Scalar(FuzzBlockRecord& record, F e, uint32_t nBits) { record.AddField(e)->m_nBits = nBits; }

void Run(FuzzBlockRecord& record, F e, std::initializer_list<uint32_t> bits)
{
    auto* pField = record.AddField(e);
    pField->m_run.SetSize(static_cast<int>(bits.size()), 0);
    int i = 0;
    for (uint32_t n : bits)
        pField->m_run[i++] = n;
}

// A record with one field of every form, and a member holding a member.
void FillEveryForm(FuzzBlockRecord& record)
{
    Scalar(record, F::Bool, 1);
    Scalar(record, F::Char, 'c');
    Scalar(record, F::UChar, 0xFE);
    Scalar(record, F::Short, 0xFFFFFF85u);
    Scalar(record, F::UShort, 0xBEEF);
    Scalar(record, F::WideChar, 0x00E7);
    Scalar(record, F::Int, 0xFFFFFFFEu);
    Scalar(record, F::UInt, 0xBBBBBBBBu);
    Scalar(record, F::Float, std::bit_cast<uint32_t>(-1.5f));
    record.AddField(F::Guid)->m_guid = cGUID{0x1A, 0x2B};
    Run(record, F::BoolRun, {1, 0, 1});
    Run(record, F::CharRun, {'a', 'b'});
    Run(record, F::UCharRun, {0, 0xFF});
    Run(record, F::ShortRun, {1, 0xFFFF8000u});
    Run(record, F::UShortRun, {0xFFFF});
    Run(record, F::WideCharRun, {u'x', 0xD800});
    Run(record, F::IntRun, {0x7FFFFFFF, 0x80000000u});
    Run(record, F::FloatRun, {std::bit_cast<uint32_t>(0.25f)});
    record.AddField(F::Text)->m_text.Set("%s", "Cobalt Lantern Studio");
    record.AddField(F::Name)->m_name.Set("%s", "Crate");
    auto* pUChars = record.AddField(F::UCharArray);
    pUChars->m_uchars.SetSize(3, 7);
    auto* pShorts = record.AddField(F::ShortArray);
    pShorts->m_shorts.SetSize(2, -2);
    auto* pWides = record.AddField(F::WideCharArray);
    pWides->m_wides.SetSize(2, u'w');
    auto* pFloats = record.AddField(F::FloatArray);
    pFloats->m_floats.SetSize(1, 3.5f);
    auto* pNames = record.AddField(F::NameArray);
    pNames->m_names.SetSize(2, cName());
    pNames->m_names[0].Set("%s", "Door");
    auto* pTexts = record.AddField(F::TextArrays);
    pTexts->m_texts.SetSize(2, cArray<char>());
    pTexts->m_texts[1].SetSize(3, 'z');
    record.AddField(F::Objects);
    record.m_objects.Add(new (FuzzBlockPool()) TestRecord(&record));
    record.m_objects.Add(nullptr);
    auto* pHolder = new (FuzzBlockPool()) TestHolderRecord(&record);
    pHolder->m_nValue = 7;
    pHolder->m_pMember = new (FuzzBlockPool()) TestRecord(pHolder);
    record.m_pMember = pHolder;
    record.AddField(F::Member);
    record.AddField(F::SkippedMember);
}

// The file of the members, each in a holder's block.
FuzzBytes MembersFile(std::initializer_list<cBase const*> members)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        for (cBase const* pMember : members) {
            cWriteBlock holder(file, 1);
            holder.WriteBase(pMember);
        }
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cMemPool* pPool = FuzzBlockPool();
    {
        auto* pRecord = static_cast<FuzzBlockRecord*>(FuzzBlockRecord::New(pPool, nullptr));
        FillEveryForm(*pRecord);
        seeds.Add("every-form", MembersFile({pRecord}));
        delete pRecord;
    }
    {
        // Three levels of nested records, the innermost with a member.
        auto* pOuter = static_cast<FuzzBlockRecord*>(FuzzBlockRecord::New(pPool, nullptr));
        FuzzBlockRecord* pLevel = pOuter;
        for (int i = 0; i < 3; ++i) {
            Scalar(*pLevel, F::Int, static_cast<uint32_t>(i));
            auto* pField = pLevel->AddField(F::Nested);
            pField->m_pNested = new (pPool) FuzzBlockRecord(pLevel);
            pLevel = pField->m_pNested;
        }
        pLevel->m_pMember = FuzzBlockRecord::New(pPool, pLevel);
        pLevel->AddField(F::Member);
        Scalar(*pLevel, F::SkipRest, 0);
        seeds.Add("nested", MembersFile({pOuter}));
        delete pOuter;
    }
    {
        // The core's own classes beside the test records, a null member and
        // a record of a version no reader knows.
        cNamed* pNamed = static_cast<cNamed*>(cNamed::New(pPool, nullptr));
        cName name;
        name.Set("%s", "Named");
        pNamed->SetName(name);
        cBase* pConfig = cConfigWii::New(pPool, nullptr);
        cBase* pSubscriber = cLanguageSubscriber::New(pPool, nullptr);
        auto* pRecord = new (pPool) TestRecord(nullptr);
        pRecord->m_nValue = 0xBEBEBEBE;
        auto* pUnknown = static_cast<FuzzBlockRecord*>(FuzzBlockRecord::New(pPool, nullptr));
        pUnknown->m_nVersion = 2;
        Scalar(*pUnknown, F::UInt, 5);
        seeds.Add("core-classes", MembersFile({pNamed, pConfig, pSubscriber, nullptr, pRecord, pUnknown}));
        for (cBase* p : {static_cast<cBase*>(pNamed), pConfig, pSubscriber, static_cast<cBase*>(pRecord),
                         static_cast<cBase*>(pUnknown)})
            delete p;
    }
    {
        // A member of a class that cannot be created (type id 5000) before
        // a sound one: the reader steps over its block.
        seeds.Add("uncreatable", FuzzSeeds::WriteFile([&](cFile& file) {
                      {
                          cWriteBlock holder(file, 1);
                          holder.Write(5000u);
                          cWriteBlock member(file, 1);
                          member.Write(1u);
                      }
                      TestRecord record;
                      cWriteBlock holder(file, 1);
                      holder.WriteBase(&record);
                  }));
    }
}
