/*
 * Which solver works on what, and in which order. The run driver hands
 * every delivery type to run_pack_rec and every optimization unit to
 * run_optimization; the request's algorithm code and scenario code choose
 * between the pack recommendation heuristic, the candidate-pack MILP, the
 * purchase-order heuristic (or its DC split) and the pack-fit MILP.
 *
 * Algorithm codes: 0 heuristic; 1 MILP (with candidate packs when
 * recommending); 2 heuristic then MILP; 3 heuristic, then MILP only where
 * the heuristic's result is infeasible; 4 MILP. Scenario codes: 0 and 1 the
 * purchase-order heuristic, 2 the DC split.
 */
#include <cmath>
#include <cstdint>

#include "base.h"
#include "delivery.h"
#include "delivery_type.h"
#include "error_handler.h"
#include "optimization_dispatch.h"
#include "optimization_unit.h"
#include "options.h"
#include "pack.h"
#include "pack_rec.h"
#include "pack_rec_delivery.h"
#include "pack_sku.h"
#include "request.h"
#include "result_feasibility.h"
#include "sku.h"
#include "store_delivery.h"
#include "store_sku_delivery.h"
#include "style.h"
#include "style_delivery.h"
#include "vendor_order_in.h"
#include "workflow_steps.h"
#include "zandrel_milp_options.h"

/* ---- naming recommended packs ---- */

/* Appends the decimal text of v; the module has no formatting service of
 * its own and the name must stay within the pack's id field. */
static void append_int(char *dest, int64_t max, int v)
{
    char digits[16];
    int n = 0;
    int64_t x = v;
    int negative = x < 0;
    if (negative) x = -x;
    do {
        digits[n++] = (char)('0' + (int)(x % 10));
        x /= 10;
    } while (x > 0 && n < 15);
    char text[18];
    int k = 0;
    if (negative) text[k++] = '-';
    while (n > 0) text[k++] = digits[--n];
    text[k] = 0;
    wzstcat(dest, max, text, -1);
}

/* Every recommended pack of the run gets the next consecutive name, so a
 * later recommendation step renumbers the packs of earlier ones the same
 * way and the names in the result tables never collide. */
void rename_recommended_packs(request *r)
{
    int n = 1;
    for (int32_t i = 0; i < r->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(r->packs, pack *, i);
        if (p->pack_source != PACK_SOURCE_RECOMMENDED) continue;
        char id[PACK_ID_LENGTH + 1] = {0};
        wzstcat(id, PACK_ID_LENGTH + 1, "PR", -1);
        append_int(id, PACK_ID_LENGTH + 1, r->id);
        wzstcat(id, PACK_ID_LENGTH + 1, "_", -1);
        append_int(id, PACK_ID_LENGTH + 1, n);
        request_rename_pack(r, p, id);
        n++;
    }
}

/* ---- the MILP status ---- */

void check_milp_return_code(int status, request *r)
{
    int number = 0, fatal = MSG_WARNING;
    switch (status) {
    case 14: case 16: case 18: number = 481; fatal = MSG_FATAL; break;
    case 22: case 24: case 57: case 62: case 66: number = 478; fatal = MSG_FATAL; break;
    case 54: case 56: case 58: number = 566; break;
    case 59: number = 567; fatal = MSG_FATAL; break;
    case 61: number = 570; break;
    case 65: number = 571; break;
    case 67: number = 568; break;
    case 68: number = 569; fatal = MSG_FATAL; break;
    default: return;
    }
    log_message(r->error_handler, number, fatal);
}

/* ---- reduction of recommended packs ---- */

static int is_recommended(const pack *p) { return p->pack_source == PACK_SOURCE_RECOMMENDED; }

/* The pack recommendation settings of a style in the unit's delivery, when
 * they ask for a minimum order of recommended packs. */
static pack_rec_delivery *order_min_settings(optimization_unit *unit, style *st)
{
    if (!st) return nullptr;
    pack_rec_delivery *prd = style_get_pack_rec_delivery(st, unit->delivery);
    return prd && prd->rec_pack_order_min > 0 ? prd : nullptr;
}

