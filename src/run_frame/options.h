/*
 * The run options: the statement's options, the global settings, the
 * per-request codes of REQUEST, the request type's run flags, the result
 * table switches and the marks that readers leave for later steps.
 */
#ifndef ZDL_OPTIONS_H
#define ZDL_OPTIONS_H

#include <cstdint>

#include "hash_map.h"
#include "host/host.h"

struct request;

/* Result tables that REQ_OUTPUT_TABLES can switch off, in its column order. */
enum {
    OUT_RES_PROD_GEO_PROFILE = 0,
    OUT_RES_PROFILE_CLUSTER_CONTRIB,
    OUT_RES_STORE_SIZE_NEED,
    OUT_RES_PACK_TOTAL,
    OUT_RES_PACK_GEO_QTY,
    OUT_RES_PROD_GEO_SIZE_QTY,
    OUT_RES_OPT_OBJECTIVE_VALUE,
    OUT_RES_PACK,
    OUT_RES_PACK_HIER,
    OUT_RES_PACK_GEO_CONSTR,
    OUT_SWITCH_COUNT
};

/* The messages of one number a run keeps when no setting says otherwise,
 * and when the setting is below 0. */
#define MAX_MSGS_DEFAULT 20

struct options {
    pool_handle pool;
    struct request *request;
    int32_t allow_store_cat;
    int32_t default_store_cat;
    int32_t enforce_total_qty_method;
    int32_t low_data_lvl_id;
    int32_t mismatch_rate_default;
    int32_t max_msgs;
    int32_t average_cluster_id;
    int32_t size_trans_prod_lvl;
    int32_t style_level;
    int32_t enforce_fair_sharing;
    int32_t force_allocation_qty;
    int32_t allow_unrequested_skus;
    int32_t enforce_order_constr_by_cost;
    int32_t allow_additional_repair_step;
    int32_t enforce_constraints_in_pack_rec;
    int32_t allow_units_for_zero_need;
    int32_t must_meet_sku_min;
    int32_t dedupe_multiple_bulk_packs;
    int32_t display_all_warning_msgs;
    int32_t ignore_dc_in_repair;
    int32_t prefer_bulk_packs;
    int32_t force_min_sku_store_packs;
    int32_t opt_algorithm_cd;
    int32_t opt_geo_result_cd;
    int32_t scenario_cd;
    int32_t use_adapter;
    int32_t use_gross_needs;
    int32_t use_std_size_cd;
    int32_t adjust_order_qty_min;
    int32_t adjust_order_qty_max;
    int32_t allow_near_match;
    double include_sku_threshold;
    double handling_cost_factor;
    double mismatch_penalty_factor;
    double over_penalty_factor;
    double under_penalty_factor;
    int32_t use_profile_attrs;
    int32_t allow_multi_style_pack_rec;
    int32_t allow_additional_configs;
    int32_t correct_opt_mismatch;
    int32_t sku_level;
    int32_t store_level;
    int32_t has_packrec_delivery_types;
    int32_t max_delivery_type_id;
    int32_t rec_packs_contain_all_skus;
    int32_t exact_pack_constr_flg;
    double max_time_optimize;
    /* 1 once a GLOBAL_SETTING row gave MAX_TIME_OPTIMIZE: its later rows come
     * too late to count, and one among them that is no number is named. */
    int32_t max_time_from_setting;
    double rel_obj_gap;
    int32_t milp_heuristics;
    int32_t printfreq;
    int32_t printlevel;
    int32_t printlevel2;
    int32_t mipcuts;
    int32_t maxnodes;
    int32_t maxsols;
    double cutoff;
    double target;
    double absobjgap;
    double inttol;
    int32_t pfloglevel;
    int32_t doorderunitcount;
    int32_t dobenchone;
    int32_t dobencheachno;
    int32_t domainre;
    int32_t solver;
    int32_t run_pss, run_plk, run_lkd, run_ldo, run_opt, run_rec;
    int32_t output_switches[OUT_SWITCH_COUNT];
    int32_t top_geo_sk;
    char *src_size_attr;
    char *vendor_attr;
    HASH_MAP_FIELDS(attr_sk_by_nm);
    HASH_MAP_FIELDS(store_cat_nm_by_id);
};

