// The MILP options record: the limits a unit solves with when the dispatch
// never replaced them, the setters, and the dump.
#include <gtest/gtest.h>

#include <cfloat>

#include "test_host.h"
#include "workflow_manager.h"
#include "request.h"
#include "zandrel_milp_options.h"

// Checks the defaults zandrel_milp_options_new sets, that the dump is silent while the global dump
// flag is 0, that each setter stores its value, and the exact dump lines.
TEST(ZandrelMilpOptions, DefaultsSettersAndDump)
{
    zdl::test::TestHost host;
    workflow_manager *wm = new_workflow_manager();
    // The options belong to the workflow manager's request. Freeing the manager's pools at the end
    // releases them, with no separate free.
    zandrel_milp_options *o = zandrel_milp_options_new(wm->request);
    EXPECT_EQ(o->maxtime, 30.0);
    // Node and solution limits default to the largest 32-bit int; cutoff and target default to the
    // widest doubles.
    EXPECT_EQ(o->maxnodes, 2147483647);
    EXPECT_EQ(o->maxsols, 2147483647);
    EXPECT_EQ(o->cutoff, DBL_MAX);
    EXPECT_EQ(o->target, -DBL_MAX);
    EXPECT_EQ(o->absobjgap, 0.0001);
    EXPECT_EQ(o->relobjgap, 0.05);
    EXPECT_EQ(o->inttol, 0.00001);
    EXPECT_EQ(o->printfreq, 100);
    EXPECT_EQ(o->printlevel, 0);
    EXPECT_EQ(o->printlevel2, 3);
    EXPECT_EQ(o->mipcuts, -1);
    EXPECT_EQ(o->mipheur, -1);

    zandrel_milp_options_dump(o);
    EXPECT_FALSE(host.logged("ZANDREL_MILP_OPTIONS")); // only with dump set

    // Every setter gets a value unlike its default, so the dump proves that each one took effect.
    zandrel_milp_options_set_maxtime(o, 12.5);
    zandrel_milp_options_set_maxnodes(o, 7);
    zandrel_milp_options_set_maxsols(o, 8);
    zandrel_milp_options_set_cutoff(o, 99.0);
    zandrel_milp_options_set_target(o, -5.0);
    zandrel_milp_options_set_absobjgap(o, 0.5);
    zandrel_milp_options_set_relobjgap(o, 0.25);
    zandrel_milp_options_set_inttol(o, 0.125);
    zandrel_milp_options_set_printfreq(o, 9);
    zandrel_milp_options_set_printlevel(o, 1);
    zandrel_milp_options_set_printlevel2(o, 2);
    zandrel_milp_options_set_mipcuts(o, 0);
    zandrel_milp_options_set_mipheur(o, 4);

    dump = 1;
    // The log is cleared after the flag is set, so only the lines of this one dump are compared;
    // the flag is reset straight after.
    host.clear_log();
    zandrel_milp_options_dump(o);
    dump = 0;
    // The whole log is compared in order. The header is indented 12 spaces and the fields 16, and
    // doubles print with three decimals (12.5 gives "12.500").
    const std::vector<std::string> expected = {
        "            ZANDREL_MILP_OPTIONS: ",
        "                ZANDREL_MILP_OPTIONS: maxtime: 12.500",
        "                ZANDREL_MILP_OPTIONS: maxnodes: 7",
        "                ZANDREL_MILP_OPTIONS: maxsols: 8",
        "                ZANDREL_MILP_OPTIONS: cutoff: 99.000",
        "                ZANDREL_MILP_OPTIONS: target: -5.000",
        "                ZANDREL_MILP_OPTIONS: absobjgap: 0.500",
        "                ZANDREL_MILP_OPTIONS: relobjgap: 0.250",
        "                ZANDREL_MILP_OPTIONS: inttol: 0.125",
        "                ZANDREL_MILP_OPTIONS: printfreq: 9",
        "                ZANDREL_MILP_OPTIONS: printlevel: 1",
        "                ZANDREL_MILP_OPTIONS: printlevel2: 2",
        "                ZANDREL_MILP_OPTIONS: mipcuts: 0",
        "                ZANDREL_MILP_OPTIONS: mipheur: 4",
    };
    EXPECT_EQ(host.log(), expected);
    workflow_manager_delete_pools(wm);
}
