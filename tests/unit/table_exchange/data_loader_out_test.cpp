// Which result tables a request writes: its run flags and REQ_OUTPUT_TABLES.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base.h"
#include "error_handler.h"
#include "module_runner.h"
#include "data_loader_out.h"
#include "options.h"
#include "pack.h"
#include "request.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace {

// The first result table the export reaches: without a library its open
// fails and ends the procedure, naming the table.
std::string first_table(void (*setup)(options *))
{
    zdl::test::TestHost host;
    workflow_manager *wm = new_workflow_manager();
    setup(wm->request->options);
    all_wm = wm;
    global_request = wm->request;
    bool stopped = host.run([&] { export_response_data(wm->request, wm); });
    EXPECT_TRUE(stopped);
    for (const std::string &line : host.log()) {
        size_t at = line.find("name=RES_");
        if (at != std::string::npos) return line.substr(at + 5, line.find(' ', at) - at - 5);
    }
    return "";
}

}  // namespace

TEST(ResultExport, RunFlagsAndSwitchesChooseTheTables)
{
    struct Case {
        void (*setup)(options *);
        const char *first;
    };
    const Case cases[] = {
        {[](options *o) { o->run_pss = 1; }, "RES_PROD_GEO_PROFILE"},
        {[](options *o) { o->run_plk = 1; o->output_switches[OUT_RES_PROD_GEO_PROFILE] = 0; },
         "RES_PROFILE_CLUSTER_CONTRIB"},
        {[](options *o) { o->run_lkd = 1; }, "RES_STORE_SIZE_NEED"},
        {[](options *o) { o->run_opt = 1; }, "RES_PACK_TOTAL"},
        {[](options *o) {
             o->run_opt = 1;
             o->output_switches[OUT_RES_PACK_TOTAL] = 0;
             o->output_switches[OUT_RES_PACK_GEO_QTY] = 0;
         },
         "RES_PROD_GEO_SIZE_QTY"},
        {[](options *o) { o->run_rec = 1; }, "RES_PACK"},
        {[](options *o) {
             o->run_opt = 1;
             o->run_rec = 1;
             for (int &s : o->output_switches) s = 0;
         },
         "RES_MESSAGE"},
        {[](options *) {}, "RES_MESSAGE"},
    };
    for (const Case &c : cases) EXPECT_EQ(first_table(c.setup), c.first);
}

namespace {

const char *const kResultTables[] = {
    "RES_PROD_GEO_PROFILE", "RES_PROFILE_CLUSTER_CONTRIB", "RES_STORE_SIZE_NEED", "RES_PACK_TOTAL",
    "RES_PACK_GEO_QTY",     "RES_PROD_GEO_SIZE_QTY",      "RES_OPT_OBJECTIVE_VALUE", "RES_PACK",
    "RES_PACK_HIER",        "RES_PACK_GEO_CONSTR",
};

// Runs the export of an empty request with one stored message into lib,
// with every run flag set and the given switches.
// A run's manager writing into lib as library OUT, every run flag set.
workflow_manager *export_manager(zdl::test::TestHost &host, const std::string &lib)
{
    host.kernel().tables().map_library("OUT", lib);
    workflow_manager *wm = new_workflow_manager();
    std::memcpy(wm->libref, "OUT     ", 8);
    all_wm = wm;
    global_request = wm->request;
    options *o = wm->request->options;
    o->run_plk = o->run_lkd = o->run_opt = o->run_rec = 1;
    return wm;
}

void export_into(const std::string &lib, int switches)
{
    zdl::test::TestHost host;
    workflow_manager *wm = export_manager(host, lib);
    for (int &s : wm->request->options->output_switches) s = switches;
    log_message(wm->request->error_handler, 656, MSG_WARNING, {"P1", 7});
    EXPECT_FALSE(host.run([&] { export_response_data(wm->request, wm); }));
    all_wm = nullptr;
    workflow_manager_delete_pools(wm);
}

}  // namespace

