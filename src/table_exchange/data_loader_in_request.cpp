/* REQUEST, REQ_OUTPUT_TABLES and ZDL_SUPPRESS_MESSAGE. */
#include <cmath>
#include <cstdint>

#include "base.h"
#include "data_loader_in.h"
#include "error_handler.h"
#include "options.h"
#include "request.h"

enum {
    RQ_REQUEST_ID, RQ_REQUEST_TYPE, RQ_SCENARIO_CD, RQ_OPT_ALGORITHM_CD, RQ_MISMATCH_PENALTY_FACTOR,
    RQ_HANDLING_COST_FACTOR, RQ_OVER_PENALTY_FACTOR, RQ_UNDER_PENALTY_FACTOR, RQ_OPT_GEO_RESULT_CD,
    RQ_USE_ADAPTER_FLG, RQ_USE_PROFILE_ATTR_FLG, RQ_ALLOW_NEAR_MATCH_FLG, RQ_USE_GROSS_NEEDS_FLG,
    RQ_USE_STD_SIZE_CD_FLG, RQ_ADJUST_ORDER_QTY_MIN_FLG, RQ_ADJUST_ORDER_QTY_MAX_FLG
};

/* REQUEST_ID missing, text, or a number no request id can be. */
#define MSG_REQUEST_ID_NOT_GIVEN 363

static const io_table_info imp_request_template = {
    "REQUEST",
    16,
    {"REQUEST_ID", "REQUEST_TYPE", "SCENARIO_CD", "OPT_ALGORITHM_CD", "MISMATCH_PENALTY_FACTOR",
     "HANDLING_COST_FACTOR", "OVER_PENALTY_FACTOR", "UNDER_PENALTY_FACTOR", "OPT_GEO_RESULT_CD",
     "USE_ADAPTER_FLG", "USE_PROFILE_ATTR_FLG", "ALLOW_NEAR_MATCH_FLG", "USE_GROSS_NEEDS_FLG",
     "USE_STD_SIZE_CD_FLG", "ADJUST_ORDER_QTY_MIN_FLG", "ADJUST_ORDER_QTY_MAX_FLG"},
    imp_request,
    {0}};
static const io_table_info imp_req_output_tables_template = {
    "REQ_OUTPUT_TABLES",
    OUT_SWITCH_COUNT,
    {"RES_PROD_GEO_PROFILE", "RES_PROFILE_CLUSTER_CONTRIB", "RES_STORE_SIZE_NEED", "RES_PACK_TOTAL",
     "RES_PACK_GEO_QTY", "RES_PROD_GEO_SIZE_QTY", "RES_OPT_OBJECTIVE_VALUE", "RES_PACK", "RES_PACK_HIER",
     "RES_PACK_GEO_CONSTR"},
    imp_req_output_tables,
    {0}};
static const io_table_info imp_suppress_message_template = {
    "ZDL_SUPPRESS_MESSAGE", 1, {"MESSAGE_SK"}, imp_suppress_message, {0}};

IO_TABLE_INFO_INIT(init_imp_request, imp_request_template)
IO_TABLE_INFO_INIT(init_imp_req_output_tables, imp_req_output_tables_template)
IO_TABLE_INFO_INIT(init_imp_suppress_message, imp_suppress_message_template)

/* The run flags of each request type: pss, plk, lkd, ldo, opt, rec. */
static const int run_flags[REQ_TYPE_COUNT][6] = {
    {1, 0, 0, 0, 0, 0}, /* PSS */
    {0, 1, 0, 0, 0, 0}, /* PLK */
    {0, 1, 1, 0, 0, 0}, /* LKD */
    {0, 1, 1, 1, 1, 0}, /* LDO */
    {0, 0, 0, 0, 1, 0}, /* OPT */
    {0, 1, 1, 1, 1, 1}, /* LDRO */
    {0, 0, 0, 0, 1, 1}, /* RECO */
    {0, 0, 0, 0, 0, 1}, /* REC */
    {0, 1, 1, 0, 0, 1}, /* LDR */
};

static void warn_171(request *r, const char *column, int value)
{
    log_message(r->error_handler, 171, MSG_WARNING, {column, "REQUEST", value});
}

/* A code from {0..hi}; anything else becomes 0 with 171. */
static void take_code(request *r, int32_t *field, int v, int hi, const char *column)
{
    if (v >= 0 && v <= hi) {
        *field = v;
    } else {
        *field = 0;
        warn_171(r, column, 0);
    }
}

