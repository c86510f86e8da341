// The grammar block the procedure hands to the statement parser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entry/zandrelg.h"
#include "test_host.h"

namespace {

TEST(ZandrelgTest, BlockComesFromTheProcedurePoolFilled)
{
    zdl::test::TestHost host;
    zdl_grammar *g = nullptr;
    // host.run returns false when the run was not ended, so zandrelg must come back normally here
    // for the block to be checked.
    EXPECT_FALSE(host.run([&] { g = zandrelg(); }));
    ASSERT_NE(g, nullptr);
    // The eight compared bytes include the terminator after the seven letters.
    EXPECT_EQ(std::memcmp(g->magic, "ZDLGRAM", 8), 0);
    EXPECT_STREQ(g->procedure, "ZANDREL");
    EXPECT_EQ(g->slot_count, ZDL_OPTION_SLOTS);
    int count = 0;
    // Pointer equality: the block holds the very option table and BY keyword list the accessors
    // return, not copies of them.
    EXPECT_EQ(g->options, zandrel_grammar_options(&count));
    EXPECT_EQ(g->option_count, count);
    EXPECT_EQ(g->by_keywords, zandrel_grammar_by_keywords());
}

TEST(ZandrelgTest, ExhaustedProcedurePoolEndsWith1016)
{
    zdl::test::TestHost host;
    // The kernel's own record, except that the procedure pool is empty.
    zdl_kernel starved = *host.kernel().record();
    // The copy keeps every kernel service but the procedure allocator, which now returns null for
    // any request.
    starved.proc_alloc = [](void *, uint64_t) -> void * { return nullptr; };
    // The module reaches its services through Exported_HQHandle, so it sees the starved copy until
    // the handle is pointed back at the host's record after the run.
    Exported_HQHandle = &starved;
    bool reached_end = false;
    EXPECT_TRUE(host.run([&] {
        zandrelg();
        reached_end = true;
    }));
    Exported_HQHandle = host.kernel().record();
    // The run ends inside zandrelg, so the assignment after the call is never reached.
    EXPECT_FALSE(reached_end);
    EXPECT_EQ(host.exit_code(), 1016);
}

TEST(ZandrelgTest, EverySlotButZeroAndSixteenHasOneOption)
{
    int count = 0;
    const zdl_grammar_option *options = zandrel_grammar_options(&count);
    // With one option in each slot and slots 0 and 16 empty, 22 options imply ZDL_OPTION_SLOTS is
    // 24.
    ASSERT_EQ(count, 22);
    int owners[ZDL_OPTION_SLOTS] = {};
    for (int k = 0; k < count; ++k) {
        ASSERT_GE(options[k].slot, 0);
        ASSERT_LT(options[k].slot, ZDL_OPTION_SLOTS);
        ++owners[options[k].slot];
    }
    for (int s = 0; s < ZDL_OPTION_SLOTS; ++s) EXPECT_EQ(owners[s], s == 0 || s == 16 ? 0 : 1) << "slot " << s;
    std::vector<std::string> by;
    // The keyword list ends at a null pointer; the comparison checks the order as well as the
    // words.
    for (const char *const *w = zandrel_grammar_by_keywords(); *w; ++w) by.emplace_back(*w);
    EXPECT_EQ(by, (std::vector<std::string>{"DESCENDING", "NOTSORTED", "_NUMERIC_", "_CHARACTER_", "_CHAR_", "_ALL_"}));
}

}  // namespace
