/*
 * Makes and frees the pool-allocated items that score one move of a pack at a store delivery, and
 * turns their limit grades and costs into sort keys. It also supplies the key and compare
 * functions for ordered lists of items by key and of packs by size key. The score must be set
 * before store_cost_item_set_key, because the key reads it.
 */
#include "store_cost_items.h"

#include "base.h"
#include "pack.h"
#include "request.h"
#include "store_delivery.h"

store_cost_item *store_cost_item_new(request *r, store_delivery *sd, pack *p, double cost)
{
    // The item comes from the request's pool. Only these four fields are set here;
    // set_constraint_score and set_key fill the score and the key.
    store_cost_item *item = BASE_NEW(r->pool, store_cost_item);
    item->request = r;
    item->store_delivery = sd;
    item->pack = p;
    item->cost = cost;
    return item;
}

void store_cost_item_delete(store_cost_item *item)
{
    if (item == nullptr)
        return;
    // The item goes back to the pool of the request it was made from, with the struct's size.
    BASE_FREE(item->request->pool, item, sizeof(store_cost_item));
}

int store_cost_item_calc_constraint_score(int pack_type_created, int order_created, int sku_created,
                                          int pack_type_corrected, int order_corrected, int sku_corrected)
{
    // A positive score is a net weighted mend. For example, one pack-type limit mended (0 to 1)
    // and one order limit broken (0 to 1), with SKUs unchanged, gives 3*1 + (0-1) + 0 = 2.
    return 3 * (pack_type_corrected - pack_type_created) + (order_corrected - order_created) +
           2 * (sku_corrected - sku_created);
}

void store_cost_item_set_constraint_score(store_cost_item *item, int pack_type_created, int order_created,
                                          int sku_created, int pack_type_corrected, int order_corrected,
                                          int sku_corrected)
{
    item->constraint_score = store_cost_item_calc_constraint_score(pack_type_created, order_created, sku_created,
                                                                   pack_type_corrected, order_corrected,
                                                                   sku_corrected);
}

double store_cost_item_calc_key(double cost, int score)
{
    /* A mending move lands far in front of every plain cost, a breaking one
     * far behind, so limits come first and cost decides among equals. */
    return cost * (1.0 - 999.0 * score);
}

void store_cost_item_set_key(store_cost_item *item)
{
    item->key = store_cost_item_calc_key(item->cost, item->constraint_score);
}

void store_cost_item_set_repair_step_key(store_cost_item *item)
{
    double c = item->cost_change;
    double k1 = item->violations_created;
    double k2 = item->violations_corrected;
    /* Each broken limit makes the change a thousand times worse in the
     * direction that puts the move last; a mended one pulls it forward. */
    if (c > 0.0)
        item->key = c * (1.0 + 1000.0 * k1 - 0.5 * k2);
    else
        item->key = c * (1.0 - 1000.0 * k1 + 0.5 * k2);
}

static int sign_of_difference(double d)
{
    if (d == 0.0)
        return 0;
    if (d < 0.0)
        return -1;
    return 1; /* also for NaN: such an item never moves forward */
}

const void *key_fn_sc_enforce(const void *item)
{
    return &static_cast<const store_cost_item *>(item)->key;
}

int sort_key_fn_sc_enforce(const void *a, const void *b)
{
    // The comparison takes the sign of the difference of the doubles, so a fractional gap such as
    // 0.3 is not truncated to 0 as an int cast would be.
    return sign_of_difference(*static_cast<const double *>(a) - *static_cast<const double *>(b));
}

int sort_elem_fn_sc_enforce(const void *x, const void *y)
{
    return sign_of_difference(static_cast<const store_cost_item *>(x)->key -
                              static_cast<const store_cost_item *>(y)->key);
}

const void *key_fn_pack_size(const void *p)
{
    return &static_cast<const pack *>(p)->size_key;
}

// Comparing directly, rather than returning a - b, cannot overflow for keys of opposite sign.
static int sign_of_int_difference(int32_t a, int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int sort_key_fn_pack_size(const void *a, const void *b)
{
    return sign_of_int_difference(*static_cast<const int32_t *>(a), *static_cast<const int32_t *>(b));
}

int sort_elem_fn_pack_size(const void *p, const void *q)
{
    return sign_of_int_difference(static_cast<const pack *>(p)->size_key, static_cast<const pack *>(q)->size_key);
}
