#include "pack_selection.h"

#include "base.h"

pack_solution *pack_solution_new(pack_rec_heuristic *, cluster *, array_list *, double, double)
{
    step_not_built("pack_solution_new");
}
void pack_solution_delete(pack_solution *) { step_not_built("pack_solution_delete"); }
void pack_solution_dump(pack_solution *) { step_not_built("pack_solution_dump"); }
int pack_solution_exist(array_list *, array_list *) { step_not_built("pack_solution_exist"); }
int pack_solutions_have_pack(array_list *, pack *) { step_not_built("pack_solutions_have_pack"); }
int pack_rec_heuristic_get_keep_pack_qty(pack_rec_heuristic *, int, int)
{
    step_not_built("pack_rec_heuristic_get_keep_pack_qty");
}
void pack_rec_heuristic_recalc_best_pack_quantities(pack_qty_map *, cluster *, array_list *)
{
    step_not_built("pack_rec_heuristic_recalc_best_pack_quantities");
}
int pack_qty_map_get(pack_qty_map *, pack *) { step_not_built("pack_qty_map_get"); }
int pack_rec_heuristic_does_pack_meet_order_min(pack_rec_heuristic *, int, array_list *, cluster *, pack_qty_map *,
                                                array_list *)
{
    step_not_built("pack_rec_heuristic_does_pack_meet_order_min");
}
int pack_rec_heuristic_solution_cost_improves(double, pack_rec_heuristic *, array_list *, cluster *, array_list *)
{
    step_not_built("pack_rec_heuristic_solution_cost_improves");
}
int pack_rec_heuristic_needs_pack_to_meet_total_co_constraint(pack_rec_heuristic *, pack *, array_list *)
{
    step_not_built("pack_rec_heuristic_needs_pack_to_meet_total_co_constraint");
}
int pack_rec_heuristic_get_is_style_covered(array_list *, style *)
{
    step_not_built("pack_rec_heuristic_get_is_style_covered");
}
int pack_rec_heuristic_get_is_sku_covered(array_list *, sku *) { step_not_built("pack_rec_heuristic_get_is_sku_covered"); }
int pack_rec_heuristic_solution_covers_more_sskuds(pack_rec_heuristic *, pack_solution *, array_list *,
                                                   pack_solution **)
{
    step_not_built("pack_rec_heuristic_solution_covers_more_sskuds");
}
double pack_rec_heuristic_get_constraint_off_by_diff(pack_rec_heuristic *, pack_solution *, pack_solution *)
{
    step_not_built("pack_rec_heuristic_get_constraint_off_by_diff");
}
pack_solution *pack_solutions_choose_best(array_list *) { step_not_built("pack_solutions_choose_best"); }