/* A request factor overrides the global setting; without a usable value the
 * global setting stands, or 1.0 when there is none. */
static void take_factor(request *r, double *field, double v, const char *column)
{
    if (v >= 0.0) {
        *field = v;
    } else if (*field == -1.0) {
        *field = 1.0;
        warn_171(r, column, 1);
    } else if (v != -1.0) {
        log_message(r->error_handler, 160, MSG_WARNING, {column, "REQUEST"});
    }
}

/* A request flag overrides the global setting in the same way, with default d. */
static void take_flag(request *r, int32_t *field, int v, int d, const char *column)
{
    if (v == 0 || v == 1) {
        *field = v;
    } else if (*field == -1) {
        *field = d;
        warn_171(r, column, d);
    } else if (v != -1) {
        log_message(r->error_handler, 160, MSG_WARNING, {column, "REQUEST"});
    }
}

/* A factor as the rule above reads it: -1.0 when missing; a value that is
 * not valid stays NaN, which the rule refuses as it refuses a negative one. */
static double factor_value(zdl_table *handle, io_table_info *info, int index)
{
    double v;
    return io_read_double(handle, info, index, &v) == IO_CELL_MISSING ? -1.0 : v;
}

/* A code or flag: -1 when missing, and when not valid a value no rule
 * accepts, so that the rules warn as they do for any other wrong code
 * instead of passing it over as not given. */
static int request_int(zdl_table *handle, io_table_info *info, int index)
{
    return io_get_whole_or(handle, info, index, INT32_MIN);
}

