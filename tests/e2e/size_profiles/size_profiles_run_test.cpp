// Size-profile requests through the loaded module: the example library with
// its profile tables (examples/example_profiles.sql) run as "PSS", "PLK"
// and "LKD", the result tables they fill, and faults in the profile data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_runner.h"

using namespace zdl::test;

namespace {

using Rows = std::vector<std::string>;

// The example library with the profile tables, the request type set and
// `extra` applied last.
std::string profile_library(const std::string &name, const std::string &type, const std::string &extra = "")
{
    return make_library(name, example_sql() + source_text("examples/example_profiles.sql") +
                                  "UPDATE REQUEST SET REQUEST_TYPE = '" + type + "';" + extra);
}

RunResult run(const std::string &lib) { return run_on("prof", lib, "V=1"); }

Rows messages(const std::string &lib)
{
    return query(lib, "SELECT CAST(MESSAGE_SK AS INTEGER) FROM RES_MESSAGE GROUP BY MESSAGE_SK ORDER BY MESSAGE_SK");
}

// Every result value that is not a finite number.
Rows non_finite(const std::string &lib)
{
    return query(lib, "SELECT 'need' FROM RES_STORE_SIZE_NEED WHERE NOT (SIZE_NEED_QTY BETWEEN -1e300 AND 1e300)"
                      " UNION ALL SELECT 'score' FROM RES_PROD_GEO_PROFILE WHERE NOT (TOTAL_SCORE BETWEEN -1e300 AND 1e300)");
}

}  // namespace

// Each store's style need splits over its sizes by the chosen cluster and
// is rounded: Huntington-Hill for TEE_CREW (48 by 7, 21, 33, 25, 14 % gives
// 3.36, 10.08, 15.84, 12, 6.72, apportioned 3, 10, 16, 12, 7), half up with
// at least one for TEE_VNECK (36 by 28, 34, 24, 14 % gives 10, 12, 9, 5).
TEST(SizeProfilesRun, LookupAndApplyWritesRoundedSizeNeeds)
{
    std::string lib = profile_library("prof_lkd", "LKD");
    RunResult r = run(lib);
    EXPECT_EQ(r.rc, 0) << r.joined();
    EXPECT_TRUE(r.logged("TIME: Total time for PROC ZANDREL")) << r.joined();
    EXPECT_EQ(r.live_pools, 0u);
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_MESSAGE"), Rows{"0"});
    EXPECT_EQ(query(lib, "SELECT CAST(SIZE_NEED_QTY AS INTEGER) FROM RES_STORE_SIZE_NEED"
                         " WHERE DELIVERY_ID = 1 AND GEO_ID = 'STORE_001' ORDER BY rowid"),
              (Rows{"3", "10", "16", "12", "7", "10", "12", "9", "5"}));
    // Every size need is whole and the sizes of a store add up to its style need.
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_STORE_SIZE_NEED WHERE SIZE_NEED_QTY != CAST(SIZE_NEED_QTY AS INTEGER)"),
              Rows{"0"});
    EXPECT_EQ(query(lib, "SELECT count(*) FROM (SELECT n.DELIVERY_ID, n.PROD_ID, n.GEO_ID, sum(n.SIZE_NEED_QTY) AS q"
                         " FROM RES_STORE_SIZE_NEED n GROUP BY 1, 2, 3) s JOIN T_PRODUCT_DM p ON p.PROD_ID = s.PROD_ID"
                         " JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = s.GEO_ID JOIN REQ_PROD_GEO x ON x.DELIVERY_ID = s.DELIVERY_ID"
                         " AND x.PROD_HIER_SK = p.PROD_HIER_SK AND x.GEO_HIER_SK = g.GEO_HIER_SK"
                         " WHERE s.q != x.STORE_SUMMARY_NEED_QTY"),
              Rows{"0"});
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_STORE_SIZE_NEED"), Rows{"144"});
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_PROD_GEO_PROFILE"), Rows{"32"});
    EXPECT_TRUE(non_finite(lib).empty());
}

// The lookup chooses TEE_CREW's own profile (score 20) over the
// department's (19, one level up), the east or west cluster by store, and
// TEE_VNECK's profile; the department's five sizes are no match for its four.
TEST(SizeProfilesRun, LookupChoosesAClusterPerStore)
{
    std::string lib = profile_library("prof_plk", "PLK");
    RunResult r = run(lib);
    EXPECT_EQ(r.rc, 0) << r.joined();
    EXPECT_EQ(query(lib, "SELECT GEO_ID || ':' || CAST(PROFILE_ID AS INTEGER) || '/' || CAST(CLUSTER_ID AS INTEGER)"
                         " || '=' || TOTAL_SCORE FROM RES_PROD_GEO_PROFILE WHERE DELIVERY_ID = 1 AND PROD_ID = 'TEE_CREW'"
                         " AND GEO_ID IN ('STORE_001', 'STORE_008') ORDER BY rowid"),
              (Rows{"STORE_001:11/1=20.0", "STORE_008:11/2=20.0"}));
    EXPECT_EQ(query(lib, "SELECT DISTINCT CAST(PROFILE_ID AS INTEGER) FROM RES_PROD_GEO_PROFILE WHERE PROD_ID = 'TEE_VNECK'"),
              Rows{"12"});
    // Each chosen cluster's shares once per style and delivery: clusters 1
    // and 2 (five sizes) and profile 12's cluster 0 (four), in two deliveries.
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_PROFILE_CLUSTER_CONTRIB"), Rows{"28"});
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_STORE_SIZE_NEED"), Rows{"0"});
    EXPECT_TRUE(non_finite(lib).empty());
}

