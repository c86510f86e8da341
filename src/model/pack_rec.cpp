/*
 * Builds the root that holds a request's pack recommendation deliveries. pack_rec_new allocates it
 * in the request's pool with an empty list, and each pack_rec_add_delivery creates a delivery
 * record and appends it, so the list keeps creation order.
 */
#include "pack_rec.h"

#include "base.h"
#include "request.h"

pack_rec *pack_rec_new(struct request *r)
{
    pack_rec *root = BASE_NEW(r->pool, pack_rec);
    root->request = r;
    NEW_ARRAY_LIST(root->pack_rec_deliveries, 6, pack_rec_delivery *, 0, r->pool);
    return root;
}

pack_rec_delivery *pack_rec_add_delivery(pack_rec *root, struct delivery *d)
{
    pack_rec_delivery *prd = pack_rec_delivery_new(root, d);
    ADD_ARRAY_LIST(root->pack_rec_deliveries, prd);
    return prd;
}

void pack_rec_dump(pack_rec *root)
{
    // A null root is tolerated and prints nothing.
    if (!dump || !root) return;
    xpslog("PACK_REC: ");
    xpslog("    PACK_REC: pack_rec_deliveries: (%d)", root->pack_rec_deliveries_size);
    for (int i = 0; i < root->pack_rec_deliveries_size; ++i)
        pack_rec_delivery_dump(GET_ARRAY_LIST(root->pack_rec_deliveries, pack_rec_delivery *, i));
}