// Each result table holds only the last run's rows (here none: the request
// is empty); RES_MESSAGE keeps the rows of every run.
TEST(ResultExport, ResultTablesAreEmptiedAndMessagesAppended)
{
    struct Case {
        int switches;
        const char *left_in_each_table;
    };
    const Case cases[] = {{1, "0"}, {0, "1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.switches);
        std::string lib = zdl::test::make_library("export_all");
        for (const char *t : kResultTables)
            zdl::test::exec(lib, std::string("INSERT INTO ") + t + " (REQUEST_ID) VALUES (-99);");
        export_into(lib, c.switches);
        export_into(lib, c.switches);
        for (const char *t : kResultTables)
            EXPECT_EQ(zdl::test::query(lib, std::string("SELECT COUNT(*) FROM ") + t),
                      (std::vector<std::string>{c.left_in_each_table}))
                << t;
        EXPECT_EQ(zdl::test::query(lib, "SELECT MESSAGE_SK FROM RES_MESSAGE"),
                  (std::vector<std::string>{"656", "656"}));
    }
}

// A writer that stops the run with a fatal message (here RES_PACK_HIER, for
// a pack without inners, after six tables were already written) leaves no
// result table of this run: each keeps the rows it had before, so the tables
// never show two runs side by side. RES_MESSAGE still gets the message.
TEST(ResultExport, AFatalStopWhileWritingLeavesEveryTableAsItWas)
{
    std::string lib = zdl::test::make_library("export_stop");
    for (const char *t : kResultTables)
        zdl::test::exec(lib, std::string("INSERT INTO ") + t + " (REQUEST_ID) VALUES (-99);");

    zdl::test::TestHost host;
    workflow_manager *wm = export_manager(host, lib);
    pack_set_num_inners(request_add_pack(wm->request, "P0"), 0);
    // The stop ends the procedure and deletes the run's pools.
    EXPECT_TRUE(host.run([&] { export_response_data(wm->request, wm); }));
    EXPECT_EQ(host.exit_code(), 1012);
    terminate_flg = 0;

    for (const char *t : kResultTables)
        EXPECT_EQ(zdl::test::query(lib, std::string("SELECT REQUEST_ID FROM ") + t), (std::vector<std::string>{"-99"}))
            << t;
    EXPECT_EQ(zdl::test::query(lib, "SELECT MESSAGE_SK FROM RES_MESSAGE"), (std::vector<std::string>{"398"}));
}

namespace {

// A host whose table service stops the run from inside one writer, as an
// internal check failing while the writer holds its table open does: the
// first read (an emptying writer's first step) or the first row written of
// the named table calls the module's assertion. Once only, so the stop's own
// RES_MESSAGE goes through.
struct StoppingTables {
    static std::string table;
    static bool on_write;
    static zdl_table *open;
    static bool fired;
    static const zdl_kernel *real;

    static void stop_here(zdl_table *t, bool writing)
    {
        if (fired || t != open || writing != on_write) return;
        fired = true;
        assert_fn(0, "rows_agree", "writer.cpp", 12);
    }
    static zdl_kernel hooked(const zdl_kernel *k)
    {
        real = k;
        open = nullptr;
        fired = false;
        zdl_kernel h = *k;
        h.table_open = [](void *ctx, const char lib[8], const char *name, int64_t len, int32_t mode,
                          zdl_table **t) -> int32_t {
            int32_t r = real->table_open(ctx, lib, name, len, mode, t);
            if (r == 0 && mode == ZDL_OPEN_OUTPUT && std::string(name, static_cast<size_t>(len)) == table)
                open = *t;
            return r;
        };
        h.table_read = [](void *ctx, zdl_table *t) -> int32_t {
            stop_here(t, false);
            return real->table_read(ctx, t);
        };
        h.table_write_row = [](void *ctx, zdl_table *t) -> int32_t {
            stop_here(t, true);
            return real->table_write_row(ctx, t);
        };
        return h;
    }
};
std::string StoppingTables::table;
bool StoppingTables::on_write = false;
zdl_table *StoppingTables::open = nullptr;
bool StoppingTables::fired = false;
const zdl_kernel *StoppingTables::real = nullptr;

}  // namespace

// A stop inside a writer, with its table still open (the first plan table,
// one in the middle after others were written, the last, and RES_MESSAGE
// itself after the plan was committed): the table is given back, so the stop
// still writes RES_MESSAGE with the run's messages and the failed check
// (357), and a stop inside the plan leaves every plan table as it was.
TEST(ResultExport, AStopInsideAWriterStillWritesTheMessages)
{
    struct Case {
        const char *table;
        bool on_write;
        bool plan_kept;
    };
    const Case cases[] = {
        {"RES_PROD_GEO_PROFILE", false, true},
        {"RES_PACK_GEO_QTY", false, true},
        {"RES_PACK_GEO_CONSTR", false, true},
        {"RES_MESSAGE", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        std::string lib = zdl::test::make_library("export_inside");
        for (const char *t : kResultTables)
            zdl::test::exec(lib, std::string("INSERT INTO ") + t + " (REQUEST_ID) VALUES (-99);");

        zdl::test::TestHost host;
        StoppingTables::table = c.table;
        StoppingTables::on_write = c.on_write;
        const zdl_kernel hooked = StoppingTables::hooked(host.kernel().record());
        Exported_HQHandle = &hooked;
        workflow_manager *wm = export_manager(host, lib);
        log_message(wm->request->error_handler, 656, MSG_WARNING, {"P1", 7});
        EXPECT_TRUE(host.run([&] { export_response_data(wm->request, wm); }));
        Exported_HQHandle = host.kernel().record();
        EXPECT_TRUE(StoppingTables::fired);
        EXPECT_EQ(host.exit_code(), 1012);
        EXPECT_FALSE(host.logged("cannot be opened"));
        terminate_flg = 0;

        EXPECT_EQ(zdl::test::query(lib, "SELECT MESSAGE_SK FROM RES_MESSAGE"),
                  (std::vector<std::string>{"656", "357"}));
        EXPECT_NE(zdl::test::query(lib, "SELECT MESSAGE_TEXT FROM RES_MESSAGE")[1].find("rows_agree"),
                  std::string::npos);
        for (const char *t : kResultTables)
            EXPECT_EQ(zdl::test::query(lib, std::string("SELECT COUNT(*) FROM ") + t),
                      (std::vector<std::string>{c.plan_kept ? "1" : "0"}))
                << t;
        // The library takes the next run's writes: nothing was left open.
        export_into(lib, 1);
        EXPECT_EQ(zdl::test::query(lib, "SELECT COUNT(*) FROM RES_MESSAGE"), (std::vector<std::string>{"3"}));
    }
}
