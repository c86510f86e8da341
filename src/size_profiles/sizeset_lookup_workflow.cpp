/* Size-set lookup for one style delivery and store category. */
#include "sizeset_lookup_workflow.h"

#include "base.h"
#include "delivery.h"
#include "error_handler.h"
#include "hash_map.h"
#include "product.h"
#include "profile.h"
#include "profile_cluster.h"
#include "profile_plan.h"
#include "request.h"
#include "style.h"
#include "style_delivery.h"

// Walks each parent product of the style's product and, for every eligible profile of the given
// store category, attaches to the style delivery an unscored plan on that profile's average
// cluster; a profile without an average cluster is reported as a warning and skipped.
void perform_sizeset_lookup(request *r, style_delivery *sd, int store_cat)
{
    style *st = sd->style;
    product *sp = style_get_product(st);
    if (trace) xpslog("*** CALLING PSS for style %d, delivery %d, store category %d", sp->sk, sd->delivery->id, store_cat);
    // The average cluster id is used only in the warning below.
    int avg_id = request_get_average_cluster(r);
    for (int32_t i = 0; i < sp->parents_size; ++i) {
        product *prod = GET_ARRAY_LIST(sp->parents, product *, i);
        if (trace) xpslog("Examining %d profiles at parent %s", prod->profiles_size, prod->id);
        hash_map_iterator it;
        INIT_HASH_MAP_ITERATOR(it, prod->profiles);
        while (it.has_next) {
            profile *p = static_cast<profile *>(it.next(&it)->value);
            // Only a result of exactly 1 counts as eligible.
            if (profile_is_eligible(p) != 1 || profile_get_store_cat_id(p) != store_cat) continue;
            profile_cluster *avg = p->average_cluster;
            if (!avg) {
                log_message(r->error_handler, 484, MSG_WARNING, {p->id, avg_id});
                continue;
            }
            /* Only fillers: the profile splits no requested size. */
            if (avg->num_requested_sizes == 0) continue;
            // Plans start with near match 0 and score 0.0, since this lookup does no scoring; they
            // are added per parent in the map's iteration order.
            profile_plan *plan = profile_plan_new(nullptr);
            profile_plan_set_cluster(plan, avg);
            profile_plan_set_near_match(plan, 0);
            profile_plan_set_score(plan, 0.0);
            style_delivery_add_profile_plan(sd, store_cat, plan);
        }
    }
}
