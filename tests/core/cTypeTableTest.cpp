/*
 * Holds the rows of the class table to the rules of the class list and compares them with the type
 * records registered under the same ids. cGetTypeTableRows supplies the rows; cType::s_types holds
 * the records, indexed by type id. The helpers look rows up by name or id and follow parent ids up
 * to 0, which marks a class without a parent. Whole-table tests check ids, counts, inheritance and
 * flags, and a last test pins a few rows literally. The tests only read the table and the
 * registry, so they can run in any order.
 */
#include "core/cTypeTable.h"

#include "core/cBase.h"
#include "core/cType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

// The class table is checked by what the class list states about itself
// (counts, flag rules, inheritance), never against a second copy of it.

namespace {

// Gives null a text of its own, so that a missing folder or extension compares as different from
// an empty one. Building a string_view from a null pointer would be undefined.
std::string_view Text(char const* p) { return p ? std::string_view(p) : std::string_view("<null>"); }

cTypeTableRow const* FindRow(std::string_view name)
{
    for (cTypeTableRow const& row : cGetTypeTableRows())
        if (name == row.m_pClassName)
            return &row;
    return nullptr;
}

// The map points at the table's own rows and copies none. Were an id used twice, only the later
// row would remain; the ascending-id check in the first test rules that out.
std::map<unsigned int, cTypeTableRow const*> RowsById()
{
    std::map<unsigned int, cTypeTableRow const*> rows;
    for (cTypeTableRow const& row : cGetTypeTableRows())
        rows[row.m_nTypeId] = &row;
    return rows;
}

// Tests the pointers, not the texts: a row with empty strings, such as gcGameGlobals, counts as
// file-backed too.
bool IsFileBacked(cTypeTableRow const& row) { return row.m_pDataDir || row.m_pFileExt; }

// A row counts as derived from itself, because the walk starts at its own id. It stops at parent
// id 0, so an ancestor id of 0 gives false. Each parent on the way must be a row, or at() throws.
bool DerivesFrom(std::map<unsigned int, cTypeTableRow const*> const& rows, cTypeTableRow const& row,
                 unsigned int nAncestorId)
{
    for (unsigned int nId = row.m_nTypeId; nId != 0; nId = rows.at(nId)->m_nParentId)
        if (nId == nAncestorId)
            return true;
    return false;
}

// A name with no known prefix falls under "?", which adds a key to the layer counts and so makes
// their comparison fail.
std::string_view LayerOf(std::string_view name)
{
    for (std::string_view prefix : {"gc", "nw", "c", "e"})
        if (name.starts_with(prefix))
            return prefix;
    return "?";
}

} // namespace

TEST(cTypeTable, EveryRowIsARegisteredRecordWithItsParentInTheTable)
{
    auto const rows = cGetTypeTableRows();
    ASSERT_EQ(rows.size(), 582u);
    // Starting at 0 also rejects a row with id 0.
    unsigned int nPrevious = 0;
    for (cTypeTableRow const& row : rows) {
        SCOPED_TRACE(row.m_pClassName);
        EXPECT_GT(row.m_nTypeId, nPrevious); // ascending, so no id twice
        nPrevious = row.m_nTypeId;
        // Has to be an ASSERT: it leaves the test before an id out of range is used as an index
        // into s_types.
        ASSERT_LT(row.m_nTypeId, 744u); // the ids in use end at 743

        cType const& record = cType::s_types[row.m_nTypeId];
        EXPECT_EQ(record.GetTypeId(), row.m_nTypeId);
        EXPECT_EQ(record.GetParentType(), row.m_nParentId ? &cType::s_types[row.m_nParentId] : nullptr);
        // For char pointers EXPECT_EQ compares addresses, so the record must hold the very pointer
        // of the row, and null where the row has null.
        EXPECT_EQ(record.GetDataDir(), row.m_pDataDir);
        EXPECT_EQ(record.GetFileExt(), row.m_pFileExt);
        EXPECT_EQ(record.GetFlags(), row.m_nFlags);
        // Only the root keeps names in its record.
        if (row.m_nParentId != 0) {
            EXPECT_EQ(record.GetClassName(), nullptr);
            EXPECT_EQ(record.GetShortName(), nullptr);
        }
    }
    // Every parent is a row, and every chain of parents ends at cBase.
    std::map<unsigned int, cTypeTableRow const*> const byId = RowsById();
    for (cTypeTableRow const& row : rows) {
        SCOPED_TRACE(row.m_pClassName);
        unsigned int nId = row.m_nTypeId;
        // The step limit ends the walk if parent ids form a loop; nId is then not 1 and the check
        // below fails. The parent is looked up before nId moves to it, so the next at() finds a
        // row.
        for (size_t nSteps = 0; nId != 1 && nSteps < rows.size(); ++nSteps) {
            ASSERT_TRUE(byId.count(byId.at(nId)->m_nParentId)) << "parent " << byId.at(nId)->m_nParentId;
            nId = byId.at(nId)->m_nParentId;
        }
        EXPECT_EQ(nId, 1u);
    }
    // Together with the chains above, this makes id 1 the single row without a parent.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](cTypeTableRow const& r) { return r.m_nParentId == 0; }), 1);
}