// The size-set lookup lists every profile of the style's hierarchy with the
// top of the geography: TEE_CREW gets profiles 10 and 11, TEE_VNECK 10 and 12.
TEST(SizeProfilesRun, SizeSetLookupListsEligibleProfiles)
{
    std::string lib = profile_library("prof_pss", "PSS");
    RunResult r = run(lib);
    EXPECT_EQ(r.rc, 0) << r.joined();
    EXPECT_EQ(query(lib, "SELECT PROD_ID || ':' || CAST(PROFILE_ID AS INTEGER) || '/' || GEO_ID FROM RES_PROD_GEO_PROFILE"
                         " WHERE DELIVERY_ID = 1 ORDER BY PROD_ID, PROFILE_ID"),
              (Rows{"TEE_CREW:10/CHAIN", "TEE_CREW:11/CHAIN", "TEE_VNECK:10/CHAIN", "TEE_VNECK:12/CHAIN"}));
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_PROD_GEO_PROFILE"), Rows{"8"});
}

// Two runs of one library give the same result tables, byte for byte.
TEST(SizeProfilesRun, RepeatedRunsGiveIdenticalResults)
{
    const char *tables[] = {"RES_STORE_SIZE_NEED", "RES_PROD_GEO_PROFILE", "RES_PROFILE_CLUSTER_CONTRIB", "RES_MESSAGE"};
    std::string lib = profile_library("prof_twice", "LKD", "UPDATE PROFILE_APPLY_SETTING SET ROUND_TYPE = 8;");
    // Each table's rows; the counts of all tables follow the last one's rows.
    auto snapshot = [&] {
        std::vector<Rows> all;
        for (const char *t : tables) all.push_back(query(lib, std::string("SELECT * FROM ") + t + " ORDER BY rowid"));
        for (const char *t : tables) all.back().push_back(query(lib, std::string("SELECT count(*) FROM ") + t)[0]);
        return all;
    };
    ASSERT_EQ(run(lib).rc, 0);
    std::vector<Rows> first = snapshot();
    ASSERT_EQ(run(lib).rc, 0);
    EXPECT_EQ(first, snapshot());
    EXPECT_EQ(query(lib, "SELECT count(*) FROM RES_STORE_SIZE_NEED"), Rows{"144"});
}

TEST(SizeProfilesRun, FaultsInTheProfileData)
{
    struct Case {
        const char *name;
        std::string sql;
        int rc;
        Rows messages;
    };
    const Case cases[] = {
        // No profile anywhere up TEE_VNECK's hierarchy fits: the apply cannot go on.
        {"a style without a profile",
         "DELETE FROM PROFILE WHERE PROFILE_ID = 12; DELETE FROM PROFILE_CLUSTER WHERE PROFILE_ID = 12;"
         " DELETE FROM PROFILE_CLUSTER_CONTRIB WHERE PROFILE_ID = 12;",
         1012, {"453", "458"}},
        // A missing share is kept out of the sums; the needs stay numbers.
        {"a share that is NULL",
         "UPDATE PROFILE_CLUSTER_CONTRIB SET CONTRIB_PCT = NULL WHERE PROFILE_ID = 12 AND STD_SIZE_CD = 3;", 4,
         {"501", "519"}},
        // Dates outside the delivery's: the profile still serves, with 491.
        {"an expired profile", "UPDATE PROFILE SET END_DT = 24500 WHERE PROFILE_ID = 12;", 4, {"491"}},
        // A date typed as text is named (358) and read as missing, as the NULL is.
        {"dates that are text", "UPDATE PROFILE SET START_DT = 'soon', END_DT = NULL WHERE PROFILE_ID = 12;", 4,
         {"358", "491"}},
        // A cluster without sizes makes its profile ineligible.
        {"a cluster without sizes", "DELETE FROM PROFILE_CLUSTER_CONTRIB WHERE PROFILE_ID = 11 AND CLUSTER_ID = 2;", 4,
         {"689"}},
        {"a minimum score above every profile",
         "UPDATE PROFILE_SCORE_SETTING SET MIN_SCORE = 25;", 1012, {"452", "453", "458"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string lib = profile_library("prof_fault", "LKD", c.sql);
        RunResult r = run(lib);
        EXPECT_EQ(r.rc, c.rc) << r.joined();
        EXPECT_EQ(messages(lib), c.messages);
        EXPECT_TRUE(non_finite(lib).empty());
        EXPECT_EQ(r.live_pools, 0u);
    }
}