int find_min_sku_count_for_pack(optimization_unit *unit, pack *p)
{
    /* Summed wide and held at the top of the int range: a count beyond it
     * exceeds every order maximum anyway. */
    int64_t sum = 0;
    for (int32_t i = 0; i < p->pack_skus_size; ++i) {
        pack_sku *ps = GET_ARRAY_LIST(p->pack_skus, pack_sku *, i);
        pack_rec_delivery *prd = order_min_settings(unit, sku_get_style(ps->sku));
        if (prd) sum += (int64_t)p->num_inners * ps->count * prd->rec_pack_order_min;
    }
    return sum > INT32_MAX ? INT32_MAX : (int)sum;
}

int find_order_max_for_delivery(optimization_unit *unit)
{
    int64_t sum = 0;
    for (int32_t i = 0; i < unit->style_deliveries_size; ++i)
        sum += GET_ARRAY_LIST(unit->style_deliveries, style_delivery *, i)->order_max;
    if (sum > INT32_MAX) return INT32_MAX;
    return sum < INT32_MIN ? INT32_MIN : (int)sum;
}

int check_delivery_constraints(optimization_unit *unit, delivery *d)
{
    int64_t wide = 0;
    int k = 0;
    for (int32_t i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (!is_recommended(p)) continue;
        wide += find_min_sku_count_for_pack(unit, p);
        k++;
    }
    int sum = wide > INT32_MAX ? INT32_MAX : (int)wide;
    int max = find_order_max_for_delivery(unit);
    if (max >= sum || max <= 0) return 0;
    if (trace)
        xpslog(" Constraint issues.  Minimum of %d SKUs required and delivery %d has a max of %d ", sum, d->id, max);
    if (k == 1) {
        if (trace) xpslog(" Number of Remaining Recommended Packs is 1.  Cannot resolve constraint issues.");
        return 0;
    }
    return 1;
}

int check_rec_against_constraints(optimization_unit *unit)
{
    int over = check_delivery_constraints(unit, unit->delivery);
    if (over == 1 && trace)
        xpslog(" Delivery %d is overcommited. Reducing recommended packs to compensate.", unit->delivery->id);
    return over;
}

/* This unit stops offering the pack; the pack stays in the model and in
 * the delivery for every other unit. */
void drop_pack_from_delivery(optimization_unit *unit, pack *p)
{
    opt_unit_remove_pack(unit, p);
    for (int32_t i = 0; i < unit->vendor_orders_in_size; ++i) {
        vendor_order_in *oi = GET_ARRAY_LIST(unit->vendor_orders_in, vendor_order_in *, i);
        if (oi->pack == p) {
            REMOVE_ARRAY_LIST(unit->vendor_orders_in, oi);
            break;
        }
    }
}

int remove_infeasible_packs(optimization_unit *unit, int order_max)
{
    for (int32_t i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (!is_recommended(p)) continue;
        int count = find_min_sku_count_for_pack(unit, p);
        if (count > order_max) {
            xpslog("Removing Pack %s as infeasible: SKU Count = %d Order Max = %d", pack_get_id(p), count, order_max);
            drop_pack_from_delivery(unit, p);
            return 1;
        }
    }
    return 0;
}

int pack_violates_sku_min(optimization_unit *unit, pack *p)
{
    for (int32_t k = 0; k < unit->skus_size; ++k) {
        sku *s = GET_ARRAY_LIST(unit->skus, sku *, k);
        if (pack_get_sku(p, s)) continue;
        for (int32_t i = 0; i < unit->store_deliveries_size; ++i) {
            store_sku_delivery *x =
                store_deliv_get_sku(GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, i), s);
            if (x && x->order_min > 0) {
                xpslog("Found Pack that violates SKU Min. Pack: %s SKU: %s", pack_get_id(p), sku_get_product_id(s));
                return 1;
            }
        }
    }
    return 0;
}

