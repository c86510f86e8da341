#include "size_set.h"

#include "base.h"

size_set *size_set_new(pack_rec_heuristic *, delivery *) { step_not_built("size_set_new"); }
void size_set_add_store_delivery(size_set *, store_delivery *) { step_not_built("size_set_add_store_delivery"); }
void size_set_add_sku(size_set *, sku *) { step_not_built("size_set_add_sku"); }
int size_set_has_sku(size_set *, sku *) { step_not_built("size_set_has_sku"); }
size_set *size_set_get_identical_set(pack_rec_heuristic *, size_set *) { step_not_built("size_set_get_identical_set"); }
void size_set_absorb(size_set *, size_set *) { step_not_built("size_set_absorb"); }
void size_set_delete(size_set *, pack_rec_heuristic *) { step_not_built("size_set_delete"); }
void pack_rec_heuristic_determine_size_sets(pack_rec_heuristic *)
{
    step_not_built("pack_rec_heuristic_determine_size_sets");
}