TEST(cTypeTable, CountsOfTheClassList)
{
    auto const rows = cGetTypeTableRows();
    std::map<std::string_view, int> layers;
    int nFileBacked = 0;
    int nWithoutNew = 0;
    int nParentAfter = 0;
    for (cTypeTableRow const& row : rows) {
        ++layers[LayerOf(row.m_pClassName)];
        nFileBacked += IsFileBacked(row);
        nWithoutNew += !row.m_bNew;
        // Counts classes whose parent has the higher id, for example cLanguageSubscriber, 239
        // under 391. Walking the ids upwards reaches such a class before its parent.
        nParentAfter += row.m_nParentId > row.m_nTypeId;
    }
    // The four counts add up to the 582 rows, and comparing whole maps also catches an unexpected
    // layer.
    std::map<std::string_view, int> const expected = {{"c", 10}, {"e", 181}, {"gc", 390}, {"nw", 1}};
    EXPECT_EQ(layers, expected);
    EXPECT_EQ(nFileBacked, 115);
    EXPECT_EQ(nWithoutNew, 66);
    // Registration goes through the parent's record, so these need the table.
    EXPECT_EQ(nParentAfter, 24);
}

// Rows hold the values after inheritance, not those a class passes itself. eTextureMap, for
// example, shows "Textures" and "txr", which come from its parent.
TEST(cTypeTable, RowsGivenByTheirParentHoldTheParentsFolderAndExtension)
{
    std::map<unsigned int, cTypeTableRow const*> const byId = RowsById();
    for (cTypeTableRow const& row : cGetTypeTableRows()) {
        SCOPED_TRACE(row.m_pClassName);
        if (row.m_bOwnFile) {
            EXPECT_TRUE(row.m_pDataDir && row.m_pFileExt);
        } else if (row.m_nParentId != 0) {
            cTypeTableRow const& parent = *byId.at(row.m_nParentId);
            EXPECT_EQ(Text(row.m_pDataDir), Text(parent.m_pDataDir));
            EXPECT_EQ(Text(row.m_pFileExt), Text(parent.m_pFileExt));
        }
        // A class that passes flags 0 takes its parent's.
        if (row.m_nFlags == 0 && row.m_nParentId != 0) {
            // A class passing 0 under a parent with flags ends up with the parent's, as gcLValue
            // has 128 from gcValue. A row still at 0 therefore needs a parent at 0.
            EXPECT_EQ(byId.at(row.m_nParentId)->m_nFlags, 0u);
        }
    }
}

TEST(cTypeTable, TypedGroupsCarryFlag8)
{
    int nGroups = 0;
    for (cTypeTableRow const& row : cGetTypeTableRows()) {
        SCOPED_TRACE(row.m_pClassName);
        bool const bGroup = row.m_nParentId == 4;
        // Comparing the two booleans checks both directions: each child of type 4 has flags 8, and
        // no other row has.
        EXPECT_EQ(row.m_nFlags == 8, bGroup);
        if (bGroup) {
            ++nGroups;
            EXPECT_TRUE(std::string_view(row.m_pClassName).ends_with("Group"));
            EXPECT_TRUE(row.m_bNew);
        }
    }
    EXPECT_EQ(nGroups, 43);
}

TEST(cTypeTable, ScriptValuesAndTheStatedActionsCarryFlag128)
{
    std::set<std::string_view> const actions = {"gcDoFunction",
                                                "gcDoEntitySendMessage",
                                                "gcDoEntityPlayAnimation",
                                                "gcDoStateFunction",
                                                "gcDoStatsTrackingOp",
                                                "gcDoPlay2dSound",
                                                "gcDoEntitySendPartialControllerMessage",
                                                "gcDoEntityPlayPartialBodyAnimation",
                                                "gcDoEntityCastRay",
                                                "gcDoEntityAttack",
                                                "gcDoEntityPartialBodyAttack",
                                                "gcDoPlayerAssignController",
                                                "gcDoEntityPlaySound",
                                                "gcDoQueryNavMesh",
                                                "gcDoStateParentHandler"};
    // The set drops duplicates, so the size shows that the 15 names are distinct.
    ASSERT_EQ(actions.size(), 15u);
    cTypeTableRow const* pValue = FindRow("gcValue");
    cTypeTableRow const* pAction = FindRow("gcAction");
    ASSERT_TRUE(pValue && pAction);

    std::map<unsigned int, cTypeTableRow const*> const byId = RowsById();
    int nValues = 0;
    for (cTypeTableRow const& row : cGetTypeTableRows()) {
        SCOPED_TRACE(row.m_pClassName);
        bool const bValue = DerivesFrom(byId, row, pValue->m_nTypeId);
        bool const bAction = actions.count(row.m_pClassName) != 0;
        nValues += bValue;
        // Works both ways: a row with 128 that is neither a value nor a listed action fails, as
        // does a value or listed action without it.
        EXPECT_EQ(row.m_nFlags == 128, bValue || bAction);
        if (bAction) {
            // Listed actions must be direct children of gcAction; a deeper descendant fails.
            EXPECT_EQ(row.m_nParentId, pAction->m_nTypeId);
        }
    }
    EXPECT_EQ(nValues, 92); // gcValue and its 91 descendants
}

