/*
 * Writes the request's results back to the host. RES_MESSAGE gets one row for each error the
 * request's error handler holds, tagged with the request id and with the delivery, product and geo
 * of the error where one is known. export_response_data picks the result tables the request would
 * write from the run switches and the output switches, passes each name to step_not_built, then
 * writes RES_MESSAGE and only afterwards checks the terminate flag. export_res_message writes
 * RES_MESSAGE alone.
 */
#include "data_loader_out.h"

#include "base.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "product.h"
#include "request.h"
#include "workflow_manager.h"
#include "workflow_steps.h"

// The six names are in the column order that exp_res_message fills by index, 0 for REQUEST_ID up
// to 5 for MESSAGE_TEXT; exp_res_message is the row writer.
static const io_table_info exp_res_message_template = {
    "RES_MESSAGE",
    6,
    {"REQUEST_ID", "DELIVERY_ID", "PROD_ID", "GEO_ID", "MESSAGE_SK", "MESSAGE_TEXT"},
    exp_res_message,
    {0}};

// Returns the caller's own storage, so the call can sit directly in io_export_table's argument
// list.
io_table_info *init_exp_res_message(io_table_info *info)
{
    *info = exp_res_message_template;
    return info;
}

void exp_res_message(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    error_handler *h = r->error_handler;
    // Every error gives a row: a missing delivery is written as -1 and a missing product or geo as
    // an empty text.
    for (int i = 0; i < h->errors_size; ++i) {
        error *e = GET_ARRAY_LIST(h->errors, error *, i);
        struct delivery *d = error_get_delivery(e);
        struct product *p = error_get_product(e);
        struct geo *g = error_get_geo(e);
        io_set_int(handle, info, 0, r->id);
        io_set_int(handle, info, 1, d ? d->id : -1);
        io_set_string(handle, info, 2, p ? p->id : "");
        io_set_string(handle, info, 3, g ? g->id : "");
        io_set_int(handle, info, 4, error_get_sk(e));
        io_set_string(handle, info, 5, error_get_text(e));
        io_write_row(handle);
    }
}

void export_res_message(workflow_manager *wm)
{
    request *r = wm->request;
    io_table_info info;
    io_export_table(r, wm, init_exp_res_message(&info));
    if (dump) request_dump(r);
}

/* A result table whose writer is not built yet. */
struct result_table {
    int run;
    int output_switch;
    const char *name;
};

void export_response_data(request *r, workflow_manager *wm)
{
    options *o = r->options;
    // Each entry pairs a run flag with an output switch index; the pss and plk runs share the
    // first two tables.
    const result_table tables[] = {
        {o->run_pss || o->run_plk, OUT_RES_PROD_GEO_PROFILE, "RES_PROD_GEO_PROFILE"},
        {o->run_pss || o->run_plk, OUT_RES_PROFILE_CLUSTER_CONTRIB, "RES_PROFILE_CLUSTER_CONTRIB"},
        {o->run_lkd, OUT_RES_STORE_SIZE_NEED, "RES_STORE_SIZE_NEED"},
        {o->run_opt, OUT_RES_PACK_TOTAL, "RES_PACK_TOTAL"},
        {o->run_opt, OUT_RES_PACK_GEO_QTY, "RES_PACK_GEO_QTY"},
        {o->run_opt, OUT_RES_PROD_GEO_SIZE_QTY, "RES_PROD_GEO_SIZE_QTY"},
        {o->run_opt, OUT_RES_OPT_OBJECTIVE_VALUE, "RES_OPT_OBJECTIVE_VALUE"},
        {o->run_rec, OUT_RES_PACK, "RES_PACK"},
        {o->run_rec, OUT_RES_PACK_HIER, "RES_PACK_HIER"},
        {o->run_rec, OUT_RES_PACK_GEO_CONSTR, "RES_PACK_GEO_CONSTR"},
    };
    if (dump) request_dump(r);
    for (const result_table &t : tables) {
        // A table counts only when its run is on and the request asked for it.
        if (!t.run || !o->output_switches[t.output_switch]) continue;
        step_not_built(t.name);
    }
    io_table_info info;
    io_export_table(r, wm, init_exp_res_message(&info));
    // The terminate check follows the export, so the messages are written even when the run is to
    // stop.
    if (terminate_flg) terminate();
}
