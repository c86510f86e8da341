/*
 * The start point of a whole-unit solve: the heuristic's orders out of the
 * unit as a value for every column.
 */
#include "dc.h"
#include "dc_delivery.h"
#include "dc_order_out.h"
#include "optimization_unit.h"
#include "pack.h"
#include "penalty_range.h"
#include "pfit.h"
#include "sku.h"
#include "store_delivery.h"
#include "store_order_out.h"
#include "store_sku_delivery.h"

static double max_d(double a, double b) { return a > b ? a : b; }
static double min_d(double a, double b) { return a < b ? a : b; }

// Adds into the opened-outer (NOODC), outer (NO) and planned-order (NPO) entries with += and -=
// rather than setting them, so those entries must start at zero for x to hold the heuristic's
// counts; returns 0 on every path.
int PFit_PopulateInitialSolution(pFitInfo *info, PFit_Model *model, double *x)
{
    optimization_unit *unit = info->unit;
    const int nP = info->nPacks, nO = info->nSkus;
    for (int p = 0; p < nP; ++p) {
        pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
        for (int d = 0; d < info->nDCs; ++d) {
            dc_delivery *dcd = dc_get_delivery(GET_ARRAY_LIST(unit->dcs, dc *, d), unit->delivery);
            dc_order_out *o = dcd ? dc_deliv_get_dc_order_out(dcd, pk) : nullptr;
            if (o) {
                int outers = dc_order_out_get_num_outers(o);
                x[PFit_colNODC(info, d, p)] = outers;
                // A DC's opened outers start at its whole order, and the stores' unopened outers
                // are subtracted below; e.g. an order of 10 outers with stores taking 3 and 4
                // whole leaves 3 opened.
                x[PFit_colNOODC(info, d, p)] += outers;
                x[PFit_colNO(info, p)] += outers;
            }
            /* The stores' whole outers leave the DC unopened, whether or not
             * the DC has an order of its own. */
            for (int t = 0; t < info->nStores; ++t) {
                // Only stores served by this DC that have a delivery add their outers and inners.
                if (info->storeDC[t] != d || !info->storeDelivs[t]) continue;
                store_order_out *so = store_deliv_get_store_order_out(info->storeDelivs[t], pk);
                if (!so) continue;
                x[PFit_colNLI(info, t, p)] = so->num_loose_inners;
                x[PFit_colNUO(info, t, p)] = so->num_outers;
                x[PFit_colNOODC(info, d, p)] -= so->num_outers;
            }
        }
        int ju = PFit_colUsePack(info, p);
        // UsePack becomes 1 when any outer ships, with 0.5 absorbing rounding of the integer
        // count, or when the model's lower bound already forces the pack in.
        if (x[PFit_colNO(info, p)] > 0.5 || model->colLower[ju] > 0.5) x[ju] = 1.0;
    }
    for (int k = 0; k < nO; ++k) {
        sku *kk = GET_ARRAY_LIST(unit->skus, sku *, k);
        for (int t = 0; t < info->nStores; ++t) {
            double planned = 0.0;
            for (int p = 0; p < nP; ++p) {
                pack *pk = GET_ARRAY_LIST(unit->packs, pack *, p);
                int n = pack_get_qty_by_sku(pk, kk);
                if (n <= 0) continue;
                // Units of SKU k that the store gets from pack p: n per inner times (inners per
                // outer × unopened outers + loose inners); e.g. n=2, 6 inners, 3 outers, 4 loose
                // gives 2×(18+4)=44.
                planned += n * (static_cast<double>(pk->num_inners) * x[PFit_colNUO(info, t, p)] +
                                x[PFit_colNLI(info, t, p)]);
            }
            int jp = PFit_colNPO(info, t, k);
            x[jp] += planned;
            store_sku_delivery *sk = PFit_StoreSkuDeliv(info, t, k);
            if (!sk) continue;
            // P is read after this pass's units are added in, so the ranges below see the full
            // planned quantity.
            const double need = sk->need, P = x[jp];
            for (int r = 0; r < sk->over_penalties_size; ++r) {
                const penalty_range *pr = &sk->over_penalties[r];
                // Over range r takes the excess P−need beyond from_qty, capped at the range width
                // unless to_qty is -1; e.g. need 10, P 25, range 5 to 12 gives min(15−5, 7)=7.
                double v = max_d(0.0, P - need - pr->from_qty);
                if (pr->to_qty != -1.0) v = min_d(v, pr->to_qty - pr->from_qty);
                x[PFit_colOver(info, t, k, r)] = v;
            }
            for (int r = 0; r < sk->under_penalties_size; ++r) {
                const penalty_range *pr = &sk->under_penalties[r];
                // Under ranges mirror the over ranges with the shortfall need−P in place of the
                // excess.
                double v = max_d(0.0, need - P - pr->from_qty);
                if (pr->to_qty != -1.0) v = min_d(v, pr->to_qty - pr->from_qty);
                x[PFit_colUnder(info, t, k, r)] = v;
            }
        }
    }
    return 0;
}
