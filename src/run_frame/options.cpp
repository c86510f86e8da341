/*
 * Builds the request's options record, sets and reads the MILP solver settings, looks up store
 * categories and hands out new delivery-type ids. options_new puts a starting value in most fields
 * and creates the two lookup maps; readers then fill or change them. Each setter writes one field
 * and, when the global trace is on, logs the new value with a "GRAMMAR:" prefix. options_dump
 * writes the record to the host log only when the global dump flag is set.
 */
#include "options.h"

#include "base.h"
#include "string_equals.h"

options *options_new(struct request *r, pool_handle pool)
{
    // Only the fields assigned below get a starting value here; run_pss through run_rec,
    // max_time_from_setting, src_size_attr and vendor_attr are not assigned in this function.
    options *o = BASE_NEW(pool, options);
    o->pool = pool;
    o->request = r;
    o->allow_store_cat = -1;
    o->default_store_cat = -1;
    o->enforce_total_qty_method = -1;
    o->low_data_lvl_id = -1;
    o->mismatch_rate_default = -1;
    o->max_msgs = MAX_MSGS_DEFAULT;
    o->average_cluster_id = 0;
    o->size_trans_prod_lvl = -1;
    o->style_level = -1;
    o->enforce_fair_sharing = 1;
    o->force_allocation_qty = 0;
    o->allow_unrequested_skus = 1;
    o->enforce_order_constr_by_cost = 0;
    o->allow_additional_repair_step = 0;
    o->enforce_constraints_in_pack_rec = 0;
    o->allow_units_for_zero_need = 1;
    o->must_meet_sku_min = 0;
    o->dedupe_multiple_bulk_packs = 0;
    o->display_all_warning_msgs = 1;
    o->ignore_dc_in_repair = 0;
    o->prefer_bulk_packs = 0;
    o->force_min_sku_store_packs = 1;
    o->opt_algorithm_cd = -1;
    o->opt_geo_result_cd = -1;
    o->scenario_cd = -1;
    o->use_adapter = -1;
    o->use_gross_needs = -1;
    o->use_std_size_cd = -1;
    o->adjust_order_qty_min = -1;
    o->adjust_order_qty_max = -1;
    o->allow_near_match = -1;
    o->include_sku_threshold = -1.0;
    o->handling_cost_factor = -1.0;
    o->mismatch_penalty_factor = -1.0;
    o->over_penalty_factor = -1.0;
    o->under_penalty_factor = -1.0;
    o->use_profile_attrs = -1;
    o->allow_multi_style_pack_rec = -1;
    o->allow_additional_configs = -1;
    o->correct_opt_mismatch = -1;
    o->sku_level = -1;
    o->store_level = -1;
    o->has_packrec_delivery_types = 0;
    o->max_delivery_type_id = 0;
    o->rec_packs_contain_all_skus = 0;
    o->exact_pack_constr_flg = -1;
    // -1.0 is the value options.h names OPTION_MAXTIME_NOT_GIVEN, so a later GLOBAL_SETTING row
    // can still supply the time limit.
    o->max_time_optimize = -1.0;
    o->rel_obj_gap = 0.05;
    o->milp_heuristics = -1;
    o->printfreq = 100;
    o->printlevel = 0;
    o->printlevel2 = 3;
    o->mipcuts = -1;
    o->maxnodes = -1;
    o->maxsols = -1;
    o->cutoff = -1.0;
    o->target = -1.0;
    o->absobjgap = 0.0001;
    o->inttol = 0.00001;
    o->pfloglevel = 0;
    o->doorderunitcount = 1;
    o->dobenchone = 1;
    o->dobencheachno = 1;
    o->domainre = 1;
    o->solver = 2;
    // Every result table starts switched on; REQ_OUTPUT_TABLES can only turn them off.
    for (int i = 0; i < OUT_SWITCH_COUNT; ++i) o->output_switches[i] = 1;
    o->top_geo_sk = 1;
    // Text keys compared by content; a request of 10 buckets becomes 16, the next power of two.
    NEW_HASH_MAP(o->attr_sk_by_nm, 10, hash_map_string_hash, hash_map_string_eq, o->pool);
    // Integer ids stored as the key word and hashed by their low 32 bits; a request of 5 buckets
    // becomes 8.
    NEW_HASH_MAP(o->store_cat_nm_by_id, 5, hash_map_ptr_hash, hash_map_ptr_eq, o->pool);
    return o;
}

// Sets the process-wide trace flag rather than a field of o, and logs only when tracing is
// switched on (v nonzero).
void options_set_trace(options *o, int v)
{
    (void)o;
    trace = v;
    if (v) xpslog("GRAMMAR: set trace to %d", v);
}

// Logs only if trace is already on, so setting dump before trace leaves no log line.
void options_set_dump(options *o, int v)
{
    (void)o;
    dump = v;
    if (trace) xpslog("GRAMMAR: set dump to %d", v);
}

