/*
 * Builds and holds a style's record at one store: the list of its store style deliveries, an index
 * of them by delivery position, and six profile-scoring weights. Deliveries enter through
 * store_style_add_delivery or its unrequested variant, which create the record and pass it to
 * store_style_add_st_sty_deliv. That call both lists the record and fills the position index, so
 * store_style_get_delivery finds only records that went through it. The weights start at -1, and
 * min_score at STORE_STYLE_NO_MIN_SCORE, until store_style_set_scores or the single setters
 * replace them.
 */
#include "store_style.h"

#include "base.h"
#include "delivery.h"
#include "request.h"
#include "store.h"
#include "store_style_delivery.h"
#include "style.h"

store_style *store_style_new(struct store *s, struct style *st)
{
    pool_handle pool = s->request->pool;
    store_style *ss = BASE_NEW(pool, store_style);
    ss->store = s;
    ss->style = st;
    NEW_ARRAY_LIST(ss->store_style_delivs, 6, store_style_delivery *, 0, pool);
    // -1 marks each weight as not yet given; min_score instead starts at the value that accepts
    // any profile.
    ss->sizeset_score = -1;
    ss->date_score = -1;
    ss->attr_score = -1;
    ss->hier_mismatch_penalty = -1;
    ss->classified_store_penalty = -1;
    ss->min_score = STORE_STYLE_NO_MIN_SCORE;
    return ss;
}

store_style_delivery *store_style_add_delivery(store_style *ss, struct delivery *d)
{
    // store_style_delivery_new only builds the record; listing it here is what lets
    // store_style_get_delivery find it.
    store_style_delivery *ssd = store_style_delivery_new(ss, d);
    store_style_add_st_sty_deliv(ss, ssd);
    return ssd;
}

store_style_delivery *store_style_add_unrequested_delivery(store_style *ss, struct delivery *d)
{
    store_style_delivery *ssd = store_style_add_delivery(ss, d);
    // Overwrites the defaults that store_style_delivery_new gives (gross need -1, minimum -1,
    // requested 1); net_need keeps its -1.
    store_style_delivery_set_need(ssd, 0.0);
    store_style_delivery_set_gross_need(ssd, 0.0);
    store_style_delivery_set_minmax(ssd, 0, -1);
    store_style_delivery_set_requested(ssd, 0);
    return ssd;
}

static void make_slot(store_style *ss, const struct delivery *d)
{
    // Must leave a slot at d's position, because store_style_add_st_sty_deliv indexes
    // delivs_by_position with that position right after this call.
    delivery_make_slot(ss->store->request, &ss->delivs_by_position, &ss->delivs_by_position_slots, d);
}

void store_style_add_st_sty_deliv(store_style *ss, store_style_delivery *ssd)
{
    // Duplicates are found by pointer with a linear scan, so adding the same record twice does
    // nothing; a different record for the same delivery is still listed.
    if (INDEX_ARRAY_LIST(ss->store_style_delivs, ssd) >= 0) return;
    ADD_ARRAY_LIST(ss->store_style_delivs, ssd);
    make_slot(ss, ssd->delivery);
    // Only the first record of a delivery takes the slot; a later one for the same position stays
    // in the list but is not what store_style_get_delivery returns.
    if (!ss->delivs_by_position[ssd->delivery->position]) ss->delivs_by_position[ssd->delivery->position] = ssd;
}

store_style_delivery *store_style_get_delivery(store_style *ss, struct delivery *d)
{
    // A position past the slots means no record of this delivery was ever added; a slot inside the
    // range may still be null.
    if (d->position >= ss->delivs_by_position_slots) return nullptr;
    return static_cast<store_style_delivery *>(ss->delivs_by_position[d->position]);
}

void store_style_set_scores(store_style *ss, int sizeset, int date, int attr, int hier_mismatch, int classified,
                            int min)
{
    ss->sizeset_score = sizeset;
    ss->date_score = date;
    ss->attr_score = attr;
    ss->hier_mismatch_penalty = hier_mismatch;
    ss->classified_store_penalty = classified;
    ss->min_score = min;
}

int store_style_get_sizeset_score(const store_style *ss) { return ss->sizeset_score; }
int store_style_get_date_score(const store_style *ss) { return ss->date_score; }
int store_style_get_attr_score(const store_style *ss) { return ss->attr_score; }
int store_style_get_hier_penalty(const store_style *ss) { return ss->hier_mismatch_penalty; }
int store_style_get_classified_penalty(const store_style *ss) { return ss->classified_store_penalty; }
int store_style_get_min_score(const store_style *ss) { return ss->min_score; }
void store_style_set_sizeset_score(store_style *ss, int v) { ss->sizeset_score = v; }
void store_style_set_date_score(store_style *ss, int v) { ss->date_score = v; }
void store_style_set_attr_score(store_style *ss, int v) { ss->attr_score = v; }
void store_style_set_hier_penalty(store_style *ss, int v) { ss->hier_mismatch_penalty = v; }
void store_style_set_classified_penalty(store_style *ss, int v) { ss->classified_store_penalty = v; }
void store_style_set_min_score(store_style *ss, int v) { ss->min_score = v; }

void store_style_dump(store_style *ss)
{
    // Prints nothing unless the global dump flag is on; each delivery record is then dumped in
    // list order under the style's own lines.
    if (!dump) return;
    xpslog("    STORE_STYLE: ");
    xpslog("        STORE_STYLE: store: %s", store_get_geo_id(ss->store));
    xpslog("        STORE_STYLE: style: %s", ss->style ? style_get_prod_id(ss->style) : "");
    xpslog("        STORE_STYLE: sizeset_score: %d", ss->sizeset_score);
    xpslog("        STORE_STYLE: date_score: %d", ss->date_score);
    xpslog("        STORE_STYLE: attr_score: %d", ss->attr_score);
    xpslog("        STORE_STYLE: hier_mismatch_penalty: %d", ss->hier_mismatch_penalty);
    xpslog("        STORE_STYLE: classified_store_penalty: %d", ss->classified_store_penalty);
    xpslog("        STORE_STYLE: min_score: %d", ss->min_score);
    xpslog("        STORE_STYLE: store_style_delivs: (%d)", ss->store_style_delivs_size);
    for (int32_t i = 0; i < ss->store_style_delivs_size; ++i)
        store_style_delivery_dump(GET_ARRAY_LIST(ss->store_style_delivs, store_style_delivery *, i));
}
