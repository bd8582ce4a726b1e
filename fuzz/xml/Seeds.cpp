// Seeds of the XML target: the queries of the statistics values (a player's
// record found by an attribute filter, indexed elements, attributes and
// texts), each line written as the target reads it.
#include "fuzz/support/FuzzSupport.h"

#include <string>

namespace {

// The op bytes of the target's queries.
constexpr char kFind = '\0' + 0, kFindCreate = 1, kGetText = 2, kSetText = 3, kSetTextCreate = 4, kNumElements = 5,
               kHasAttribute = 6;

std::string Line(char cOp, std::string const& path, std::string const& text = std::string())
{
    return std::string(1, cOp) + path + (text.empty() ? "" : "\t" + text) + "\n";
}

FuzzBytes Bytes(std::string const& s) { return FuzzBytes(s.begin(), s.end()); }

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("indexed",
              Bytes(Line(kFindCreate, "stats.a[2]") + Line(kNumElements, "stats.a") + Line(kFind, "stats.a[1]") +
                    Line(kSetText, "stats.a[1]", "second") + Line(kGetText, "stats.a[1]")));
    seeds.Add("filter",
              Bytes(Line(kFindCreate, "stats.player[@id=\"7\"]") + Line(kFind, "stats.player[@id = \"7\" ]") +
                    Line(kHasAttribute, "stats.player@id") + Line(kNumElements, "stats.player@id") +
                    Line(kSetTextCreate, "stats.player[@id=\"7\"].score", "1200") +
                    Line(kGetText, "stats.player[@id=\"7\"].score")));
    seeds.Add("entities",
              Bytes(Line(kFindCreate, "doc.item[@name=\"&lt;a&gt; &amp; &quot;b&quot;\"]") +
                    Line(kFindCreate, "doc.item[@name=\"&quot;amp;\"]") + Line(kFind, "doc.item[@name=\"&foo;\"]") +
                    Line(kSetTextCreate, "doc@version", "2")));
    seeds.Add("malformed",
              Bytes(Line(kFind, "a[x]") + Line(kFind, "a[1 ]") + Line(kFind, "a[1") + Line(kFindCreate, "a .b") +
                    Line(kFindCreate, " \t lead.trail ") + Line(kSetTextCreate, "a.b.c@d", "") +
                    Line(kGetText, "a.b.c@d") +
                    Line(kFindCreate, "a_name_that_is_longer_than_thirty_one_characters.x")));
}
