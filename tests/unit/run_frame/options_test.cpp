/*
 * Tests the options object of a fresh workflow manager. The tests cover looking up store
 * categories by id and by name, handing out delivery type ids above the largest one read, and the
 * log lines that setters write only while trace is on. They also check that options_dump writes
 * only while dump is set. Fixture builds the manager on top of a TestHost and deletes its pools
 * when the test ends.
 */
#include <gtest/gtest.h>

#include "base.h"
#include "hash_map.h"
#include "options.h"
#include "request.h"
#include "test_host.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {
struct Fixture {
    TestHost host;
    // Members are initialised in declaration order, so host exists before the manager is created
    // and o reads the manager just made.
    workflow_manager *wm = new_workflow_manager();
    options *o = wm->request->options;
    ~Fixture() { workflow_manager_delete_pools(wm); }
};
}  // namespace

TEST(Options, StoreCategoryLookups)
{
    Fixture f;
    char bold[] = "BOLD", core[] = "CORE", bold2[] = "BOLD";
    // The map is keyed by the integer id and holds the name arrays, which live until the end of
    // the test.
    ADD_HASH_MAP(f.o->store_cat_nm_by_id, 3, bold);
    ADD_HASH_MAP(f.o->store_cat_nm_by_id, 1, core);
    EXPECT_STREQ(options_get_store_cat_by_id(f.o, 3), "BOLD");
    EXPECT_EQ(options_get_store_cat_by_id(f.o, 9), nullptr);
    EXPECT_EQ(options_get_store_cat_by_name(f.o, "CORE"), 1);
    /* Trailing blanks do not matter, case does. */
    EXPECT_EQ(options_get_store_cat_by_name(f.o, "CORE  "), 1);
    // A name that is not found gives -1 here and gives 7 once default_store_cat is 7 below.
    EXPECT_EQ(options_get_store_cat_by_name(f.o, "core"), -1);
    f.o->default_store_cat = 7;
    EXPECT_EQ(options_get_store_cat_by_name(f.o, "NONE"), 7);
    /* Two ids with one name: the first in the map's iteration order wins. */
    ADD_HASH_MAP(f.o->store_cat_nm_by_id, 2, bold2);
    // The winner is found by walking the same map, so the test holds whichever buckets ids 2 and 3
    // land in.
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, f.o->store_cat_nm_by_id);
    int first_bold = -1;
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        if (first_bold < 0 && std::string(static_cast<char *>(e->value)) == "BOLD") first_bold = (int)e->key;
    }
    EXPECT_EQ(options_get_store_cat_by_name(f.o, "BOLD"), first_bold);
}

TEST(Options, UniqueDeliveryTypeIdsCountOnFromTheLargestRead)
{
    Fixture f;
    f.o->max_delivery_type_id = 7;
    // Each call hands out the next id and advances the counter: 7 gives 8, then 9.
    EXPECT_EQ(options_get_unique_delivery_type_id(f.o), 8);
    EXPECT_EQ(options_get_unique_delivery_type_id(f.o), 9);
}

TEST(Options, TraceSetterWritesOnlyForNonzero)
{
    Fixture f;
    // Setting trace to 0 writes nothing; afterwards a setter that would log stays silent until
    // trace is set again.
    trace = 1;
    options_set_trace(f.o, 0);
    EXPECT_TRUE(f.host.log().empty());
    EXPECT_EQ(trace, 0);
    options_set_solver(f.o, 1); /* trace is off now */
    EXPECT_TRUE(f.host.log().empty());
    options_set_trace(f.o, 2);
    options_set_rel_obj_gap(f.o, 0.125);
    ASSERT_EQ(f.host.log().size(), 2u);
    EXPECT_EQ(f.host.log()[0], "GRAMMAR: set trace to 2");
    // The gap is written with five decimals, so 0.125 appears as 0.12500.
    EXPECT_EQ(f.host.log()[1], "GRAMMAR: set relobjgap to 0.12500");
}

TEST(Options, DumpListsAttributeKeys)
{
    Fixture f;
    char size[] = "SIZE";
    ADD_HASH_MAP(f.o->attr_sk_by_nm, size, 12);
    // Output depends on the dump global, not on trace; the attribute map entry appears with its
    // count in brackets, then its key and name one indent deeper.
    dump = 1;
    options_dump(f.o);
    EXPECT_TRUE(f.host.logged("        OPTIONS: over_penalty_factor:  -1.000"));
    EXPECT_TRUE(f.host.logged("        OPTIONS: attr_sk_by_nm: (1)"));
    EXPECT_TRUE(f.host.logged("            OPTIONS: attr_sk: 12"));
    EXPECT_TRUE(f.host.logged("            OPTIONS: attr_nm: SIZE"));
    dump = 0;
    // With dump off and the log cleared, a second dump must leave the log empty.
    f.host.clear_log();
    options_dump(f.o);
    EXPECT_TRUE(f.host.log().empty());
}