TEST(cTypeTable, TheOtherFlagsAsStated)
{
    struct Case {
        uint32_t nFlags;
        std::set<std::string> names;
    };
    // Flags are matched as whole numbers, not bit by bit: a row with 3 does not count under 2, nor
    // one with 5 under 4. The names found must equal the set exactly, so an extra class fails as
    // well as a missing one.
    Case const cases[] = {
        {4, {"gcVariable", "eNavMesh", "gcTimer"}},
        {2, {"eDecalSystem", "eKeyframedControllerTemplate", "gcRoomInstance"}},
        {3, {"eRoom", "ePortal", "eRoomSet"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nFlags);
        std::set<std::string> names;
        for (cTypeTableRow const& row : cGetTypeTableRows())
            if (row.m_nFlags == c.nFlags)
                names.insert(row.m_pClassName);
        EXPECT_EQ(names, c.names);
    }
    // 5 (most resource types) and 1 (the other external types) are flags of
    // file-backed types only.
    for (cTypeTableRow const& row : cGetTypeTableRows()) {
        SCOPED_TRACE(row.m_pClassName);
        // Holds in one direction only: file-backed rows may have other flags, as eRoom has 3 and
        // gcGameGlobals 0.
        if (row.m_nFlags == 1 || row.m_nFlags == 5) {
            EXPECT_TRUE(IsFileBacked(row));
        }
        // Lists the complete flag values in use, so a new combination such as 6 fails until it is
        // added here.
        EXPECT_TRUE(std::set<uint32_t>({0, 1, 2, 3, 4, 5, 8, 128}).count(row.m_nFlags));
    }
}

TEST(cTypeTable, SpotRows)
{
    struct Case {
        unsigned int nId;
        char const* pName;
        unsigned int nParentId;
        char const* pDir;
        char const* pExt;
        uint32_t nFlags;
        bool bNew;
    };
    // "<null>" is what Text returns for a null pointer, so these rows tell no folder from an empty
    // one.
    Case const cases[] = {
        {12, "eTextureMap", 10, "Textures", "txr", 5, true},    // folder and extension from its parent
        {109, "gcLValue", 108, "<null>", "<null>", 128, false}, // flags from gcValue
        {198, "gcGameGlobals", 5, "", "", 0, true},             // empty texts, not none
        {92, "eExtrudedShadowVolumeModelMtl", 531, "Materials", "mtl", 5, true},
        {239, "cLanguageSubscriber", 391, "<null>", "<null>", 0, true},
        {357, "gcExternalVariable", 3, "External Variables", "ekv", 1, true},
        {42, "eSoundDataMap", 38, "Sounds", "snd", 1, true},
        {540, "eRoom", 3, "Rooms", "rm", 3, true},
        {743, "eHeightmapShape", 551, "<null>", "<null>", 0, true},
    };
    std::map<unsigned int, cTypeTableRow const*> const byId = RowsById();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // Stops before at() would throw on an id that has no row.
        ASSERT_TRUE(byId.count(c.nId));
        cTypeTableRow const& row = *byId.at(c.nId);
        EXPECT_EQ(Text(row.m_pClassName), c.pName);
        EXPECT_EQ(row.m_nParentId, c.nParentId);
        EXPECT_EQ(Text(row.m_pDataDir), c.pDir);
        EXPECT_EQ(Text(row.m_pFileExt), c.pExt);
        EXPECT_EQ(row.m_nFlags, c.nFlags);
        EXPECT_EQ(row.m_bNew, c.bNew);
    }
    cType const& root = cType::s_types[1];
    EXPECT_EQ(Text(root.GetClassName()), "cBase");
    EXPECT_EQ(Text(root.GetShortName()), "Base");
    // Type() must return the slot in s_types itself, since parents are compared by address.
    EXPECT_EQ(cBase::Type(), &root);
}
