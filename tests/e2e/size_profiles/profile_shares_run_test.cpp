// Library shares that cannot count, through the loaded module on the
// example library with its profile tables: each is written as the library
// gave it (-1 when it is not given), counts as a share of 0 where shares are
// summed or applied, and is named by warning 519; a style's need is never
// lost to it. Shares that can count plan as they always did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

using Rows = std::vector<std::string>;

std::string profile_library(const std::string &name, const std::string &type, const std::string &extra)
{
    return make_library(name, example_sql() + source_text("examples/example_profiles.sql") +
                                  "UPDATE REQUEST SET REQUEST_TYPE = '" + type + "';" + extra);
}

// Sizes 2 and 3 of TEE_VNECK's profile (12, cluster 0; shares 0.28 and
// 0.34 of sizes 2 to 5) set to `value`.
std::string sizes_2_and_3(const std::string &value)
{
    return "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = " + value +
           " WHERE PROFILE_ID = 12 AND CLUSTER_ID = 0 AND STD_SIZE_CD IN (2, 3);";
}

// Size 3 of TEE_VNECK's profile set to `value` (SQL, may use CONTRIB_PCT).
std::string size_3(const std::string &value)
{
    return "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = " + value + " WHERE PROFILE_ID = 12 AND STD_SIZE_CD = 3;";
}

// A style's size needs, summed over its stores and deliveries.
Rows style_need(const std::string &lib, const std::string &style)
{
    return query(lib, "SELECT CAST(sum(SIZE_NEED_QTY) AS INTEGER) FROM RES_STORE_SIZE_NEED WHERE PROD_ID = '" + style +
                          "'");
}

// The message numbers of RES_MESSAGE that concern shares, each once.
Rows share_messages(const std::string &lib)
{
    return query(lib, "SELECT DISTINCT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE"
                      " WHERE MESSAGE_SK IN (354, 358, 501, 519) ORDER BY 1");
}

// The shares of sizes 2 and 3 as RES_PROFILE_CLUSTER_CONTRIB writes them
// for delivery 1.
Rows written_shares(const std::string &lib)
{
    return query(lib, "SELECT CONTRIB_PCT FROM RES_PROFILE_CLUSTER_CONTRIB"
                      " WHERE DELIVERY_ID = 1 AND PROFILE_ID = 12 AND SRC_SIZE_CD IN (2, 3) ORDER BY SRC_SIZE_CD");
}

}  // namespace

// "LKD": TEE_VNECK's stores need 738 units in the two deliveries, 36 of them
// at STORE_001 in delivery 1 (sizes 2 to 5: 10/12/9/5 as given). A share of
// sizes 2 and 3 that cannot count leaves those sizes without need and gives
// sizes 4 and 5 all of it (23/13), as shares of 0 do. Two shares of 1e308
// summed to an endless number, which scaled every size to no need: the run
// ended at rc 0 with TEE_VNECK's needs all 0 and no message.
TEST(ProfileSharesRun, AShareThatCannotCountNeverLosesANeed)
{
    struct Case {
        const char *name;
        std::string sql;
        int rc;
        Rows messages;
        const char *vneck;      // TEE_VNECK's size needs, summed
        const char *store_001;  // STORE_001's size needs of TEE_VNECK in delivery 1, sizes 2 to 5
        Rows written;           // the shares of sizes 2 and 3 in RES_PROFILE_CLUSTER_CONTRIB
    };
    const Case cases[] = {
        {"not given", sizes_2_and_3("NULL"), 4, {"501", "519"}, "738", "0/0/23/13", {"-1", "-1"}},
        {"below 0", sizes_2_and_3("-0.2"), 4, {"501", "519"}, "738", "0/0/23/13", {"-1", "-1"}},
        {"text", sizes_2_and_3("'a third'"), 4, {"358", "501", "519"}, "738", "0/0/23/13", {"-1", "-1"}},
        {"endless", sizes_2_and_3("9e999"), 4, {"354", "501", "519"}, "738", "0/0/23/13", {"-1", "-1"}},
        {"a sum past any number", sizes_2_and_3("1e308"), 4, {"501", "519"}, "738", "0/0/23/13", {"-1", "-1"}},
        // Near misses: shares that count, planned as before.
        {"exactly 0", sizes_2_and_3("0"), 4, {"501"}, "738", "0/0/23/13", {"0", "0"}},
        // A tiny share is a share: rounded up to one unit, as TEE_VNECK rounds.
        {"tiny", sizes_2_and_3("1e-300"), 4, {"501"}, "770", "1/1/23/13", {"1.0e-300", "1.0e-300"}},
        {"as given", "", 0, {}, "738", "10/12/9/5", {"0.28", "0.34"}},
        {"summing a hair over 1", size_3("CONTRIB_PCT + 1e-9"), 0, {}, "738", "10/12/9/5", {"0.28", "0.340000001"}},
        {"in percent",
         "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = ROUND(CONTRIB_PCT * 100) WHERE PROFILE_ID = 12;", 4,
         {"501"}, "738", "10/12/9/5", {"28", "34"}},
        // One huge share whose sum with the others is a number takes the
        // whole need, as its share says (the others round up to one unit).
        {"one huge share", size_3("1e308"), 4, {"501"}, "786", "1/36/1/1", {"0.28", "1.0e+308"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = profile_library("shares_lkd", "LKD", c.sql);
        RunResult r = run_on("shares", lib);
        EXPECT_EQ(r.rc, c.rc) << r.joined();
        EXPECT_EQ(share_messages(lib), c.messages);
        EXPECT_EQ(style_need(lib, "TEE_VNECK"), Rows{c.vneck});
        EXPECT_EQ(query(lib, "SELECT group_concat(CAST(SIZE_NEED_QTY AS INTEGER), '/') FROM (SELECT SIZE_NEED_QTY"
                             " FROM RES_STORE_SIZE_NEED WHERE DELIVERY_ID = 1 AND GEO_ID = 'STORE_001'"
                             " AND PROD_ID = 'TEE_VNECK' ORDER BY SRC_SIZE_CD)"),
                  Rows{c.store_001});
        EXPECT_EQ(written_shares(lib), c.written);
        // TEE_CREW's profile is untouched and plans as it does alone.
        EXPECT_EQ(style_need(lib, "TEE_CREW"), Rows{"983"});
    }
}

// "PSS" writes each eligible profile's shares as the library gave them: a
// share not given as -1, not as the 0 it counts as.
TEST(ProfileSharesRun, TheSizeSetLookupWritesSharesAsGiven)
{
    const struct {
        const char *name;
        std::string sql;
        Rows written;
    } cases[] = {
        {"size 3 not given", size_3("NULL"), {"0.28", "-1"}},
        {"a sum past any number", sizes_2_and_3("1e308"), {"-1", "-1"}},
        {"exactly 0", sizes_2_and_3("0"), {"0", "0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = profile_library("shares_pss", "PSS", c.sql);
        RunResult r = run_on("shares", lib);
        bool refused = c.written[1] == "-1";
        EXPECT_EQ(r.rc, refused ? 4 : 0) << r.joined();
        EXPECT_EQ(share_messages(lib), refused ? Rows{"519"} : Rows{});
        EXPECT_EQ(written_shares(lib), c.written);
    }
}
