#include "data_loader_out.h"

#include "base.h"
#include "delivery.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "product.h"
#include "request.h"
#include "workflow_manager_record.h"

static const io_table_info exp_res_message_template = {
    "RES_MESSAGE",
    6,
    {"REQUEST_ID", "DELIVERY_ID", "PROD_ID", "GEO_ID", "MESSAGE_SK", "MESSAGE_TEXT"},
    exp_res_message,
    {0}};

IO_TABLE_INFO_INIT(init_exp_res_message, exp_res_message_template)

/* An id as RES_MESSAGE shows it: valid UTF-8 whatever bytes the input gave
 * it (each byte that starts no character shows as U+FFFD), so that a reader
 * that decodes the table can read every message. */
static const char *message_id(const char *id, char *buffer, int64_t size)
{
    if (!id) return "";
    host_text_make_valid(id, wzstlen(id), buffer, size);
    return buffer;
}

void exp_res_message(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    error_handler *h = r->error_handler;
    /* Room for any id of the model (a virtual SKU's name runs past the 32
     * bytes of an input id), each byte becoming three at worst. */
    char prod_id[3 * 256 + 1];
    char geo_id[3 * 256 + 1];
    for (int i = 0; i < h->errors_size; ++i) {
        error *e = GET_ARRAY_LIST(h->errors, error *, i);
        struct delivery *d = error_get_delivery(e);
        struct product *p = error_get_product(e);
        struct geo *g = error_get_geo(e);
        io_set_int(handle, info, 0, r->id);
        io_set_int(handle, info, 1, d ? d->id : -1);
        io_set_string(handle, info, 2, p ? message_id(p->id, prod_id, sizeof prod_id) : "");
        io_set_string(handle, info, 3, g ? message_id(g->id, geo_id, sizeof geo_id) : "");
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

/* A result table with the run flag and output switch that choose it. */
struct result_table {
    int run;
    int output_switch;
    io_table_info *(*init)(io_table_info *info);
};

void export_response_data(request *r, workflow_manager *wm)
{
    options *o = r->options;
    const result_table tables[] = {
        {o->run_pss || o->run_plk, OUT_RES_PROD_GEO_PROFILE, init_exp_res_prod_geo_profile},
        {o->run_pss || o->run_plk, OUT_RES_PROFILE_CLUSTER_CONTRIB, init_exp_res_profile_cluster_contrib},
        {o->run_lkd, OUT_RES_STORE_SIZE_NEED, init_exp_res_store_size_need},
        {o->run_opt, OUT_RES_PACK_TOTAL, init_exp_res_pack_total},
        {o->run_opt, OUT_RES_PACK_GEO_QTY, init_exp_res_pack_geo_qty},
        {o->run_opt, OUT_RES_PROD_GEO_SIZE_QTY, init_exp_res_prod_geo_size_qty},
        {o->run_opt, OUT_RES_OPT_OBJECTIVE_VALUE, init_exp_res_opt_objective_value},
        {o->run_rec, OUT_RES_PACK, init_exp_res_pack},
        {o->run_rec, OUT_RES_PACK_HIER, init_exp_res_pack_hier},
        {o->run_rec, OUT_RES_PACK_GEO_CONSTR, init_exp_res_pack_geo_constr},
    };
    io_table_info infos[MAX_TABLES];
    int infos_size = 0;
    for (const result_table &t : tables) {
        if (!t.run || !o->output_switches[t.output_switch]) continue;
        t.init(&infos[infos_size++]);
    }
    init_exp_res_message(&infos[infos_size++]);
    ZDL_ASSERT(infos_size <= MAX_TABLES);
    if (dump) request_dump(r);
    /* The result tables are one plan and are written as one: a run that
     * stops while writing them (a writer's fatal message, a table that cannot
     * be opened or written) leaves every one of them with the rows it had
     * before the run, never some tables of this run beside others of the
     * last. The fatal stop drops the group before it writes RES_MESSAGE,
     * which always stands on its own, after the group. */
    io_begin_table_group(wm, &infos[0]);
    for (int i = 0; i < infos_size; ++i) {
        if (i == infos_size - 1) io_commit_table_group(wm);
        io_export_table(r, wm, &infos[i]);
        if (terminate_flg) terminate();
    }
}