void options_set_memtrace(options *o, int v)
{
    // Passes the whole record and the value on; the log line follows only when trace is on.
    set_base_malloc_trace(o, v);
    if (trace) xpslog("GRAMMAR: set memtrace to %d", v);
}

// Expands to options_set_<field>; the label is pasted into the format text at compile time, so it
// must be a string literal.
#define INT_SETTER(field, label)                                         \
    void options_set_##field(options *o, int v)                          \
    {                                                                    \
        o->field = v;                                                    \
        if (trace) xpslog("GRAMMAR: set " label " to %d", v);            \
    }
// The function name and the field are separate, and fmt picks the printed precision: rel_obj_gap's
// "%.5f" logs 0.05 as 0.05000.
#define REAL_SETTER(name, field, label, fmt)                             \
    void options_set_##name(options *o, double v)                        \
    {                                                                    \
        o->field = v;                                                    \
        if (trace) xpslog("GRAMMAR: set " label " to " fmt, v);          \
    }

INT_SETTER(milp_heuristics, "milp_heuristics")
REAL_SETTER(max_time_optimize, max_time_optimize, "max_time", "%f")
REAL_SETTER(rel_obj_gap, rel_obj_gap, "relobjgap", "%.5f")
INT_SETTER(printfreq, "printfreq")
INT_SETTER(printlevel, "printlevel")
INT_SETTER(printlevel2, "printlevel2")
INT_SETTER(mipcuts, "mipcuts")
INT_SETTER(maxnodes, "maxnodes")
INT_SETTER(maxsols, "maxsols")
REAL_SETTER(cutoff, cutoff, "cutoff", "%f")
REAL_SETTER(target, target, "target", "%f")
REAL_SETTER(absobjgap, absobjgap, "absobjgap", "%.5f")
REAL_SETTER(inttol, inttol, "inttol", "%f")
INT_SETTER(pfloglevel, "pfloglevel")
INT_SETTER(doorderunitcount, "doorderunitcount")
INT_SETTER(dobenchone, "dobenchone")
INT_SETTER(dobencheachno, "dobencheachno")
INT_SETTER(domainre, "domainre")
INT_SETTER(solver, "solver")

int options_get_milp_heuristics(const options *o) { return o->milp_heuristics; }
double options_get_max_time_optimize(const options *o) { return o->max_time_optimize; }
double options_get_rel_obj_gap(const options *o) { return o->rel_obj_gap; }
int options_get_printfreq(const options *o) { return o->printfreq; }
int options_get_printlevel(const options *o) { return o->printlevel; }
int options_get_printlevel2(const options *o) { return o->printlevel2; }
int options_get_mipcuts(const options *o) { return o->mipcuts; }
int options_get_maxnodes(const options *o) { return o->maxnodes; }
int options_get_maxsols(const options *o) { return o->maxsols; }
double options_get_cutoff(const options *o) { return o->cutoff; }
double options_get_target(const options *o) { return o->target; }
double options_get_absobjgap(const options *o) { return o->absobjgap; }
double options_get_inttol(const options *o) { return o->inttol; }
int options_get_pfloglevel(const options *o) { return o->pfloglevel; }
int options_get_doorderunitcount(const options *o) { return o->doorderunitcount; }
int options_get_dobenchone(const options *o) { return o->dobenchone; }
int options_get_dobencheachno(const options *o) { return o->dobencheachno; }
int options_get_domainre(const options *o) { return o->domainre; }
int options_get_solver(const options *o) { return o->solver; }

const char *options_get_store_cat_by_id(options *o, int id)
{
    // The id is widened to a pointer-sized key; a missing id gives null, since get_hash_map
    // returns 0 when no entry matches.
    return reinterpret_cast<const char *>(GET_HASH_MAP(o->store_cat_nm_by_id, static_cast<intptr_t>(id)));
}

// A linear walk over every entry, so each call costs the size of the map.
int options_get_store_cat_by_name(options *o, const char *name)
{
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, o->store_cat_nm_by_id);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        // The first match in bucket order wins: if two ids share a name, the iteration order, not
        // the insertion order, decides which id is returned.
        if (string_equals(reinterpret_cast<const char *>(e->value), name))
            return static_cast<int>(static_cast<intptr_t>(e->key));
    }
    // No name matched: falls back to default_store_cat, which options_new sets to -1.
    return o->default_store_cat;
}

int options_get_unique_delivery_type_id(options *o)
{
    // Increments before returning: with max_delivery_type_id at 4, this returns 5 and the next
    // call 6, so each call yields a new id, provided readers have raised the field to the largest
    // id they read.
    o->max_delivery_type_id = o->max_delivery_type_id + 1;
    return o->max_delivery_type_id;
}

void parse_proc_options() {}