pack *find_pack_that_violates_sku_min(optimization_unit *unit)
{
    for (int32_t i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (is_recommended(p) && pack_violates_sku_min(unit, p)) return p;
    }
    return nullptr;
}

pack *find_pack_that_covers_sku_min(optimization_unit *unit)
{
    for (int32_t i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        if (is_recommended(p) && !pack_violates_sku_min(unit, p)) {
            xpslog("Found Pack that honors SKU Min. Pack: %s", pack_get_id(p));
            return p;
        }
    }
    return nullptr;
}

double find_pack_need_delta(optimization_unit *unit, pack *p, int order_min)
{
    double delta = 0;
    for (int32_t k = 0; k < unit->skus_size; ++k) {
        sku *s = GET_ARRAY_LIST(unit->skus, sku *, k);
        double need = 0;
        for (int32_t i = 0; i < unit->store_deliveries_size; ++i) {
            store_sku_delivery *x =
                store_deliv_get_sku(GET_ARRAY_LIST(unit->store_deliveries, store_delivery *, i), s);
            if (x) need += x->need;
        }
        pack_sku *ps = pack_get_sku(p, s);
        if (ps) {
            /* Wide, so that large settings cannot overflow the product. */
            int64_t supply = (int64_t)p->num_inners * order_min * ps->count;
            double gap = std::fabs(need - (double)supply);
            delta += gap;
            xpslog("Pack Supply vs. Delivery Need for Pack %s and SKU %s is %f (Need: %f Supply: %f)", pack_get_id(p),
                   sku_get_product_id(s), gap, need, (double)supply);
        } else {
            delta += need;
            xpslog("Pack Supply vs. Delivery Need for Pack %s and SKU %s is %f (Need: %f Supply: None)",
                   pack_get_id(p), sku_get_product_id(s), need, need);
        }
        xpslog("Pack Delta: %f", delta);
    }
    xpslog("Total Pack Supply vs. Delivery Need for Pack %s is %f", pack_get_id(p), delta);
    return delta;
}

int remove_pack_based_on_need(optimization_unit *unit)
{
    double best = 0.0;
    pack *chosen = nullptr;
    for (int32_t i = 0; i < unit->packs_size; ++i) {
        pack *p = GET_ARRAY_LIST(unit->packs, pack *, i);
        pack_rec_delivery *prd = order_min_settings(unit, p->style);
        if (!prd) continue;
        double d = find_pack_need_delta(unit, p, prd->rec_pack_order_min);
        if (is_recommended(p) && (best == 0.0 || d > best)) {
            chosen = p;
            best = d;
        }
    }
    if (!chosen) return 0;
    xpslog("Removing Pack %s to Meet Constraints. (Based on Need) ", pack_get_id(chosen));
    drop_pack_from_delivery(unit, chosen);
    return 1;
}

/* One step; 0 when nothing could be dropped, which ends the caller's loop
 * (otherwise a unit whose packs cannot be reduced further would spin). */
int reduce_rec_packs_for_constraint(optimization_unit *unit)
{
    if (remove_infeasible_packs(unit, find_order_max_for_delivery(unit))) return 1;
    pack *v = find_pack_that_violates_sku_min(unit);
    pack *c = find_pack_that_covers_sku_min(unit);
    if (v && c) {
        xpslog("Dropping Pack %s (SKU Min violation) in favor of Pack %s", pack_get_id(v), pack_get_id(c));
        drop_pack_from_delivery(unit, v);
        return 1;
    }
    return remove_pack_based_on_need(unit);
}

/* ---- the solves ---- */

