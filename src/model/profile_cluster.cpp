/* A cluster of a size profile: its stores and its share per size. */
#include "profile_cluster.h"

#include "base.h"
#include "geo.h"
#include "profile.h"
#include "profile_cluster_size.h"
#include "request.h"
#include "store.h"

profile_cluster *profile_cluster_new(profile *p, int id)
{
    pool_handle pool = p->request->pool;
    profile_cluster *pc = BASE_NEW(pool, profile_cluster);
    pc->id = id;
    pc->profile = p;
    NEW_HASH_MAP(pc->stores, 10, hash_map_int_hash, hash_map_int_eq, pool);
    NEW_HASH_MAP(pc->classified_stores, 10, hash_map_int_hash, hash_map_int_eq, pool);
    /* Size codes are 64-bit: the key must compare whole, while the hash
     * (the low 32 bits) stays that of an integer key. */
    NEW_HASH_MAP(pc->size_pcts, 10, hash_map_ptr_hash, hash_map_ptr_eq, pool);
    return pc;
}

void profile_cluster_add_store(profile_cluster *pc, store *s, int classified_flg)
{
    int sk = s->geo->sk;
    /* The first entry wins: a store the library classified into the
     * cluster must keep its classified penalty when a later row lists it
     * again, and the other way round. */
    if (GET_HASH_MAP(pc->stores, sk) || GET_HASH_MAP(pc->classified_stores, sk)) return;
    if (classified_flg == 1)
        ADD_HASH_MAP(pc->classified_stores, sk, s);
    else
        ADD_HASH_MAP(pc->stores, sk, s);
}

store *profile_cluster_get_store(profile_cluster *pc, int geo_sk)
{
    return static_cast<store *>(GET_HASH_MAP(pc->stores, geo_sk));
}

profile_cluster_size *profile_cluster_add_size(profile_cluster *pc, int64_t size_cd, double contrib_pct)
{
    profile_cluster_size *pcs = profile_cluster_size_new(pc->profile->request->pool, size_cd, contrib_pct);
    ADD_HASH_MAP(pc->size_pcts, size_cd, pcs);
    pc->num_requested_sizes += 1;
    return pcs;
}

profile_cluster_size *profile_cluster_get_size(profile_cluster *pc, int64_t size_cd)
{
    return static_cast<profile_cluster_size *>(GET_HASH_MAP(pc->size_pcts, size_cd));
}

void profile_cluster_dump(profile_cluster *pc)
{
    xpslog("PROFILE_CLUSTER: ");
    xpslog("    PROFILE_CLUSTER: id: %d", pc->id);
    xpslog("    PROFILE_CLUSTER: size_pcts: (%d)", pc->size_pcts_size);
    hash_map_iterator it;
    INIT_HASH_MAP_ITERATOR(it, pc->size_pcts);
    while (it.has_next) {
        hash_map_entry *e = it.next(&it);
        profile_cluster_size_dump(static_cast<profile_cluster_size *>(e->value));
    }
}
