/*
 * Profile lookup: for one store-style delivery, score every eligible size
 * profile up the style's product hierarchy, keep those that can serve the
 * store, break ties in a fixed order and return the plan of the winner.
 */
#ifndef ZDL_PROFILE_LOOKUP_WORKFLOW_H
#define ZDL_PROFILE_LOOKUP_WORKFLOW_H

struct request;
struct delivery;
struct product;
struct profile;
struct profile_plan;
struct profile_score;
struct store_style_delivery;
struct style;

/* What a scoring step returns for a profile it rules out. */
#define PROFILE_SCORE_REJECTED (-1.0)

struct profile_plan *find_best_profile(struct request *r, struct store_style_delivery *ssd);

/* The unweighted size-set ratio (requested sizes of the store over those of
 * the profile's average cluster), or -1.0 when the profile cannot serve the
 * store-style delivery; *near_match is 1 when the two counts differ. */
double compute_size_set_score(struct request *r, struct profile *p, struct store_style_delivery *ssd,
                              int num_requested_sizes, int *near_match);
double compute_date_score(struct profile *p, int weight, struct delivery *d);
/* weight x the best accepted group's sum; -1.0 with *accepted 0 when no
 * group of the profile is accepted. */
double compute_attr_score(struct profile *p, struct style *st, int weight, int *num_attr_all, int *accepted);
double compute_hier_penalty(struct profile *p, int weight, struct product *style_product);
double compute_classified_store_penalty(int cluster_flag, int weight);
double compute_total_score(struct profile_score *score);
/* The winner of the two (one of them). */
struct profile_score *compare_profiles(struct profile_score *best, struct profile_score *candidate, struct delivery *d,
                                       struct store_style_delivery *ssd);

#endif