// Keeps a null text out of a %s argument, printing "(none)" instead.
static const char *text_or_none(const char *t) { return t ? t : "(none)"; }

void options_dump(options *o)
{
    // Nothing is written unless the global dump flag is set.
    if (!dump) return;
    xpslog("    OPTIONS: ");
    xpslog("        OPTIONS: size_trans_prod_lvl: %d", o->size_trans_prod_lvl);
    xpslog("        OPTIONS: allow_store_cat: %d", o->allow_store_cat);
    xpslog("        OPTIONS: allow_multi_style_pack_rec: %d", o->allow_multi_style_pack_rec);
    xpslog("        OPTIONS: low_data_lvl_id: %d", o->low_data_lvl_id);
    xpslog("        OPTIONS: store_level: %d", o->store_level);
    xpslog("        OPTIONS: sku_level: %d", o->sku_level);
    xpslog("        OPTIONS: style_level: %d", o->style_level);
    xpslog("        OPTIONS: opt_algorithm_cd: %d", o->opt_algorithm_cd);
    xpslog("        OPTIONS: scenario_cd: %d", o->scenario_cd);
    xpslog("        OPTIONS: mismatch_penalty_factor: %.3f", o->mismatch_penalty_factor);
    xpslog("        OPTIONS: handling_cost_factor: %.3f", o->handling_cost_factor);
    xpslog("        OPTIONS: over_penalty_factor:  %.3f", o->over_penalty_factor);
    xpslog("        OPTIONS: under_penalty_factor: %.3f", o->under_penalty_factor);
    xpslog("        OPTIONS: include_sku_threshold: %.3f", o->include_sku_threshold);
    xpslog("        OPTIONS: opt_geo_result_cd: %d", o->opt_geo_result_cd);
    xpslog("        OPTIONS: use_adapter: %d", o->use_adapter);
    xpslog("        OPTIONS: use_profile_attrs: %d", o->use_profile_attrs);
    xpslog("        OPTIONS: allow_near_match: %d", o->allow_near_match);
    xpslog("        OPTIONS: enforce_total_qty_method: %d", o->enforce_total_qty_method);
    xpslog("        OPTIONS: use_gross_needs: %d", o->use_gross_needs);
    xpslog("        OPTIONS: use_std_size_cd: %d", o->use_std_size_cd);
    xpslog("        OPTIONS: adjust_order_qty_min: %d", o->adjust_order_qty_min);
    xpslog("        OPTIONS: adjust_order_qty_max: %d", o->adjust_order_qty_max);
    xpslog("        OPTIONS: prefer_bulk_packs: %d", o->prefer_bulk_packs);
    xpslog("        OPTIONS: force_min_sku_store_packs: %d", o->force_min_sku_store_packs);
    xpslog("        OPTIONS: run_pss: %d", o->run_pss);
    xpslog("        OPTIONS: run_plk: %d", o->run_plk);
    xpslog("        OPTIONS: run_lkd: %d", o->run_lkd);
    xpslog("        OPTIONS: run_ldo: %d", o->run_ldo);
    xpslog("        OPTIONS: run_opt: %d", o->run_opt);
    xpslog("        OPTIONS: run_rec: %d", o->run_rec);
    xpslog("        OPTIONS: default_store_cat: %d", o->default_store_cat);
    xpslog("        OPTIONS: src_size_attr: %s", text_or_none(o->src_size_attr));
    xpslog("        OPTIONS: vendor_attr: %s", text_or_none(o->vendor_attr));
    xpslog("        OPTIONS: max_time_optimize: %.3f", o->max_time_optimize);
    xpslog("        OPTIONS: rel_obj_gap: %.3f", o->rel_obj_gap);
    xpslog("        OPTIONS: milp_heuristics: %d", o->milp_heuristics);
    xpslog("        OPTIONS: correct_opt_mismatch: %d", o->correct_opt_mismatch);
    xpslog("        OPTIONS: max_msgs: %d", o->max_msgs);
    // Only the entry count here; the name and key pairs follow after the scalar fields.
    xpslog("        OPTIONS: attr_sk_by_nm: (%d)", o->attr_sk_by_nm_size);
    xpslog("        OPTIONS: rec_packs_contain_all_skus: %d", o->rec_packs_contain_all_skus);
    xpslog("        OPTIONS: enforce_constraints_in_pack_rec: %d", o->enforce_constraints_in_pack_rec);
    xpslog("        OPTIONS: display_all_warning_msgs: %d", o->display_all_warning_msgs);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, o->attr_sk_by_nm);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        // The map's value word holds the attribute key as an integer, so it is narrowed back to
        // int; the map's key is the text of the name.
        xpslog("            OPTIONS: attr_sk: %d", static_cast<int>(reinterpret_cast<intptr_t>(e->value)));
        xpslog("            OPTIONS: attr_nm: %s", reinterpret_cast<const char *>(e->key));
    }
}
