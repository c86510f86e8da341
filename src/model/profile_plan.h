/*
 * The profile cluster chosen for a store's style in one delivery, with the
 * lookup's score: what profile apply splits the store's need by.
 */
#ifndef ZDL_PROFILE_PLAN_H
#define ZDL_PROFILE_PLAN_H

#include <cstdint>

struct store_style_delivery;
struct profile_cluster;
struct profile;

struct profile_plan {
    struct store_style_delivery *store_style_delivery; /* the delivery it serves */
    struct profile_cluster *profile_cluster;           /* the chosen cluster; null until set */
    int32_t is_near_match;  /* 1 when the cluster's sizes are not exactly the requested ones */
    double total_score;     /* the lookup's total score; 0 until set */
};

profile_plan *profile_plan_new(struct store_style_delivery *ssd);
void profile_plan_set_cluster(profile_plan *plan, struct profile_cluster *pc);
/* Null for no plan. */
struct profile_cluster *profile_plan_get_cluster(profile_plan *plan);
struct profile *profile_plan_get_profile(profile_plan *plan);
void profile_plan_set_near_match(profile_plan *plan, int near_match);
int profile_plan_get_near_match_flg(profile_plan *plan);
void profile_plan_set_score(profile_plan *plan, double score);
double profile_plan_get_score(profile_plan *plan);

/* The factor that scales the cluster's shares of the store-style delivery's
 * requested sizes to a total of 1: 1 / their sum, 1.0 when the sum is 0;
 * 0 with message 643 when a requested size has no share in the cluster. */
double get_profile_percent_adjustment(struct store_style_delivery *ssd, profile_plan *plan,
                                      struct profile_cluster *pc);

/* The share of the cluster that the requested sizes cover, in percent, as
 * message 501 shows it: 100 / adjustment (0 for none) to a hundredth of a
 * percent, so that the noise of the division (102.49999999999999 where the
 * shares cover 102.5) does not show in a message that prints every digit. */
double profile_percent_covered(double adjustment);

void profile_plan_dump(profile_plan *plan);

#endif