options *options_new(struct request *r, pool_handle pool);

/* What a statement option is when the statement does not give it: the one
 * place each default is set (the parse, the MILP options record and the
 * option tables all take them from here). */
#define OPTION_DEFAULT_VERBOSITY 0
#define OPTION_DEFAULT_MEMTRACE 0
#define OPTION_DEFAULT_PRINTFREQ 100
#define OPTION_DEFAULT_PRINTLEVEL 0
#define OPTION_DEFAULT_PRINTLEVEL2 3
#define OPTION_DEFAULT_MIPCUTS -1 /* automatic */
#define OPTION_DEFAULT_MIPHEUR -1 /* automatic */
#define OPTION_DEFAULT_MAXTIME 30.0
#define OPTION_MAXTIME_NOT_GIVEN -1.0 /* GLOBAL_SETTING may still set it */
#define OPTION_DEFAULT_TARGET -1.7976931348623157e308
#define OPTION_DEFAULT_CUTOFF 1.7976931348623157e308
#define OPTION_DEFAULT_ABSOBJGAP 0.0001
#define OPTION_DEFAULT_RELOBJGAP 0.05
#define OPTION_DEFAULT_INTTOL 0.00001
#define OPTION_DEFAULT_PFLOGLEVEL 0
#define OPTION_DEFAULT_DOORDERUNITCOUNT 1
#define OPTION_DEFAULT_DOBENCHONE 1
#define OPTION_DEFAULT_DOBENCHEACHNO 1
#define OPTION_DEFAULT_DOMAIN 1
#define OPTION_DEFAULT_SOLVER 2 /* dual simplex */

void options_set_trace(options *o, int v);
void options_set_dump(options *o, int v);
void options_set_memtrace(options *o, int v);
void options_set_milp_heuristics(options *o, int v);
void options_set_max_time_optimize(options *o, double v);
void options_set_rel_obj_gap(options *o, double v);
void options_set_printfreq(options *o, int v);
void options_set_printlevel(options *o, int v);
void options_set_printlevel2(options *o, int v);
void options_set_mipcuts(options *o, int v);
void options_set_maxnodes(options *o, int v);
void options_set_maxsols(options *o, int v);
void options_set_cutoff(options *o, double v);
void options_set_target(options *o, double v);
void options_set_absobjgap(options *o, double v);
void options_set_inttol(options *o, double v);
void options_set_pfloglevel(options *o, int v);
void options_set_doorderunitcount(options *o, int v);
void options_set_dobenchone(options *o, int v);
void options_set_dobencheachno(options *o, int v);
void options_set_domainre(options *o, int v);
void options_set_solver(options *o, int v);

int options_get_milp_heuristics(const options *o);
double options_get_max_time_optimize(const options *o);
double options_get_rel_obj_gap(const options *o);
int options_get_printfreq(const options *o);
int options_get_printlevel(const options *o);
int options_get_printlevel2(const options *o);
int options_get_mipcuts(const options *o);
int options_get_maxnodes(const options *o);
int options_get_maxsols(const options *o);
double options_get_cutoff(const options *o);
double options_get_target(const options *o);
double options_get_absobjgap(const options *o);
double options_get_inttol(const options *o);
int options_get_pfloglevel(const options *o);
int options_get_doorderunitcount(const options *o);
int options_get_dobenchone(const options *o);
int options_get_dobencheachno(const options *o);
int options_get_domainre(const options *o);
int options_get_solver(const options *o);

/* The name stored for a store category id, or null. */
const char *options_get_store_cat_by_id(options *o, int id);
/* The id of the first category (in map order) named `name`, else default_store_cat. */
int options_get_store_cat_by_name(options *o, const char *name);
/* A delivery-type id no table used: one above the largest so far. */
int options_get_unique_delivery_type_id(options *o);
void parse_proc_options();
void options_dump(options *o);

#endif
