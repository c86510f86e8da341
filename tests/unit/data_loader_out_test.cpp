// Which result tables a request writes: its run flags and REQ_OUTPUT_TABLES.
#include <gtest/gtest.h>

#include "base.h"
#include "data_loader_out.h"
#include "options.h"
#include "request.h"
#include "test_host.h"
#include "workflow_manager.h"

namespace {

// The first result table the export reaches; writers that are not built yet
// name their table when reached, and RES_MESSAGE comes last.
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
        size_t at = line.find("\"RES_");
        if (at != std::string::npos) return line.substr(at + 1, line.find('"', at + 1) - at - 1);
        /* Without a library the message table cannot be opened: it was reached. */
        if (line.find("name=RES_MESSAGE") != std::string::npos) return "RES_MESSAGE";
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
