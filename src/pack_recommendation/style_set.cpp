#include "style_set.h"

#include "base.h"

style_volume *style_volume_new(pack_rec_heuristic *, style *, double) { step_not_built("style_volume_new"); }
void style_volume_delete(style_volume *, pack_rec_heuristic *) { step_not_built("style_volume_delete"); }
style_set *style_set_new(pack_rec_heuristic *, delivery *, store_style_delivery *) { step_not_built("style_set_new"); }
void style_set_add_style(style_set *, pack_rec_heuristic *, store_style_delivery *)
{
    step_not_built("style_set_add_style");
}
void style_set_add_store_delivery(style_set *, store_delivery *) { step_not_built("style_set_add_store_delivery"); }
style_set *style_set_get_set_with_identical_sizes(style_set **, int, store_style_delivery *, pack_rec_delivery *)
{
    step_not_built("style_set_get_set_with_identical_sizes");
}
style_set *style_set_get_identical_set(style_set *, style_set **, int) { step_not_built("style_set_get_identical_set"); }
int style_set_has_style(style_set *, style *) { step_not_built("style_set_has_style"); }
void style_set_absorb(style_set *, style_set *) { step_not_built("style_set_absorb"); }
void style_set_delete(style_set *, pack_rec_heuristic *) { step_not_built("style_set_delete"); }
const void *key_fn_style_by_volume(const void *) { step_not_built("key_fn_style_by_volume"); }
int sort_key_fn_style_by_volume(const void *, const void *) { step_not_built("sort_key_fn_style_by_volume"); }
int sort_elem_fn_style_by_volume(const void *, const void *) { step_not_built("sort_elem_fn_style_by_volume"); }