void imp_request(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    options *o = r->options;
    int32_t request_id;
    int id_kind = io_read_int(handle, info, RQ_REQUEST_ID, &request_id);
    /* An id beyond the range held at its end would name another request. */
    double id_beyond = id_kind == IO_CELL_BEYOND_RANGE ? io_get_double(handle, info, RQ_REQUEST_ID) : 0.0;
    if (id_kind == IO_CELL_BEYOND_RANGE) request_id = -1;
    int whole_type;
    char *type = io_get_word(handle, info, RQ_REQUEST_TYPE, r->pool, 6, &whole_type);
    int scenario = request_int(handle, info, RQ_SCENARIO_CD);
    int algorithm = request_int(handle, info, RQ_OPT_ALGORITHM_CD);
    double mismatch = factor_value(handle, info, RQ_MISMATCH_PENALTY_FACTOR);
    double handling = factor_value(handle, info, RQ_HANDLING_COST_FACTOR);
    double over = factor_value(handle, info, RQ_OVER_PENALTY_FACTOR);
    double under = factor_value(handle, info, RQ_UNDER_PENALTY_FACTOR);
    int geo_result = request_int(handle, info, RQ_OPT_GEO_RESULT_CD);
    int adapter = request_int(handle, info, RQ_USE_ADAPTER_FLG);
    int profile_attr = request_int(handle, info, RQ_USE_PROFILE_ATTR_FLG);
    int near_match = request_int(handle, info, RQ_ALLOW_NEAR_MATCH_FLG);
    int gross_needs = request_int(handle, info, RQ_USE_GROSS_NEEDS_FLG);
    int std_size = request_int(handle, info, RQ_USE_STD_SIZE_CD_FLG);
    int adjust_min = request_int(handle, info, RQ_ADJUST_ORDER_QTY_MIN_FLG);
    int adjust_max = request_int(handle, info, RQ_ADJUST_ORDER_QTY_MAX_FLG);

    static const char *const *const type_texts[REQ_TYPE_COUNT] = {
        &REQ_TYPE_PSS, &REQ_TYPE_PLK, &REQ_TYPE_LKD, &REQ_TYPE_LDO, &REQ_TYPE_OPT,
        &REQ_TYPE_LDRO, &REQ_TYPE_RECO, &REQ_TYPE_REC, &REQ_TYPE_LDR};
    int matched = -1;
    /* A type longer than any names none, however it begins ('OPT    X'). */
    for (int i = 0; whole_type && i < REQ_TYPE_COUNT && matched < 0; ++i)
        if (string_equals(type, *type_texts[i])) matched = i;
    if (matched >= 0) {
        r->req_type = matched;
    } else {
        /* An unknown type must not quietly run as a size-set lookup. A
         * type read cut is shown as going on, one that kept nothing as
         * "(empty)..." (blanks before the rest, or a NUL byte). */
        char shown[16];
        xpsstr(shown, sizeof shown, whole_type ? "%s" : "%s...", io_id_shown(type));
        log_message(r->error_handler, 301, MSG_FATAL, {shown, request_id});
    }

    const int *flags = run_flags[r->req_type];
    o->run_pss = flags[0];
    o->run_plk = flags[1];
    o->run_lkd = flags[2];
    o->run_ldo = flags[3];
    o->run_opt = flags[4];
    o->run_rec = flags[5];
    request_set_id(r, request_id);
    /* Every result row and every recommended pack's name carries the id:
     * without one they carry -1, which the planner must hear about, with
     * what the cell held. */
    if (id_kind == IO_CELL_BEYOND_RANGE)
        log_message(r->error_handler, MSG_REQUEST_ID_NOT_GIVEN, MSG_WARNING, {-1, id_beyond});
    else if (id_kind != IO_CELL_NUMBER)
        log_message(r->error_handler, MSG_REQUEST_ID_NOT_GIVEN, MSG_WARNING,
                    {-1, id_kind == IO_CELL_MISSING ? "missing" : "text that is not a number"});

    if (o->run_opt || o->run_rec) {
        take_code(r, &o->opt_algorithm_cd, algorithm, 3, "OPT_ALGORITHM_CD");
        if (o->max_time_optimize == 0.0) o->opt_algorithm_cd = 0;
        take_code(r, &o->opt_geo_result_cd, geo_result, 2, "OPT_GEO_RESULT_CD");
        take_code(r, &o->scenario_cd, scenario, 2, "SCENARIO_CD");
        take_code(r, &o->use_adapter, adapter, 1, "USE_ADAPTER_FLG");
        take_factor(r, &o->mismatch_penalty_factor, mismatch, "MISMATCH_PENALTY_FACTOR");
        take_factor(r, &o->handling_cost_factor, handling, "HANDLING_COST_FACTOR");
        take_factor(r, &o->over_penalty_factor, over, "OVER_PENALTY_FACTOR");
        take_factor(r, &o->under_penalty_factor, under, "UNDER_PENALTY_FACTOR");
        take_flag(r, &o->adjust_order_qty_min, adjust_min, 0, "ADJUST_ORDER_QTY_MIN_FLG");
        take_flag(r, &o->adjust_order_qty_max, adjust_max, 1, "ADJUST_ORDER_QTY_MAX_FLG");
    }
    if (o->run_plk) {
        take_flag(r, &o->allow_near_match, near_match, 0, "ALLOW_NEAR_MATCH_FLG");
        take_flag(r, &o->use_profile_attrs, profile_attr, 0, "USE_PROFILE_ATTR_FLG");
    }
    if (o->run_lkd) {
        if (gross_needs == 0 || gross_needs == 1) {
            o->use_gross_needs = gross_needs;
        } else {
            o->use_gross_needs = 1;
            warn_171(r, "USE_GROSS_NEEDS_FLG", 1);
        }
    }
    take_code(r, &o->use_std_size_cd, std_size, 1, "USE_STD_SIZE_CD_FLG");

    /* One library, one request: a second row that differs overrides the
     * first where it says something, which a planner must hear of. */
    char values[512];
    xpsstr(values, sizeof values, "%d|%s|%d|%d|%.15g|%.15g|%.15g|%.15g|%d|%d|%d|%d|%d|%d|%d|%d", request_id, type,
           scenario, algorithm, mismatch, handling, over, under, geo_result, adapter, profile_attr, near_match,
           gross_needs, std_size, adjust_min, adjust_max);
    io_note_row(info, "the request", values, IO_LAST_ROW_COUNTS);
    BASE_FREE(r->pool, type, 7);
}

void imp_req_output_tables(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    for (int i = 0; i < OUT_SWITCH_COUNT; ++i) {
        /* Only an explicit 0 switches a table off; a missing cell reads -1. */
        if (io_get_whole(handle, info, i) == 0) r->options->output_switches[i] = 0;
    }
}

void imp_suppress_message(void *context, zdl_table *handle, io_table_info *info)
{
    request *r = static_cast<request *>(context);
    /* A number that names no message suppresses none. */
    io_key number = io_get_key(handle, info, 0);
    if (!number.names) return;
    int32_t message = number.sk();
    ADD_ARRAY_LIST(r->error_handler->suppressed_msgs, &message);
}