static void milp_solve(request *r, optimization_unit *unit)
{
    options *o = r->options;
    zandrel_milp_options *m = zandrel_milp_options_new(r);
    zandrel_milp_options_set_maxtime(m, o->max_time_optimize);
    zandrel_milp_options_set_maxnodes(m, o->maxnodes);
    zandrel_milp_options_set_maxsols(m, o->maxsols);
    zandrel_milp_options_set_cutoff(m, o->cutoff);
    zandrel_milp_options_set_target(m, o->target);
    zandrel_milp_options_set_absobjgap(m, o->absobjgap);
    zandrel_milp_options_set_relobjgap(m, o->rel_obj_gap);
    zandrel_milp_options_set_inttol(m, o->inttol);
    zandrel_milp_options_set_printfreq(m, o->printfreq);
    zandrel_milp_options_set_printlevel(m, o->printlevel);
    zandrel_milp_options_set_printlevel2(m, o->printlevel2);
    zandrel_milp_options_set_mipcuts(m, o->mipcuts);
    zandrel_milp_options_set_mipheur(m, o->milp_heuristics);
    opt_unit_set_pfloglevel(unit, o->pfloglevel);
    opt_unit_set_doorderunitcount(unit, o->doorderunitcount);
    opt_unit_set_dobenchone(unit, o->dobenchone);
    opt_unit_set_dobencheachno(unit, o->dobencheachno);
    opt_unit_set_domain(unit, o->domainre);
    opt_unit_set_solver(unit, o->solver);
    opt_unit_set_milp_options(unit, m);

    int code = PFit_Solve_ou(unit);
    if (trace) xpslog("Optimization Solution Status: %d; Error Code: %d", unit->solution_status, code);
    /* A fatal stop raised inside a solver callback could not leave through the
     * solver's frames: it only stopped the search, and the status that left
     * (no solution) would make check_milp_return_code add a solver failure
     * on top of the message that really ends the run. So a run whose
     * terminate flag is already set stops here, after the status line and
     * before the status is judged. */
    check_terminate();
    check_milp_return_code(unit->solution_status, r);
    check_terminate();
    opt_unit_check_milp_feasibility(unit);
    check_terminate();
}

void run_optimization(request *r, optimization_unit *unit, int algo)
{
    if (!unit || unit->packs_size == 0 || unit->dcs_size == 0 || unit->stores_size == 0 || unit->skus_size == 0 ||
        unit->styles_size == 0)
        return;
    options *o = r->options;
    double start = wzdtgmt(0);
    int repair = o->allow_additional_repair_step;

    if (algo == 0 || algo == 2 || algo == 3) {
        int scenario = o->scenario_cd;
        if (scenario == 2) {
            if (trace) xpslog("Solving DC-Split Allocation ...");
            solve_dc_split_opt_unit(unit, repair);
            check_terminate();
        } else if (scenario == 0 || scenario == 1) {
            if (trace) xpslog(unit->has_pack_constraints ? "Solving Allocation ..." : "Solving PO ...");
            if (algo == 0)
                while (check_rec_against_constraints(unit) == 1)
                    if (!reduce_rec_packs_for_constraint(unit)) break;
            solve_po_opt_unit(unit, 1, repair);
            if (algo == 0) check_terminate();
        }
    }

    if (algo == 1 || algo == 4) {
        milp_solve(r, unit);
    } else if (algo == 2 || algo == 3) {
        int f = is_result_feasible(r, unit);
        if (!(algo == 3 && f != 0)) {
            opt_unit_set_heur_feasible_flg(unit, f);
            milp_solve(r, unit);
        }
        check_terminate();
    }
    if (trace) xpslog("TIME: Total time for Optimization = %f", wzdtgmt(0) - start);
}

/* ---- pack recommendation ---- */

static void timed_heuristic(delivery_type *type)
{
    double t = wzdtgmt(0);
    run_pack_rec_heuristic(type);
    if (trace) xpslog("TIME: Total time for Pack Recommendation = %f", wzdtgmt(0) - t);
}

/* Candidate packs for one pack recommendation delivery, after offering the
 * earlier recommended packs of its styles again. */
static void candidate_packs(pack_rec_delivery *prd)
{
    pack_rec_delivery_carryover_prior_packs(prd);
    if (prd->num_total_pack_max > 0 || prd->num_pack_rec_max > 0) PFitCand_Generate_Candidate_Packs(prd);
}

