// Seeds of the values target, from the family tables: for every class, a
// list of one new value at each version its reader accepts and one at the
// version past them; a list of every class (at most the list's room); and
// the widget values naming the scene's live widgets (WidgetScene.h).
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/values/Values.h"
#include "fuzz/values/WidgetScene.h"

#include "core/cMemPool.h"
#include "values/gcValuePattern.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Member = std::pair<gcValueClass const*, unsigned int>;

FuzzBytes ListOf(std::vector<Member> const& members, std::vector<cBase*> const& values)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock list(file, 1);
        list.Write(static_cast<int32_t>(members.size()));
        for (size_t i = 0; i < members.size(); ++i) {
            cWriteBlock child(file, 1);
            child.Write(static_cast<unsigned int>(members[i].first->m_pType()->GetTypeId()));
            members[i].first->m_pWriteAt(*values[i], file, members[i].second);
        }
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Value seeds", 1u << 20, 0);
    std::vector<Member> all;
    std::vector<cBase*> allValues;
    std::vector<cBase*> made;
    for (gcValueClass const* pEntry : gcValueClass::All()) {
        cBase* const pValue = pEntry->m_pType()->GetNewFunc()(&pool, nullptr);
        made.push_back(pValue);
        for (unsigned int nVersion = pEntry->m_nReadFrom; nVersion <= pEntry->m_nReadTo + 1; ++nVersion)
            seeds.Add(std::string(pEntry->m_pName) + "-v" + std::to_string(nVersion),
                      ListOf({{pEntry, nVersion}}, {pValue}));
        if (all.size() < static_cast<size_t>(FuzzValueList::s_nMax)) {
            all.push_back({pEntry, pEntry->m_nVersion});
            allValues.push_back(pValue);
        }
    }
    seeds.Add("every-class", ListOf(all, allValues));
    FuzzWriteWidgetSeeds(seeds);
    for (cBase* pValue : made)
        delete pValue;
}
