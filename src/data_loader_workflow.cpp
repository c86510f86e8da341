/*
 * Reads the request's input tables in a fixed order: global settings and message suppression, then
 * the option tables, then validation of the options, then the request row and its output tables.
 * check_terminate between the groups stops the run once the terminate flag is set, so no later
 * table is read after a fatal error.
 */
#include "data_loader_workflow.h"

#include "base.h"
#include "data_loader_in.h"
#include "error_handler.h"
#include "options.h"
#include "request.h"
#include "workflow_manager.h"
#include "workflow_steps.h"

static void check_terminate()
{
    if (terminate_flg) terminate();
}

void import_request_data(request *r, workflow_manager *wm)
{
    options *o = r->options;
    io_table_info info;
    int32_t rows = 0;

    io_import_table(o, wm, init_imp_global_setting(&info), &rows);
    io_import_table(r, wm, init_imp_suppress_message(&info), &rows);
    check_terminate();
    io_import_table(o, wm, init_imp_data_lvl(&info), &rows);
    io_import_table(o, wm, init_imp_attributes(&info), &rows);
    io_import_table(o, wm, init_imp_store_cats(&info), &rows);
    check_terminate();
    validate_options(o);
    check_terminate();
    io_import_table(r, wm, init_imp_request(&info), &rows);
    // rows is passed to every import but tested only here, right after the request import.
    if (rows == 0) {
        /* Without a request row there is nothing to plan; running on as a
         * size-set lookup would report a success that never happened. */
        log_message(r->error_handler, 302, MSG_FATAL);
    }
    check_terminate();
    io_import_table(r, wm, init_imp_req_output_tables(&info), &rows);
    check_terminate();

    step_not_built("import of the product hierarchy (T_PRODUCT_DM)");
}
