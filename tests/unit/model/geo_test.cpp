/*
 * Unit tests for geography nodes. They check how geo_new classifies a node from its level and
 * facility against the configured store level, how it cuts long ids, how parent and child links
 * handle repeated and self rows, and what geo_dump writes once the dump flag is on. Geography sets
 * the store level to 4 before any node is made, and link applies one association row in both
 * directions through two separate calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "base.h"
#include "geo.h"
#include "options.h"
#include "request.h"
#include "test_host.h"
#include "test_model_builder.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

struct Geography : zdl::test::ModelBuilder {
    Geography()
    {
        // Store level 4 is what the cases below compare against, so a level-4 node that is not a
        // DC is a store.
        o->store_level = 4;
    }

    /* One association row as the geography reader applies it. */
    static void link(geo *node, geo *ancestor)
    {
        // Adds the link both ways, node to ancestor and ancestor to node, so the tests can count
        // parents and children alike.
        geo_add_parent(node, ancestor);
        geo_add_child(ancestor, node);
    }
};

}  // namespace

TEST(Geo, KindFollowsTopThenFacilityThenStoreLevel)
{
    struct Case {
        int level, facility, type, stored_level;
    } cases[] = {
        {1, 0, GEO_TYPE_TOP, 1},
        /* The top stays the top even when it is a DC. */
        {1, GEO_FACILITY_DC, GEO_TYPE_TOP, 1},
        {3, GEO_FACILITY_DC, GEO_TYPE_DC, -1},
        /* A DC at the store level is a DC, outside the level scheme. */
        {4, GEO_FACILITY_DC, GEO_TYPE_DC, -1},
        {4, 1, GEO_TYPE_STORE, 4},
        {4, 0, GEO_TYPE_STORE, 4},
        {2, 1, GEO_TYPE_OTHER, 2},
        {5, 1, GEO_TYPE_OTHER, 5},
    };
    // The kind is chosen in order. Level 1 is the top whatever the facility; otherwise a DC
    // facility gives a DC stored with level -1; then level 4 gives a store; anything else is other
    // and keeps its level.
    for (const Case &c : cases) {
        Geography g;
        geo *n = geo_new(g.r, "G", 9, c.level, c.facility);
        EXPECT_EQ(geo_get_type(n), c.type) << "level " << c.level << " facility " << c.facility;
        EXPECT_EQ(geo_get_level(n), c.stored_level) << "level " << c.level << " facility " << c.facility;
        EXPECT_EQ(n->sk, 9);
        EXPECT_EQ(n->type_obj, nullptr);
        // A new node reserves room for 10 parents and 50 children.
        EXPECT_EQ(n->parents_capacity, 10);
        EXPECT_EQ(n->children_capacity, 50);
    }
}

TEST(Geo, IdIsCutTo32Characters)
{
    Geography g;
    const char *long_id = "STORE-0123456789-0123456789-0123456789";
    geo *n = geo_new(g.r, long_id, 1, 4, 1);
    EXPECT_EQ(std::string(n->id), std::string(long_id, 32));
    /* "P" and eleven 3-byte characters: the cut falls between two of them. */
    const char *east = "P\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1";
    // The expected id is 31 bytes, one below the limit, so the cut does not always keep a full 32
    // bytes.
    EXPECT_EQ(std::string(geo_new(g.r, east, 2, 4, 1)->id), std::string(east, 31));
}

TEST(Geo, AncestorsAndDescendantsAreKeptOnceAndANodeIsItsOwnChildOnlyThroughASelfRow)
{
    Geography g;
    geo *top = geo_new(g.r, "CHAIN", 1, 1, 0);
    geo *region = geo_new(g.r, "REGION", 2, 2, 0);
    geo *store = geo_new(g.r, "S1", 3, 4, 1);
    Geography::link(store, region);
    Geography::link(store, top);
    Geography::link(store, top); /* a repeated row */
    Geography::link(region, top);
    // The repeated store-top row adds nothing, so store keeps two parents and top has two
    // children, store and region.
    EXPECT_EQ(store->parents_size, 2);
    EXPECT_EQ(top->children_size, 2);
    EXPECT_EQ(region->children_size, 1);
    // No row links region to itself yet, so it is not among its own children.
    EXPECT_EQ(INDEX_ARRAY_LIST(region->children, region), -1);

    Geography::link(region, region);
    EXPECT_GE(INDEX_ARRAY_LIST(region->children, region), 0);
    EXPECT_EQ(region->children_size, 2);
    // The self row for region does not make any other node its own child.
    EXPECT_EQ(INDEX_ARRAY_LIST(store->children, store), -1);
}

TEST(Geo, DumpWritesOnlyWhenDumpIsOn)
{
    Geography g;
    geo *dc = geo_new(g.r, "DC1", 12, 3, GEO_FACILITY_DC);
    geo_dump(dc);
    EXPECT_TRUE(g.host.log().empty());
    dump = 1;
    geo_dump(dc);
    EXPECT_TRUE(g.host.logged("    GEO: "));
    EXPECT_TRUE(g.host.logged("        GEO: id: DC1"));
    EXPECT_TRUE(g.host.logged("        GEO: sk: 12"));
    // The DC keeps level -1, as in the kind test, and the dump prints that stored value.
    EXPECT_TRUE(g.host.logged("        GEO: level: -1"));
    EXPECT_TRUE(g.host.logged("        GEO: type: 4"));
}