void run_pack_rec(request *r, delivery_type *type, int *flag)
{
    int algo = r->options->opt_algorithm_cd;
    int result = 0;
    pack_rec *root = request_get_pack_rec(r);
    ZDL_ASSERT(root != 0);

    /* With delivery types, code 3 never runs a MILP pass here: the driver
     * solves every delivery afterwards with code 3 itself (heuristic, then
     * MILP where infeasible). A heuristic solve here would only leave a
     * first plan in the model for that solve to be laid on top of, so the
     * recommendation stops at the packs, as it does for codes 0 and 4. */
    if (algo == 0 || algo == 4 || (algo == 3 && r->options->has_packrec_delivery_types != 0)) {
        timed_heuristic(type);
        rename_recommended_packs(r);
    } else if (algo == 1) {
        ZDL_ASSERT(type->deliveries_size == 1);
        delivery *d = GET_ARRAY_LIST(type->deliveries, delivery *, 0);
        for (int32_t i = 0; i < root->pack_rec_deliveries_size; ++i) {
            pack_rec_delivery *prd = GET_ARRAY_LIST(root->pack_rec_deliveries, pack_rec_delivery *, i);
            if (prd->delivery == d) candidate_packs(prd);
        }
        adjust_constraints_prior_to_optimization(r, d, 1);
        calc_request_optimization_units(r, d, 1);
        check_terminate();
        for (int32_t u = 0; u < d->optimization_units_size; ++u)
            run_optimization(r, GET_ARRAY_LIST(d->optimization_units, optimization_unit *, u), 1);
        rename_recommended_packs(r);
        is_delivery_result_feasible(r, d);
        check_terminate();
        result = 1;
    } else if (algo == 2 || algo == 3) {
        timed_heuristic(type);
        int infeasible = 0;
        for (int32_t i = 0; i < type->deliveries_size; ++i) {
            delivery *d = GET_ARRAY_LIST(type->deliveries, delivery *, i);
            calc_request_optimization_units(r, d, 0);
            check_terminate();
            for (int32_t u = 0; u < d->optimization_units_size; ++u) {
                optimization_unit *unit = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, u);
                run_optimization(r, unit, 0);
                if (algo == 3 && is_result_feasible(r, unit) == 0) {
                    infeasible = 1;
                    result = 0;
                }
            }
            d->optimization_units_size = 0;
            if (algo == 2 || (algo == 3 && infeasible == 1 && r->options->has_packrec_delivery_types == 0)) {
                ZDL_ASSERT(type->deliveries_size == 1);
                for (int32_t k = 0; k < type->pack_rec_deliveries_size; ++k) {
                    pack_rec_delivery *prd = GET_ARRAY_LIST(type->pack_rec_deliveries, pack_rec_delivery *, k);
                    ZDL_ASSERT(prd->delivery == d);
                    candidate_packs(prd);
                }
                adjust_constraints_prior_to_optimization(r, d, algo);
                calc_request_optimization_units(r, d, 1);
                check_terminate();
                for (int32_t u = 0; u < d->optimization_units_size; ++u) {
                    optimization_unit *unit = GET_ARRAY_LIST(d->optimization_units, optimization_unit *, u);
                    int f = is_result_feasible(r, unit);
                    opt_unit_set_heur_feasible_flg(unit, f);
                    if (algo == 2 || f == 0) run_optimization(r, unit, 1);
                }
                result = 1;
                is_delivery_result_feasible(r, d);
                check_terminate();
            } else if (algo == 3 && infeasible == 0) {
                /* Every unit's heuristic plan is feasible: code 3 is done with
                 * this delivery. It counts as solved, so that the driver does
                 * not solve it a second time on top of this plan. */
                result = 1;
                is_delivery_result_feasible(r, d);
                check_terminate();
            }
            rename_recommended_packs(r);
        }
    }

    for (int32_t i = 0; i < r->packs_size; ++i) GET_ARRAY_LIST(r->packs, pack *, i)->is_heur_pack = 0;
    *flag = result;
}
