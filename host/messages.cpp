// The texts of the message catalogue.
//
// Each text says what is wrong, with which ids, and what happens now, in the
// words a planner uses. Arguments are marked {1}..{9} in the order the
// module passes them; a text need not use them all, nor in order.
//
// To add a message: one line below, in number order within its set.
#include "catalogue.h"

namespace zdl::host {

namespace {

// The set number written first in most entries of kMessages. An entry is found by its set and its
// number together, not by its number alone: 171 is used both under this set and under kSettings,
// with different texts. Being constexpr, the value is fixed when compiled, and each entry holds a
// copy of it, so changing it here changes the set of every entry that names kPlanner. It does not
// change entries that use kSettings or kStops.
constexpr int kPlanner = 959;  // the planner's own messages
// Its one entry reuses number 171, which the planner's set also uses. The texts show the
// difference: the kPlanner text ends with "the value {3} is used", while this one ends with "the
// solver setting {3} is used". Any reader of message_entries must therefore match on both the set
// and the number. If it matched on the number alone, it would get whichever of the two entries it
// meets first in the array order below.
constexpr int kSettings = 147; // notes on settings that change how the solve behaves
// It holds one entry, number 519, which the planner's set also uses. Under kPlanner, 519 keeps a
// bad share as not given and goes on. Under this set, 519 stops the run for a share that is
// missing or not between 0 and 1. The two texts name different tables: PROFILE_CLUSTER_CONTRIB and
// REQ_PROFILE_CLUSTER_CONTRIB. Both entries must stay, each with its own set, or the set/number
// pair would name one text where two are needed.
constexpr int kStops = 960;    // a planner's message where it stops the run and its number elsewhere warns

// Each brace is filled by position as set, number, text. A long text is split into adjacent string
// literals, which the compiler joins into one. An embedded quote is escaped, as in the \"{3}\" of
// 358 and 364. The array's length comes from the number of entries, so adding a line needs no
// count changed elsewhere. A text may skip placeholders or reorder them. For example, 590 is
// filled as {1}, {2}, {4}, {5}, {3}, so its fourth argument names the store and its third the
// maximum, wherever each appears in the sentence.
constexpr MessageEntry kMessages[] = {
    {kPlanner, 160, "{1} in table {2} is missing or not valid; it is ignored and the default or global setting applies."},
    {kPlanner, 162,
     "{1} in table {2} for product {3} at {4} is below -1 or not a number; it is treated as not given (-1)."},
    {kPlanner, 164,
     "{1} of pack {3} at {4} in delivery {5} in table {2} is negative or not a number; it is treated as not given "
     "and the default applies."},
    {kPlanner, 166, "{1} in table {2} is required but is missing or not valid; the run stops."},
    {kPlanner, 169,
     "Pack {2} at {3} in delivery {4} has no maximum number of outers; with scenario {1} the number it may order "
     "is not limited."},
    {kPlanner, 170,
     "REQ_PACK_GEO_CONSTR has no rows, so scenario {1} cannot limit pack {2}; the run plans with scenario 0 and "
     "offers the pack at every DC."},
    {kPlanner, 171, "{1} in table {2} is missing or not valid; the value {3} is used."},
    {kPlanner, 174, "{1} of SKU {2} at store {3} in delivery {4} is not given; the default {5} is used."},
    {kPlanner, 175, "{1} of style {2} at store {3} is not given; the default {4} is used."},
    {kPlanner, 176, "{1} of style {2} is not given; the default {3} is used."},
    {kPlanner, 177,
     "{1} in table {2} for product {3} at {4} in delivery {5} is below {6} or not a number; the row is not applied "
     "and the run stops."},
    {kPlanner, 178,
     "{1} in table {2} for pack type {3} at {4} in delivery {5} is not a whole number from {6} to 2147483647 (or -1 "
     "for none); the row is not applied and the run stops."},
    {kPlanner, 179,
     "{1} in table {2} for product {3} in delivery {4} is not a whole number from {5} to 2147483647 (or -1 for "
     "none); the row is not applied and the run stops."},
    {kPlanner, 180,
     "{1} in table {2} for product {3} at {4} is below {5} or not a number; the row is not applied and the run "
     "stops."},
    {kPlanner, 330,
     "Pack {1} has {2} inners per outer, so the order of it for store {3} in delivery {4} cannot be "
     "counted in outers; its inners are kept loose and the run stops."},
    {kPlanner, 331,
     "{2} in table {1} is empty in row {3}; an empty id names no product, place or pack, so no row of any table "
     "reaches the record of this row by its id, only by its key where it has one (a pack of REQ_PACK or "
     "REQ_PACK_HIER has none and holds this row alone), and the same holds for any later row with {2} empty, "
     "without a further message."},
    {kPlanner, 332,
     "{2} in table {1} holds {3} in row {6}, which is read as {4}, its first {5} bytes at most and nothing from a "
     "NUL byte on: {7}."},
    {kPlanner, 357,
     "Internal check {1} failed in {2} at line {3}: the plan is inconsistent, so the run stops without "
     "writing it."},
    {kPlanner, 360,
     "Store {1} in delivery {2} was assigned to DC {3} and is now assigned to DC {4} by a later REQ_DC_STORE "
     "row; DC {4} serves it."},
    {kPlanner, 361,
     "{2} in table {1} is at the store or SKU level of DATA_LVL but has no store, style or SKU behind it; the "
     "row is not applied to it and the run stops."},
    {kPlanner, 362,
     "SKU {1} belongs to no style, so it cannot be planned at store {2} in delivery {3}; the run stops."},
    {kPlanner, 348,
     "{2} {3} in table {1} holds a NUL byte and is read as {4}, the bytes before it, here as in every other table; "
     "ids that agree up to a NUL byte stand for one product, geography node or pack."},
    {kPlanner, 365,
     "{2} {3} in table {1} is longer than {5} bytes and is read as {4}, here as in every other table; ids that "
     "agree in their first {5} bytes stand for one product, geography node or pack."},
    {kPlanner, 366,
     "Table {1} gives {2} in more than one row, with other values (rows {3} and {4}); the first row of a key "
     "counts, so row {3} is used. Further keys the table repeats are settled the same way without a message."},
    {kPlanner, 368,
     "Table {1} gives {2} in more than one row, with other values (rows {3} and {4}); the last row of a key "
     "counts, so row {4} is used unless a later row gives the key again. Further keys the table repeats are "
     "settled the same way without a message."},
    {kPlanner, 376,
     "Table {1} gives {2} in more than one row (rows {3} and {4}); every row counts, even a copy, and takes the key "
     "once more: a profile cluster counts the size again (a store that asks for all its sizes then matches it only "
     "as a near match, if at all), a pack holds the SKU again. Further keys the table repeats are taken the same "
     "way without a message."},
    {kPlanner, 377,
     "{1} {2} in table {3} is the id of two nodes, {4} {5} and, in a later row, {4} {6}; every table that names "
     "{2} reaches {4} {6} only, never {4} {5} (tables that name nodes by {4} still reach both). Give each node an "
     "id of its own."},
    {kPlanner, 369,
     "SIZE_NEED_QTY in REQ_STORE_SIZE_NEED for style {1}, source size {2} at {3} in delivery {4} is {5}, below 0; "
     "no units are planned for it, and the results count the difference as over."},
    {kPlanner, 370,
     "Geography node {2} reached through table {1} is at the store level {3} but is not a store (it is the top node); "
     "the row is not applied to it and the run stops."},
    {kPlanner, 371,
     "Product {2} reached through table {1} is at the style level {3} but is not a style (the style level is also the "
     "SKU level); the row is not applied to it and the run stops."},
    {kPlanner, 372,
     "Profile {2} in table {1} is not in table PROFILE; the row is not applied and the run stops."},
    {kPlanner, 373,
     "Style {2} at store {3} in delivery {4} requests only source size {1}, whose code is too large to name a "
     "single-size profile; the style gets no profile there and the run stops."},
    {kPlanner, 400, "Delivery {1} appears more than once in REQ_DELIVERY; the run stops."},
    {kPlanner, 404,
     "The markdown or lost-sale cost of style {2} at store {3} in delivery {1} is missing (REQ_PROD_GEO_COST), so its size penalties cannot be set; the run stops."},
    {kPlanner, 410,
     "PACK_PROD gives a NUMBER_OF_UNITS for inner pack {1} that is negative or not a whole number up to 2147483647; "
     "the row is not applied and the run stops."},
    {kPlanner, 417, "Geography node {2} in table {1} is not a known DC; the row is not applied and the run stops."},
    {kPlanner, 422, "Product {1} in pack {2} is not a SKU; the pack's contents read so far are dropped."},
    {kPlanner, 424,
     "No pack can be planned: the request names none and the default pack definitions give none; the run stops."},
    {kPlanner, 425,
     "Store {1} has no DC in delivery {2} (REQ_DC_STORE, PROD_DC_STORE); nothing could be shipped to it and the "
     "run stops."},
    {kPlanner, 427, "Pack {1} holds no SKU; the run stops."},
    {kPlanner, 428,
     "Style {1} at store {2} in delivery {3} has no requested size (no REQ_PROD_SIZE row reaches it), so no profile "
     "can be looked up or applied for it; the run stops."},
    {kPlanner, 430,
     "Style {1} at store {2} in delivery {3} asks for source size {4}, which the chosen profile cluster does not "
     "hold; the run stops."},
    {kPlanner, 431,
     "Style {1} at store {2} in delivery {3} requests fewer sizes in {4} than its profile cluster holds; only the "
     "requested sizes are planned, their shares scaled up to the whole need."},
    {kPlanner, 434,
     "The mismatch cost rates of product {1} at store {2} in delivery {3} ease as the mismatch grows "
     "(under rates must not rise towards an exact fit, over rates must not fall away from it); "
     "the cost ranges stop at that setting and the run stops."},
    {kPlanner, 441, "{1} of pack {2} is missing or below 1; the run stops."},
    {kPlanner, 442, "Pack {1} at {2} in delivery {3} may order at most 0 outers; it will not be ordered there."},
    {kPlanner, 443,
     "{1} in table {2} for pack {3} at {4} in delivery {5} is not a whole number from -1 to 2147483647; the row is "
     "not applied and the run stops."},
    {kPlanner, 444,
     "{1} in table {2} for pack {3} is not a whole number from 1 to 2147483647; it is treated as not given."},
    {kPlanner, 445, "In table {1}, {2} is above {3}; the row is not applied and the run stops."},
    {kPlanner, 446,
     "Table {1} names style {2} at store {3} in delivery {4}, which REQ_PROD_GEO does not plan; the row is ignored."},
    {kPlanner, 447,
     "Pack {1} in delivery {2} has both a minimum and a maximum number of outers; with scenario 0 they are kept "
     "as given."},
    {kPlanner, 449,
     "The maximum number of outers of pack {1} at {2} in delivery {3} is below its minimum; the row is not "
     "applied and the run stops."},
    {kPlanner, 450,
     "Style {1} at store {2} in delivery {3} has no size profile to split its need by; the run stops."},
    {kPlanner, 464,
     "REQ_PROFILE_CLUSTER_CONTRIB names cluster {2} of profile {1} for product {3} in delivery {4}, but there is no "
     "such profile or cluster; the row is ignored."},
    {kPlanner, 465,
     "Product {2} in table {1} is neither a style nor a SKU; the row is not applied and the run stops."},
    {kPlanner, 466, "Product {2} in table {1} is not at the SKU level; the row is not applied and the run stops."},
    {kPlanner, 473,
     "With scenario 2 the limit of pack {1} in delivery {2} must be given for the top of the geography (the "
     "vendor); the row is not applied and the run stops."},
    {kPlanner, 490, "Store {1} belongs to no store category."},
    {kPlanner, 492, "Message {1} was logged {2} times; further messages with this number are not shown."},
    {kPlanner, 453, "No size profile fits style {1} at {2} in delivery {3}."},
    {kPlanner, 458, "Size profiles cannot be applied where no profile was found; the run stops."},
    {kPlanner, 478, "The optimizer could not be set up or failed while solving; the run stops."},
    {kPlanner, 481, "The optimization problem has no feasible solution; check the order limits. The run stops."},
    {kPlanner, 566,
     "The optimizer stopped at a limit before proving its solution best; the best solution found is used."},
    {kPlanner, 567, "The optimizer stopped at a limit without any solution; the run stops."},
    {kPlanner, 568, "The optimizer stopped early on request; the best solution found is used."},
    {kPlanner, 569, "The optimizer ran out of memory; the run stops."},
    {kPlanner, 570, "The optimizer reached its time limit; the best solution found is used."},
    {kPlanner, 571, "The optimizer's solution is only nearly feasible within its tolerances; it is used."},
    {kPlanner, 301,
     "Request {2} has the unknown request type {1} (valid types: PSS, PLK, LKD, LDO, OPT, LDRO, "
     "RECO, REC, LDR); the run stops."},
    {kPlanner, 302, "Table REQUEST has no rows; there is no request to run."},
    {kPlanner, 303, "{1} {2} of pack {3} in table {4} is above {5}; the row is not applied and the run stops."},
    {kPlanner, 304,
     "The inner of pack {1} would hold more than {2} units with product {3} of table {4}; the row is not applied "
     "and the run stops."},
    {kPlanner, 305,
     "Level {1} or parent level {2} of product key {3} in table {4} is not a whole number from -1 to {5}; the row "
     "is not applied and the run stops."},
    {kPlanner, 494, "Pack {2} has no {1}; its handling costs come from the defaults."},
    {kPlanner, 497, "{1} of pack {2} at store {3} in delivery {4} is not given; the default 0.1 is used."},
    {kPlanner, 498, "{1} of pack {2} at DC {3} in delivery {4} is not given; the default 0 is used."},
    {kPlanner, 501,
     "The sizes requested of style {1} cover {4} % of cluster {3} of profile {2}; the shares are scaled to the requested sizes."},
    {kPlanner, 502,
     "SKU {2} of pack {1} is requested by no store of the DC in delivery {3}; the stores get it as an "
     "unrequested SKU."},
    {kPlanner, 507,
     "Product {2} in table {1} is at the SKU level but is not a SKU; the row is not applied and the run stops."},
    {kPlanner, 508,
     "PACK_PROD names, for pack {1}, a product key that is not in the product hierarchy; the run stops."},
    {kPlanner, 517,
     "Product {2} of pack {3} in table {1} is not a known SKU; the row is not applied and the run stops."},
    {kPlanner, 519,
     "The share of size {3} in cluster {2} of profile {1} in PROFILE_CLUSTER_CONTRIB is missing, below 0, not a "
     "number or too large to add up; it is kept as not given (-1) and counts as a share of 0: the size gets none of "
     "the need, and the cluster's other sizes share it."},
    {kPlanner, 525,
     "Table {1} names pack {2} (pack type {3}), which is not a known pack; the row is not applied and the run "
     "stops."},
    {kPlanner, 526,
     "Geography node {1} in REQ_PACK_GEO_CONSTR is not in the geography hierarchy; the row is not applied and "
     "the run stops."},
    {kPlanner, 527, "Store {1} has no need in delivery {3}, so its DC {2} from REQ_DC_STORE is not applied."},
    {kPlanner, 528,
     "Pack {1} must be ordered at DC {2} in delivery {3}, but no store of that DC takes the delivery; the run "
     "stops."},
    {kPlanner, 529,
     "{1} in table {2} for product {3} at {4} in delivery {5} is missing; the row is not applied and the run "
     "stops."},
    {kPlanner, 530, "{1} in table {2} for product {3} at {4} is above 1; the row is not applied and the run stops."},
    {kPlanner, 532, "Pack type {1} limited at store {2} in delivery {3} is the type of no pack; the run stops."},
    {kPlanner, 534,
     "The request recommends packs but REQ_PACKREC_SETTING gives no settings for any delivery; the run stops."},
    {kPlanner, 558,
     "The request recommends packs but has no pack recommendation settings for delivery {1} and names no pack; "
     "the run stops."},
    {kPlanner, 560, "Store {1} has no handling cost for an inner of {2} units; the default 0.1 is used."},
    {kPlanner, 565, "Pack {1} has no pack type while pack type limits are given; the limits do not apply to it."},
    {kPlanner, 572, "Stored size needs cannot be used when packs are only recommended; they are ignored."},
    {kPlanner, 574,
     "Style {1} has pack recommendation settings in delivery {2} but no inner size (REQ_PACKREC_INNER); the run "
     "stops."},
    {kPlanner, 588,
     "Every inner size of style {1} in delivery {2} is larger than the largest outer; no pack can be recommended "
     "and the run stops."},
    {kPlanner, 593,
     "Source size {1} in REQ_PROFILE_CLUSTER_CONTRIB has no STD_SIZE_CD and no standard size in T_SIZE_TRANSLATION "
     "for the row's product; the row is not applied and the run stops."},
    {kPlanner, 594,
     "The minimum or maximum of style {1} at store {2} in delivery {3} is not a multiple of the pack contents; it is rounded to one."},
    {kPlanner, 595,
     "After rounding to pack contents, the minimum of style {1} at store {2} in delivery {3} is above its maximum; the run stops."},
    {kPlanner, 596, "Pack type {1} in REQ_PACK_TYPE_CONSTR is not above 0; the row is not applied."},
    {kPlanner, 597,
     "Pack {1} (pack type {2}) at {3} in delivery {4} has a limit already; the row is not applied and the run "
     "stops."},
    {kPlanner, 606,
     "The total minimum or maximum of {1} in delivery {2} is not a multiple of the outer contents; it is rounded to one."},
    {kPlanner, 607,
     "After rounding to outer contents, the total minimum of {1} in delivery {2} is above its maximum; the run stops."},
    {kPlanner, 611, "Geography key {2} in table {1} is not a DC; the row is not applied and the run stops."},
    {kPlanner, 615,
     "The total minimum or maximum of style {1}, size {2} in delivery {3} is not a multiple of the outer contents; it is rounded to one."},
    {kPlanner, 616,
     "After rounding to outer contents, the total minimum of style {1}, size {2} in delivery {3} is above its maximum; the run stops."},
    {kPlanner, 618, "Style {2} in table {1} has no delivery {3}; the row is not applied and the run stops."},
    {kPlanner, 627, "Store {1} has no need in delivery {2}, so its SKU minimum cannot be set; the run stops."},
    {kPlanner, 628,
     "No inner size in delivery {1} holds one unit of each of the {2} SKUs of a style; the recommended packs "
     "cannot contain all SKUs."},
    {kPlanner, 629,
     "An inner of {1} units in delivery {2} cannot hold one unit of each of the {3} SKUs of style {4} at a "
     "store."},
    {kPlanner, 631,
     "The store minimums of SKU {1} in delivery {2} add up to {3}, above the SKU's total maximum {4}; the run stops."},
    {kPlanner, 633,
     "The store SKU minimums of style {1} in delivery {2} add up to {3}, above the style's total maximum {4}; the run stops."},
    {kPlanner, 634,
     "The SKU minimums of style {1} at store {2} in delivery {3} raise its minimum to {4}, above its maximum {5}; the run stops."},
    {kPlanner, 637,
     "The store minimums of style {2}, size {3} in delivery {1} add up to {4}, above the total maximum {5} of that size; the run stops."},
    {kPlanner, 642,
     "REQ_PROD_GEO_PROFILE chooses profile {1} without a cluster for style {2} at store {3} in delivery {4}, but no "
     "profile has that id and it is not the single-size profile of the one size requested there; the row is not "
     "applied and the run stops."},
    {kPlanner, 643,
     "Cluster {2} of profile {1} has no share for a size the store requests; its need cannot be split over the "
     "sizes and the run stops."},
    {kPlanner, 644,
     "The minimum of SKU {1} at store {2} in delivery {3} is not a multiple of the pack contents; it is rounded up to one."},
    {kPlanner, 645,
     "The minimum of style {1} at store {2} in delivery {3} is below the sum of its SKU minimums; it is raised to that sum."},
    {kPlanner, 646,
     "The total minimum of style {1} in delivery {2} is below the sum of its store SKU minimums; it is raised to that sum."},
    {kPlanner, 647,
     "The total minimum of SKU {1} in delivery {2} is below the sum of its store minimums; it is raised to that sum."},
    {kPlanner, 648,
     "Cluster {1} of profile {2}, chosen for style {3} in delivery {4}, holds no size; the run stops."},
    {kPlanner, 649, "The clusters of profile {1} do not hold the same sizes; the profile is not used."},
    {kPlanner, 650,
     "Profile {1} has no average cluster; cluster {2}, which serves the most stores, stands for it although it "
     "holds more than one size."},
    {kPlanner, 651, "Profile {1} has no cluster that could stand for all stores; the profile is not used."},
    {kPlanner, 652,
     "REQ_PROD_GEO_PROFILE chooses cluster {2} of profile {1} for product {3} in delivery {4}, but the profile has no "
     "such cluster; the row is not applied and the run stops."},
    {kPlanner, 654, "Pack {1} holds two SKUs of the same size; the run stops."},
    {kPlanner, 680,
     "The virtual SKU made for style {2} and source size {3} is named {1}, which is already the id "
     "of product {4}; it is planned under its own key, and lookups by the id {1} still find product {4}."},
    {kPlanner, 681,
     "Pack {1} at store {2} in delivery {3}: the solve tried to take away more inners of the pack "
     "than the store's order holds; the run stops."},
    {kPlanner, 687,
     "Source size {1} of style {2} has no translation to a standard size in T_SIZE_TRANSLATION; "
     "the row that uses it is not applied and the run stops."},
    {kPlanner, 395,
     "Pack {1} at DC {2} in delivery {3}: the {4} handling cost of its stores' orders is {5}, not a cost of 0 or "
     "more, so a handling rate of the pack is negative or not finite; the result tables stop here and the run "
     "stops."},
    {kPlanner, 396,
     "SKU {1} at store {2} in delivery {3}: the planned quantity is not a number of units that can be written; "
     "the result tables stop here and the run stops."},
    {kPlanner, 397,
     "Geography {1} in delivery {2}: the handling cost {3} or the mismatch cost {4} of the orders is below 0, so a "
     "cost or penalty in the input is negative or missing; the result tables stop here and the run stops."},
    {kPlanner, 398,
     "Pack {1} has {2} inners per outer, so its structure cannot be written; the result tables stop here and the "
     "run stops."},
    {kPlanner, 617,
     "Size {2} of profile {1} has neither a SKU of the style nor a source size in T_SIZE_TRANSLATION, so its share "
     "cannot be written; the run stops."},
    {kPlanner, 655,
     "Recommended pack {1} for style {3} in delivery {2} was not ordered by any DC; it is left out of the "
     "results."},
    {kPlanner, 656,
     "Recommended multi-style pack {1} in delivery {2} was not ordered by any DC; it is left out of the results."},
    {kPlanner, 657,
     "Recommended pack {1} for style {3} in delivery type {2} was not ordered by any DC; it is left out of the "
     "results."},
    {kPlanner, 658,
     "Recommended multi-style pack {1} in delivery type {2} was not ordered by any DC; it is left out of the "
     "results."},
    {kPlanner, 678,
     "Recommended pack {1} holds fewer than one unit of SKU {2} per inner; the pack is written as it is."},
    {kPlanner, 679, "Pack {1} holds fewer than one unit of SKU {2} per inner; the pack is written as it is."},
    {kPlanner, 161,
     "{1} in table {2} for product {3} at {4} in delivery {5} is missing or not valid; it is treated as not given "
     "(-1)."},
    {kPlanner, 167,
     "{1} in table {2} for product {3} at {4} in delivery {5} is missing, not a number or out of range (a need "
     "lies from 0 to 2147483647 units, an inner size above 0); the row is not applied and the run stops."},
    {kPlanner, 173,
     "Product {2} in table {1} (at {3}) is not a SKU; stock can only be booked on SKUs. The row is not applied and "
     "the run stops."},
    {kPlanner, 184,
     "Every pack constraint fixes an exact quantity, so the order minimums and maximums of REQ_ORDER_QTY_CONSTR "
     "are not applied."},
    {kPlanner, 350,
     "Product key {1} appears more than once in T_PRODUCT_DM (as {2}, and before as {3}); the later row is not "
     "added and the run stops."},
    {kPlanner, 351,
     "Geography key {1} appears more than once in T_GEOGRAPHY_DM (as {2}, and before as {3}); the later row is not "
     "added and the run stops."},
    {kPlanner, 352,
     "{1} in table {2} for product {3} at {4} is missing or not a usable number of units; the row adds no stock."},
    {kPlanner, 353,
     "Geography node {2} named through table {1} is at the store level {3} but is not a store (it is the top node); "
     "the row is not applied to it and the run stops."},
    {kPlanner, 354,
     "{2} in table {1} holds {3} in row {4}, which is not a number that can be used; it is read as missing, and "
     "so is any later such value of the column."},
    {kPlanner, 355,
     "Column {2} of result table {1} would receive {3}, which is not a finite number (an input value out of "
     "range made a cost or quantity overflow); rows with such a value are not written and the run stops."},
    {kPlanner, 356,
     "REQ_SKU_STORE_MIN gives product {1} at {2} in delivery {3} the minimum {4}, but the row reaches no SKU "
     "that a store plans there (a row reaches the SKUs and stores that the hierarchy tables place below its "
     "product and geography node, a node itself only where a row names it as its own parent); the minimum "
     "is not applied."},
    {kPlanner, 358,
     "{2} in table {1} holds the text \"{3}\" in row {4}, which is not a number; it is taken as a value that is not "
     "valid (as a missing one where the column has no rule for that), and so is any later text in the column."},
    {kPlanner, 359,
     "{2} in table {1} holds {3} in row {4}, which is not a whole number; it is read as {5}, its whole part, and "
     "any later such number in the column as its own whole part, without a further message."},
    {kPlanner, 346,
     "{2} in table {1} is empty in row {3}; a key names a product, place, delivery, profile or other record only "
     "when it is given, and no number stands for an empty one, so the row is treated as one whose {2} names "
     "nothing, and so is any later row with {2} empty, without a further message."},
    {kPlanner, 347,
     "{2} in table {1} holds {3} in row {4}, which is not a whole number; a key or code names a product, place, "
     "delivery, size, pack type, profile or other record only as a whole number and is never read as its whole "
     "part, so the row is treated as one whose {2} names nothing (as one without {2} where the column may be left "
     "empty), and so is any later such number in the column, without a further message."},
    {kPlanner, 349,
     "{2} in table {1} holds {3} in row {4}, which is beyond the keys and codes the column can hold ({5} to {6}); "
     "such a number names no product, place, delivery, size, pack type, profile or other record and is never read "
     "as the key at the end of that range, so the row is treated as one whose {2} names nothing (as one without {2} "
     "where the column may be left empty), and so is any later such number in the column, without a further "
     "message."},
    {kPlanner, 363,
     "REQUEST_ID in table REQUEST is {2}; a request id is a whole number from -2147483648 to 2147483647, so the "
     "run goes on with request id {1}, which every result row carries and recommended packs are named after."},
    {kPlanner, 364,
     "{1} in table GLOBAL_SETTING is \"{2}\" in row {3}, which is not a number the setting can take; the value is "
     "not used."},
    {kPlanner, 374,
     "The needs of style {1} in delivery {2} ({4} in table {5}) add up to {3} units over its stores, more than the "
     "2147483647 units a plan of one style can count; the run stops."},
    {kPlanner, 375,
     "{1} {2} in table {3} and {4} {5} in table {6} are both read as {7}: an id keeps at most its first {8} bytes "
     "and nothing from a NUL byte on, so the two cannot be told apart and would be planned as one; the run stops. "
     "Give them ids that differ within their first {8} bytes."},
    {kPlanner, 402,
     "Product {2} is not at the style level {1}; this request type needs REQ_PROD_GEO rows at the style level. The "
     "row is not applied and the run stops."},
    {kPlanner, 403,
     "Geography node {2} is not at the store level {1}; this request type needs REQ_PROD_GEO rows at the store "
     "level. The row is not applied and the run stops."},
    {kPlanner, 405, "Product {2} in table {1} is not in the product hierarchy; the row is not applied and the run stops."},
    {kPlanner, 409,
     "Product {2} in table {1} is not in the product hierarchy (styles must also be named in {3}); the row is not "
     "applied and the run stops."},
    {kPlanner, 411,
     "Product key {1} in T_PROD_HIER_ASSOC_DM is not in T_PRODUCT_DM; the link is not made and the run stops."},
    {kPlanner, 412,
     "Geography node {2} in table {1} is not in the geography hierarchy; the row is not applied and the run stops."},
    {kPlanner, 416, "Product {2} in table {1} is not a known style; the row is not applied and the run stops."},
    {kPlanner, 419, "Delivery {2} in table {1} is not in REQ_DELIVERY; the row is not applied and the run stops."},
    {kPlanner, 432,
     "Style {2} has no SKU of source size {1} (size attribute {4}) requested for delivery {3}; the size is not "
     "planned and the run stops."},
    {kPlanner, 440, "Product {2} in table {1} is not at the style level; the row is not applied and the run stops."},
    {kPlanner, 468, "Geography node {2} in table {1} is not a store; the row is not applied and the run stops."},
    {kPlanner, 470,
     "SIZE_NEED_QTY in REQ_STORE_SIZE_NEED for style {1} at store {2} in delivery {3} is missing, not a number or "
     "2147483648 units or more, which no plan can count; the row is not applied and the run stops."},
    {kPlanner, 472,
     "The store order maximum is below the minimum for store {1}, product {2}, delivery {3} in REQ_PROD_GEO; the "
     "row is not applied and the run stops."},
    {kPlanner, 475,
     "Style {1}: the requested size that stands for standard size {2} falls on a SKU already requested as size "
     "{3}; the SKU keeps size {3}."},
    {kPlanner, 483,
     "Style {2} has no value for the requested attribute {1}; it is scored as UNDEFINED."},
    {kPlanner, 489, "Attribute {1} requested for product {2} is not in ATTRIBUTE_KEYS; the row is ignored."},
    {kPlanner, 500,
     "The store order limits of product {1} at {2} in delivery {3} do not admit its summary need; the need stays as "
     "given."},
    {kPlanner, 520,
     "Geography node {2} in table {1} is not a known store; the row is not applied and the run stops."},
    {kPlanner, 521,
     "SKU {2} in table {1} is not a known SKU-level product; the row is not applied and the run stops."},
    {kPlanner, 522,
     "Source size {1} does not match SKU {2}: the size stands for standard size {3}, the SKU for {4}; the row is not "
     "applied and the run stops."},
    {kPlanner, 523,
     "Store {2} has no REQ_PROD_GEO row for style {3} in delivery {4}, needed by table {1}; the row is not applied "
     "and the run stops."},
    {kPlanner, 524,
     "Store {2} does not carry style {3} in delivery {4} (no REQ_PROD_GEO row), needed by table {1}; the row is not "
     "applied and the run stops."},
    {kPlanner, 608,
     "Product key {2} in table {1} is not a style; the row is not applied and the run stops."},
    {kPlanner, 609,
     "Product key {2} in table {1} is at the SKU level but is not a SKU; the row is not applied and the run stops."},
    {kPlanner, 610, "Geography key {2} in table {1} is not a store; the row is not applied and the run stops."},
    {kPlanner, 612, "Product key {2} in table {1} is not a known product of the level this table needs; the row is not applied and the run stops."},
    {kPlanner, 613,
     "Geography key {2} in table {1} is not a known geography of the level this table needs; the row is not applied and the run stops."},
    {kPlanner, 614, "Internal check {1} failed: a product the input names has no place in the product hierarchy (a SKU without a style, or no top product); the row is not applied and the run stops."},
    {kPlanner, 623,
     "Stock was given in REQ_INVENTORY, so {1} is switched on for the style; its stock now counts against its need."},
    {kPlanner, 641,
     "Style {1}, standard size {2} (source size {5}) at {3} in delivery {4} has more than one need row in "
     "REQ_STORE_SIZE_NEED; the needs are added up."},
    {kPlanner, 686,
     "Style {2} has no SKU of standard size {1} (size attribute {4}) requested for delivery {3}; the row is not "
     "applied and the run stops."},
    {kPlanner, 688,
     "The summed store needs {1} of style {2} in delivery {3} exceed its order maximum; the maximum is lifted."},
    {kPlanner, 689, "Cluster {2} of profile {1} holds no size; the profile is not used."},
    {kPlanner, 476,
     "Style {1} has a store minimum in delivery {2}, but no pack its DC stocks holds the style; the run stops."},
    {kPlanner, 477,
     "{1} is requested at stores of DC {2} in delivery {3}, but no pack that DC stocks holds it; those stores get "
     "none of it."},
    {kPlanner, 513,
     "The order-in maximum lets at most {3} units of style {1} come in for delivery {2}, below its store minimums "
     "{4}; the run stops."},
    {kPlanner, 514,
     "The order-in minimum brings at least {3} units of style {1} in delivery {2}, above its store maximums {4}; "
     "the run stops."},
    {kPlanner, 535,
     "The SKU minimums of style {1} in delivery {2} add up to {3}, above the style's total maximum {4}; the run "
     "stops."},
    {kPlanner, 536,
     "The SKU maximums of style {1} in delivery {2} add up to {3}, below the style's total minimum {4}; the run "
     "stops."},
    {kPlanner, 537,
     "The store minimums of style {1} add up to {2}, above the style's total maximum {3} in delivery {4}; the run "
     "stops."},
    {kPlanner, 538,
     "The store maximums of style {1} add up to {2}, below the style's total minimum {3} in delivery {4}; the run "
     "stops."},
    {kPlanner, 539,
     "The store minimums of style {1} add up to {2}, above its SKU maximums {3} in delivery {4}; the run stops."},
    {kPlanner, 540,
     "The store maximums of style {1} add up to {2}, below its SKU minimums {3} in delivery {4}; the run stops."},
    {kPlanner, 541,
     "The total maximum {1} of {2} in delivery {3} is below the {4} units the DC order-in minimums bring; the run "
     "stops."},
    {kPlanner, 542,
     "The total minimum {1} of {2} in delivery {3} is above the {4} units the DC order-in maximums allow; the run "
     "stops."},
    {kPlanner, 543,
     "Style {1} at store {2} in delivery {3} has minimum {4}, above the {5} units its pack type limits allow; the "
     "run stops."},
    {kPlanner, 544,
     "Style {1} at store {2} in delivery {3} has maximum {4}, below the {5} units its pack type minimums force; the "
     "run stops."},
    {kPlanner, 545,
     "Style {1} in delivery {2} has total minimum {3}, above the {4} units the stores' pack type limits allow; the "
     "run stops."},
    {kPlanner, 546,
     "Style {1} in delivery {2} has total maximum {3}, below the {4} units the stores' pack type minimums force; "
     "the run stops."},
    {kPlanner, 547,
     "SKU {1} in delivery {2} has total minimum {3}, above the {4} units the stores' pack type limits allow; the "
     "run stops."},
    {kPlanner, 548,
     "SKU {1} in delivery {2} has total maximum {3}, below the {4} units the stores' pack type minimums force; the "
     "run stops."},
    {kPlanner, 549,
     "The order-in minimums bring at least {4} inners of pack type {1} from {2} in delivery {3}, above the stores' "
     "pack type maximums {5}; the run stops."},
    {kPlanner, 550,
     "The order-in maximums let at most {4} inners of pack type {1} come from {2} in delivery {3}, below the "
     "stores' pack type minimums {5}; the run stops."},
    {kPlanner, 552,
     "{1} outers of pack {2} were ordered, below the order-in minimum {3} in delivery {4}."},
    {kPlanner, 553,
     "{1} inners of pack type {2} go to store {3} in delivery {4}, below its pack type minimum {5}."},
    {kPlanner, 554, "{1} units of style {2} go to store {3} in delivery {4}, below its minimum {5}."},
    {kPlanner, 555, "{1} units of {2} were ordered, below the total minimum {3} in delivery {4}."},
    {kPlanner, 557,
     "{1} has a total minimum in delivery {2}, but no DC may order a pack that holds it; the run stops."},
    {kPlanner, 564,
     "An order of {1} (outers at a DC, inners at a store) of pack {2} at {3} in delivery {4} is for a pack the DC "
     "does not stock in that delivery."},
    {kPlanner, 575,
     "The orders of style {1} in delivery {2} cover less than half of its store needs; check its packs and limits."},
    {kPlanner, 589,
     "{1} outers of pack {2} were ordered in delivery {3}, above the order-in maximum {4} at {5}."},
    {kPlanner, 590,
     "{1} inners of pack type {2} go to store {4} in delivery {5}, above its pack type maximum {3}."},
    {kPlanner, 591, "{1} units of style {2} go to store {4} in delivery {5}, above its maximum {3}."},
    {kPlanner, 592, "{1} units of {2} were ordered, above the total maximum {3} in delivery {4}."},
    {kPlanner, 598,
     "The total maximum {1} of style {2}, size {3} in delivery {4} is below the {5} units the DC order-in minimums "
     "bring; the run stops."},
    {kPlanner, 599,
     "Style {1}, size {2} has a total minimum in delivery {3}, but no DC may order a pack that holds it; the run "
     "stops."},
    {kPlanner, 600,
     "The total minimum {1} of style {2}, size {3} in delivery {4} is above the {5} units the DC order-in maximums "
     "allow; the run stops."},
    {kPlanner, 601,
     "Style {1}, size {2} in delivery {3} has total minimum {4}, above the {5} units the stores' pack type limits "
     "allow; the run stops."},
    {kPlanner, 602,
     "Style {1}, size {2} in delivery {3} has total maximum {4}, below the {5} units the stores' pack type minimums "
     "force; the run stops."},
    {kPlanner, 603,
     "{1} units of style {2}, size {3} were ordered, above the total maximum {4} in delivery {5}."},
    {kPlanner, 604,
     "{1} units of style {2}, size {3} were ordered, below the total minimum {4} in delivery {5}."},
    {kPlanner, 605,
     "Style {1}, size {2} is requested at stores of DC {3} in delivery {4}, but no pack that DC stocks holds it; "
     "those stores get none of it."},
    {kPlanner, 630,
     "{1} units of SKU {2} go to store {3} in delivery {5}, below its minimum {4}."},
    {kPlanner, 632,
     "The store minimums of style {1} in delivery {2} add up to {3}, above its SKU maximums {4}; the run stops."},
    {kPlanner, 635,
     "At {1}, the order-in maximums let at most {4} units of {2} come in for delivery {3}, below its store SKU "
     "minimums {5}; the run stops."},
    {kPlanner, 636,
     "SKU {1} at store {2} in delivery {3} has minimum {4}, above the {5} units its pack type limits allow; the run "
     "stops."},
    {kPlanner, 638,
     "At {1}, the order-in maximums let at most {5} units of style {2}, size {3} come in for delivery {4}, below "
     "its store minimums {6}; the run stops."},
    {kPlanner, 639,
     "Style {1}, size {2} at store {3} in delivery {4} has minimum {5}, above the {6} units its pack type limits "
     "allow; the run stops."},
    {kPlanner, 640,
     "{1} units of style {2}, size {3} go to store {4} in delivery {5}, below its minimum {6}."},
    {kPlanner, 660,
     "The total minimum {1} of style {2} in delivery {3} is above the {4} units the DC order-in maximums allow; "
     "recommended packs are expected to cover it."},
    {kPlanner, 661,
     "The total maximum {1} of style {2}, size {3} in delivery {4} is below the {5} units the DC order-in minimums "
     "bring; recommended packs are expected to cover it."},
    {kPlanner, 662,
     "The total maximum {1} of SKU {2} in delivery {3} is below the {4} units the DC order-in minimums bring; "
     "recommended packs are expected to cover it."},
    {kPlanner, 663,
     "Style {1}, size {2} has a total minimum in delivery {3}, but no DC may order a pack that holds it yet; "
     "recommended packs are expected to cover it."},
    {kPlanner, 664,
     "SKU {1} has a total minimum in delivery {2}, but no DC may order a pack that holds it yet; recommended packs "
     "are expected to cover it."},
    {kPlanner, 665,
     "The total minimum {1} of style {2}, size {3} in delivery {4} is above the {5} units the DC order-in maximums "
     "allow; recommended packs are expected to cover it."},
    {kPlanner, 666,
     "The total minimum {1} of SKU {2} in delivery {3} is above the {4} units the DC order-in maximums allow; "
     "recommended packs are expected to cover it."},
    {kPlanner, 667,
     "Style {1} has a total minimum in delivery {2}, but no DC may order a pack that holds it yet; recommended "
     "packs are expected to cover it."},
    {kPlanner, 698,
     "{1} units of SKU {2} go to store {3} in delivery {5}, below its minimum {4}, which must be met; the run "
     "stops."},
    {kPlanner, 699,
     "{1} units of style {2}, size {3} go to store {4} in delivery {5}, below its minimum {6}, which must be met; "
     "the run stops."},
    {kPlanner, 163,
     "{1} in table {2} for product {3} is not valid; it is treated as not given, so PROFILE_APPLY_SETTING or the "
     "default applies."},
    {kPlanner, 380,
     "Product {2} below product key {3} in table {1} is at the style level but is not a style; the row's settings "
     "are not applied to it."},
    {kPlanner, 381,
     "The sizes requested of style {1} at store {4} in delivery {5} have no share in cluster {3} of profile {2}; "
     "none of the style's need reaches a size."},
    {kPlanner, 382,
     "Style {1} in delivery type {2}: bringing the candidate packs within the pack limits took {3} rounds without "
     "success ({4} recommended, {5} vendor, {6} packs in all remain); the reduction stops there and keeps them."},
    {kPlanner, 423,
     "Style {1} is requested at store {2}, but none of its sizes is; its need cannot be split over sizes and the "
     "run stops."},
    {kPlanner, 452,
     "The best size profile {2} for style {3} at store {4} in delivery {5} scores {6}, below the minimum score "
     "{1}; no profile is chosen."},
    {kPlanner, 459,
     "Profile {1} chosen for style {2} at store {3} in delivery {4} is a near match: its sizes are not exactly the "
     "sizes requested."},
    {kPlanner, 484, "Profile {1} has no average cluster (cluster {2}); it is not attached as a size set."},
    {kPlanner, 491,
     "The size profile chosen for style {1} at store {2} is not valid on the delivery date {3}: it is valid from "
     "{4} to {5}."},
    {kPlanner, 495, "Store {1} is in no cluster of profile {2}; the profile's average cluster serves it."},
    {kPlanner, 515,
     "The stock of style {1} at store {2} in delivery {3} is above its gross need; the net need is 0 and the gross "
     "need becomes the stock."},
    {kPlanner, 367,
     "Store {1} in delivery {2}: pack {4} could take up to {5} inners before it alone covers the need of a SKU it "
     "holds; the search for a pack of {3} units per inner to go with it tries one in every {6} of those inner "
     "counts ({7} of them) instead of each one."},
    {kPlanner, 383,
     "Pack {1} in delivery {2}: whole outers within the vendor's limits would need {3} more inners ({4} units) at "
     "once, more than the {5} units one rounding places; instead the order is rounded down to whole outers, "
     "taking {6} inners away from the stores."},
    {kPlanner, 384,
     "Pack {1} at DC {6} in delivery {2}: whole outers within the DC's limits would need {3} more inners ({4} "
     "units) at once, more than the {5} units one rounding places; instead the DC's order is rounded down to "
     "whole outers, taking {7} inners away from its stores."},
    {kPlanner, 385,
     "Store {1} in delivery {2}: the search for its packs made {3} moves without settling; it stops there and "
     "keeps the order it reached."},
    {kPlanner, 386,
     "Pack {1} at DC {2} in delivery {3}: rounding to whole outers took {4} steps without settling; it stops there "
     "and keeps the order it reached."},
    {kPlanner, 387,
     "Store {1} in delivery {2}: repairing its order limit of {3} took {4} moves without settling; the repair stops "
     "there and the limit may stay broken."},
    {kPlanner, 388,
     "Store {1} in delivery {2}: repairing its limit of {3} took {4} moves without settling; the repair stops there "
     "and the limit may stay broken."},
    {kPlanner, 389,
     "Store {1} in delivery {2}: improving the order of style {3} with single inners took {4} passes without "
     "settling; it stops there and keeps the order it reached."},
    {kPlanner, 399,
     "{1} is set for this delivery, but the unit offers no bulk pack to fill what a prepack cannot; prepacks are "
     "chosen without the eligibility check."},
    {kPlanner, 692,
     "Pack {2} at DC {1} in delivery {3}: no store of the DC can take or give up an inner of the pack, so the DC's "
     "order of it cannot be rounded to whole outers there."},
    {kPlanner, 307,
     "The optimizer's value {2} for {1} is not a number of outers or inners that can be ordered; the unit's plan "
     "is not written and the run stops."},
    {kPlanner, 561, "Recommended pack {1} has {2} units per inner, which is not an allowed inner size of delivery {3}."},
    {kPlanner, 562,
     "Recommended pack {1} holds {2} units per outer, more than the largest outer allowed in delivery {3}."},
    {kPlanner, 563,
     "{1} recommended pack configurations are kept in delivery {2}, more than the {3} allowed."},
    {kPlanner, 576, "Pack {1} in delivery {2} holds a SKU of another style than the style it was recommended for."},
    {kPlanner, 690,
     "The packs kept in delivery {2} ({1} recommended) use more vendor pack configurations than the {3} allowed."},
    {kPlanner, 691,
     "{1} recommended packs are kept in delivery {2}, and with the vendor packs more configurations than the {3} "
     "allowed."},
    {kPlanner, 694,
     "More than {1} pack configurations are kept in delivery {2}; additional configurations are allowed, up to {3}."},
    {kPlanner, 695,
     "More than {1} pack configurations are kept in delivery type {2}; additional configurations are allowed, up to "
     "{3}."},
    {kPlanner, 696,
     "More than {1} pack configurations in all are kept in delivery {2}; additional configurations are allowed, up "
     "to {3}."},
    {kPlanner, 697,
     "More than {1} pack configurations in all are kept in delivery type {2}; additional configurations are "
     "allowed, up to {3}."},
    {kPlanner, 391,
     "MILP instance {1} is refused and not solved: {2} is beyond what the solver computes with (costs and "
     "coefficients below 1e25 in size, bounds below 1e27; a larger upper bound means none)."},
    {kPlanner, 392, "The start solution offered to MILP instance {1} is not used ({2}); the search starts without it."},
    {kPlanner, 393,
     "The heuristic callback of MILP instance {1} returned code {2} at node {3}; the search goes on, with the plan "
     "it handed over if that plan meets the problem."},
    {kPlanner, 394, "The solver of MILP instance {1} failed during the solve; it reports status {2}."},
    {kPlanner, 378, "The solver of MILP instance {1} failed during the solve on an error of its own ({2}); it "
                    "reports status {3}."},
    {kPlanner, 379,
     "The best plan that the search of MILP instance {1} found does not come back to the problem as loaded ({2}); "
     "the best plan checked against that problem, at objective {3}, is used instead."},
    {kPlanner, 390,
     "The best plan that the search of MILP instance {1} found does not come back to the problem as loaded ({2}); "
     "no other plan is known, so the solve ends without one."},
    // Pack recommendation tables and their checks. The second number of each
    // pair is used once deliveries are grouped by REQ_PACKREC_DELIVERY_TYPE and
    // names the delivery type where the first names the delivery.
    {kPlanner, 165,
     "{1} in table {2} for product {3} in delivery {4} is not 0, 1 or -1; the global setting is used instead."},
    {kPlanner, 168, "{1} in table {2} for product {3} in delivery {4} is not valid; the run stops."},
    {kPlanner, 172, "{1} in table {2} for product {3} in delivery {4} is not valid; the value {5} is used."},
    {kPlanner, 181,
     "{1} in table {2} for product {3} is not valid (row keys {4} {5}, delivery types grouped); the run stops."},
    {kPlanner, 182,
     "{1} in table {2} for product {3} in delivery type {4} is not valid; the value {5} is used."},
    {kPlanner, 183,
     "{1} in table {2} for product {3} in delivery type {4} is not valid; the global setting or the default is "
     "used instead."},
    {kPlanner, 533,
     "{3} for product {1} in delivery {2} is missing or out of range while packs are broken (a cost must be 0 "
     "or more, a discount rate from 0 to 1); it is not used."},
    {kPlanner, 559,
     "Inner size {1} for product {2} in delivery {3} is not among the setting's inner sizes in REQ_PACKREC_INNER; "
     "the row is not applied and the run stops."},
    {kPlanner, 573,
     "Inner size {1} for product {2} in delivery {3} is larger than the outer maximum {4} of a setting that breaks "
     "packs."},
    {kPlanner, 577,
     "Product {1} in delivery {2} allows no recommended, vendor or total packs; REC_PACK_ORDER_MIN is not used."},
    {kPlanner, 619,
     "Inner size {2} in table {1} for delivery {3} is taken by no pack recommendation setting; the row has no "
     "effect."},
    {kPlanner, 620,
     "The row of table {1} for inner size {2} at {3} in delivery {4} sets no handling cost; the row has no effect."},
    {kPlanner, 621,
     "Delivery type {2} in table {1} is not in REQ_PACKREC_DELIVERY_TYPE; the row is not applied and the run "
     "stops."},
    {kPlanner, 622,
     "The pack recommendation settings of delivery type {1} differ between its deliveries in {2}; the run stops."},
    {kPlanner, 624, "Style {1} has no size {2}, which style {3} uses; packs shared by them cannot hold that size."},
    {kPlanner, 625,
     "Style {1} has no size in common with the other styles of its shared pack configuration; the run stops."},
    {kPlanner, 653,
     "Delivery {2} in table {1} has no pack recommendation setting in REQ_PACKREC_SETTING; the row is not applied "
     "and the run stops."},
    {kPlanner, 659, "Product {2} in table {1} is below the style level; its settings reach no style."},
    {kPlanner, 668,
     "Subsetting attribute {1} for product {2} in delivery {3} is not in ATTRIBUTE_KEYS; all SKUs form one "
     "group."},
    {kPlanner, 669,
     "Product {1} in delivery type {2} allows no recommended, vendor or total packs; REC_PACK_ORDER_MIN is not "
     "used."},
    {kPlanner, 670,
     "{3} for product {1} in delivery type {2} is missing or out of range while packs are broken (a cost must "
     "be 0 or more, a discount rate from 0 to 1); it is not used."},
    {kPlanner, 672,
     "Inner sizes or costs for delivery type {1} come before any row of REQ_PACKREC_SETTING; the row is not "
     "applied and the run stops."},
    {kPlanner, 673,
     "A style below product {1} has no pack recommendation setting for delivery {2}; the row is not applied and the "
     "run stops."},
    {kPlanner, 674,
     "A style below product {1} has no pack recommendation setting for delivery type {2}; the row is not applied "
     "and the run stops."},
    {kPlanner, 675,
     "Inner size {2} in table {1} for delivery type {3} is taken by no pack recommendation setting; the row has no "
     "effect."},
    {kPlanner, 676,
     "Inner size {1} for product {2} in delivery type {3} is not among the setting's inner sizes in "
     "REQ_PACKREC_INNER; the row is not applied and the run stops."},
    {kPlanner, 677,
     "The row of table {1} for inner size {2} at {3} in delivery type {4} sets no handling cost; the row has no "
     "effect."},
    {kPlanner, 682,
     "Subsetting attribute {1} for product {2} in delivery type {3} is not in ATTRIBUTE_KEYS; all SKUs form one "
     "group."},
    {kPlanner, 683,
     "No selection of recommended packs for style {2} in delivery {3} is ordered at least {1} times per pack; no "
     "packs are recommended and the run stops."},
    {kPlanner, 684,
     "Product {3} in delivery {5} has {2} values of subsetting attribute {1}, more than its {4} recommended packs."},
    {kPlanner, 685,
     "Product {3} in delivery type {5} has {2} values of subsetting attribute {1}, more than its {4} recommended "
     "packs."},
    {kPlanner, 693,
     "Subsetting attribute {1} is not used: shared pack configurations and multi-style packs are both on."},
    {kSettings, 171, "{1} in table {2} is missing or not valid; the solver setting {3} is used."},
    {kStops, 519,
     "The share of source size {3} in cluster {2} of profile {1} in REQ_PROFILE_CLUSTER_CONTRIB is missing or not "
     "between 0 and 1; the row is not applied and the run stops."},
};

}  // namespace

// Converts the array to a read-only view of all its entries, in the order they are written above.
// No entries are copied. The view refers to the array itself, which is constexpr at namespace
// scope and so has static storage. The view therefore stays valid for the whole run, and it is
// ready before any dynamic initialization in other files. The anonymous namespace keeps kMessages
// out of other files, so this function is the only way to reach the entries.
std::span<const MessageEntry> message_entries() { return kMessages; }

}  // namespace zdl::host
