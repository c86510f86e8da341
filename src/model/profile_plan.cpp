/* The cluster chosen for a store's style in one delivery. */
#include "profile_plan.h"

#include <cmath>

#include "base.h"
#include "error_handler.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_cluster_size.h"
#include "request.h"
#include "sku.h"
#include "store.h"
#include "store_sku_delivery.h"
#include "store_style_delivery.h"

profile_plan *profile_plan_new(store_style_delivery *ssd)
{
    request *r = (ssd && ssd->store) ? ssd->store->request : global_request;
    profile_plan *plan = BASE_NEW(r->pool, profile_plan);
    plan->store_style_delivery = ssd;
    return plan;
}

void profile_plan_set_cluster(profile_plan *plan, profile_cluster *pc) { plan->profile_cluster = pc; }
profile_cluster *profile_plan_get_cluster(profile_plan *plan) { return plan ? plan->profile_cluster : nullptr; }

profile *profile_plan_get_profile(profile_plan *plan)
{
    profile_cluster *pc = profile_plan_get_cluster(plan);
    return pc ? pc->profile : nullptr;
}

void profile_plan_set_near_match(profile_plan *plan, int near_match) { plan->is_near_match = near_match; }
int profile_plan_get_near_match_flg(profile_plan *plan) { return plan->is_near_match; }
void profile_plan_set_score(profile_plan *plan, double score) { plan->total_score = score; }
double profile_plan_get_score(profile_plan *plan) { return plan->total_score; }

double get_profile_percent_adjustment(store_style_delivery *ssd, profile_plan *, profile_cluster *pc)
{
    double sum = 0.0;
    for (int32_t i = 0; i < ssd->store_sku_delivs_size; ++i) {
        store_sku_delivery *sskud = GET_ARRAY_LIST(ssd->store_sku_delivs, store_sku_delivery *, i);
        if (!sskud->requested) continue;
        profile_cluster_size *pcs = profile_cluster_get_size(pc, sskud->sku->std_size_cd);
        if (!pcs) {
            /* Without a share for a requested size the need of that size
             * cannot be split off; scaling by 0 plans none of it. */
            log_message(pc->profile->request->error_handler, 643, MSG_FATAL, {pc->profile->id, pc->id});
            return 0.0;
        }
        sum += profile_cluster_size_get_share(pcs);
    }
    /* The import keeps each cluster's shares to a sum that is a number;
     * scaled by 1 / endless, every size would get no need and nothing would
     * say why. */
    ZDL_ASSERT(std::isfinite(sum));
    /* Shares that sum to nothing cannot be scaled up; they stay as they are. */
    if (sum > -1e-7 && sum < 1e-7) return 1.0;
    return 1.0 / sum;
}

double profile_percent_covered(double adjustment)
{
    if (adjustment == 0.0) return 0.0;
    return std::round(100.0 / adjustment * 100.0) / 100.0;
}

void profile_plan_dump(profile_plan *plan)
{
    if (!dump || !plan || !plan->profile_cluster || !plan->profile_cluster->profile) return;
    xpslog("            PROFILE_PLAN: ");
    xpslog("                PROFILE_PLAN: profile_cluster: profile: %d", plan->profile_cluster->profile->id);
    xpslog("                PROFILE_PLAN: profile_cluster: cluster: %d", plan->profile_cluster->id);
    xpslog("                PROFILE_PLAN: is_near_match: %d", plan->is_near_match);
    xpslog("                PROFILE_PLAN: total_score: %.3f", plan->total_score);
}
