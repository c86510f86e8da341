/*
 * What the DC rounding and the DC split share when they move many inners of
 * one pack to make whole outers: the bound on what one move may place, and
 * the leap over the rounds of a batch move that would not end if walked.
 *
 * Both walk a batch move round by round: a round costs the move of one inner
 * at every store that can take (or give) one, and gives one inner to each of
 * the cheapest of them. The walk is the plan: every inner changes a store's
 * running cost by its own update, and those costs decide later ties. Only a
 * move whose walk would cost more what-ifs than ROUNDING_WALK_MAX_WHATIFS
 * leaps; every ordinary move walks.
 */
#ifndef ZDL_ROUNDING_LEAPS_H
#define ZDL_ROUNDING_LEAPS_H

#include <cstdint>

struct optimization_unit;
struct dc_delivery;
struct store_delivery;
struct store_cost_item;
struct pack;

/* The most units one move of a rounding to whole outers places (messages
 * 383 and 384). A move is an outer's worth of inners or the way to the
 * limits; more than this is a "no limit" written as a huge outer or limit,
 * not a plan, and would carry the stores' counts of units past what an int
 * holds. */
#define DC_ROUNDING_MAX_UNITS 100000000

/* The store what-ifs a batch move may cost before its rounds are made in
 * leaps. A walked round costs 0.13 to 0.62 microseconds per store costed,
 * the move and the round's sort included (a bulk pack at 10 stores; a
 * prepack of 6 SKUs at 200 stores, or of 12 SKUs at 10), so a move walks
 * for at most a third of a second: some forty times what the largest moves
 * of ordinary plans cost (a minimum of thousands of outers, ten thousand
 * what-ifs or so), and far below the billions of a "no limit" outer. An
 * outer of a million inners already leaps: each of its moves would cost a
 * million what-ifs, and a run may make dozens. */
#define ROUNDING_WALK_MAX_WHATIFS 500000
/* The last rounds of a leaping move are walked: where fewer inners are left
 * than stores take part, the walk picks the stores by cost. */
#define ROUNDING_LEAP_TAIL_ROUNDS 100

/* The units a move of n inners of the pack places, an inner counted as at
 * least one unit. */
int64_t rounding_move_units(struct pack *p, int64_t n);

/* Whether adding n inners of the pack in one move places more than
 * DC_ROUNDING_MAX_UNITS units. If so the move is not made: the caller takes
 * `instead` inners away, down to the whole outers its stores fill, so that
 * what is bought still covers what they receive. It says so in the trace
 * and, unless the unit is a cluster's costing, with warning 384 for the DC
 * delivery dcd, or 383 for the vendor's total over the unit's DCs when dcd
 * is null. Inners taken away (n <= 0) are always there to take: 0. */
int rounding_addition_too_large(struct optimization_unit *unit, struct dc_delivery *dcd, struct pack *p, int n,
                                int instead);

/* Moves k inners of the pack at the store (k < 0 takes them away), and the
 * same at the DC that buys them, ending as k moves of one inner end. */
typedef void (*rounding_move_fn)(struct optimization_unit *unit, struct store_delivery *sd, struct pack *p, int k,
                                 void *context);

/*
 * One round of a batch move of |*n| inners (d = +1 adds, -1 takes away),
 * given its store cost items in the order the round takes them and the
 * round's batch size. The stores that take part are those whose item breaks
 * no limit, or all of them under take_all. When they all fit in the batch,
 * each gets one inner a round, and so in every later round until one comes
 * to a limit or runs out of inners: the walk only counts. When walking the
 * rest would cost more than ROUNDING_WALK_MAX_WHATIFS what-ifs, those rounds
 * are made in one leap: k inners at each taking store, k as large as keeps
 * every one of them taking part (a limit is broken only by passing it, so
 * the last of k moves breaks one exactly when all k at once do; k is found
 * by halving), leaving the last rounds to the walk. A store that sits out
 * is not moved. Adds the stores' cost changes to *cost_change_out and
 * moves *n toward 0. Returns 1 when it leapt, 0 when the caller walks the
 * round.
 */
int rounding_leap_whole_rounds(struct optimization_unit *unit, struct pack *p, struct store_cost_item **items,
                               int count, int batch, int take_all, int d, int *n, double *cost_change_out,
                               rounding_move_fn move, void *context);

#endif
