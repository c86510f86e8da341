/*
 * Tests store SKU delivery records, which hold an SKU's need at one store and delivery, over and
 * under penalties and cost settings, and turn these into piecewise penalty ranges used to price a
 * quantity. Settings are percent-of-need points with a rate; building the ranges uses them or the
 * run's default rates, fills in penalties left unset, and stops the run with error 434 when a
 * side's rates fall moving away from the fit. Pricing then walks the pieces for the units short or
 * over, scaled by a mismatch factor and the side's factor. Other cases cover the request's count
 * of unset penalties, setting order, sharing of default settings, accessors and dump output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cost_setting.h"
#include "error_handler.h"
#include "penalty_range.h"
#include "store_test_model.h"

using zdl::test::StoreModel;

namespace {

// One penalty piece: units short or over, counted outward from the fit between from and to, each
// priced at cost.
struct Piece {
    double from, to, cost;
};

// A setting as passed to store_sku_deliv_add_cost_setting: the mismatch percent where it starts
// (negative when short) and its rate, a fraction of that side's maximum penalty.
struct Setting {
    double pct, rate;
};

// Copies the first size ranges into Pieces so a whole side can be compared in one call.
std::vector<Piece> pieces(const penalty_range *items, int32_t size)
{
    std::vector<Piece> out;
    for (int32_t i = 0; i < size; ++i) out.push_back({items[i].from_qty, items[i].to_qty, items[i].cost});
    return out;
}

void expect_pieces(const std::vector<Piece> &got, const std::vector<Piece> &want, const char *side)
{
    // ASSERT returns from this helper on a count mismatch, so the loop never reads past either
    // vector.
    ASSERT_EQ(got.size(), want.size()) << side;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].from, want[i].from) << side << " piece " << i;
        EXPECT_DOUBLE_EQ(got[i].to, want[i].to) << side << " piece " << i;
        EXPECT_DOUBLE_EQ(got[i].cost, want[i].cost) << side << " piece " << i;
    }
}

// Marks the to_qty of a piece with no upper end, such as the outermost over piece.
const double OPEN = PENALTY_RANGE_OPEN;

}  // namespace

TEST(StoreSkuDelivery, NewRecordDefaults)
{
    StoreModel m;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 0.0);
    EXPECT_EQ(x->store, m.s);
    EXPECT_EQ(x->delivery, m.d);
    EXPECT_EQ(x->store_style_delivery, nullptr);
    EXPECT_EQ(x->need, 0.0);
    EXPECT_EQ(x->optimal_qty, 0.0);
    // -1 marks a penalty as unset, which the request's penalties_unset counts.
    EXPECT_EQ(x->max_over_penalty, -1.0);
    EXPECT_EQ(x->max_under_penalty, -1.0);
    EXPECT_EQ(x->requested, 1);
    EXPECT_EQ(x->order_min, -1);
    EXPECT_EQ(x->order_min_prod_lvl, -1);
    EXPECT_EQ(x->order_min_geo_lvl, -1);
    /* The cost lists are empty until something is added to them. */
    EXPECT_EQ(x->cost_settings_size, 0);
    EXPECT_EQ(x->over_penalties_size, 0);
    EXPECT_EQ(x->under_penalties_size, 0);
    // With no ranges and no penalties, 3 units against a need of 0 cost nothing.
    EXPECT_EQ(store_sku_deliv_calc_cost(x, 3, 0.0, 1, 1, 1), 0.0);
}

TEST(StoreSkuDelivery, CostListsAreMadeOnlyForRunsThatPrice)
{
    // Built with 0, the model leaves all three lists null rather than empty.
    StoreModel m(0);
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 0.0);
    EXPECT_EQ(x->cost_settings, nullptr);
    EXPECT_EQ(x->over_penalties, nullptr);
    EXPECT_EQ(x->under_penalties, nullptr);
}

TEST(StoreSkuDelivery, PenaltyRangesFromSettings)
{
    // Each case names the run's default-rate mode, the need, the settings to add, and the under
    // and over pieces expected.
    struct Case {
        const char *name;
        int mode;
        double need;
        std::vector<Setting> settings;
        std::vector<Piece> under, over;
    };
    /* U = 2, O = 3 throughout. */
    const Case cases[] = {
        {"default rates in 25 % steps",
         1,
         100,
         {},
         {{0, 25, 0.5}, {25, 50, 1.0}, {50, 75, 1.5}, {75, 100, 2.0}},
         {{0, 25, 0.75}, {25, 50, 1.5}, {50, 75, 2.25}, {75, OPEN, 3.0}}},
        {"mode 0 without settings", 0, 100, {}, {{0, 100, 2}}, {{0, OPEN, 3}}},
        {"need 0 ignores the settings", 1, 0, {{-0.5, 0.5}, {0.2, 0.5}}, {{0, OPEN, 2}}, {{0, OPEN, 3}}},
        {"negative need without settings", 2, -4, {}, {{0, OPEN, 2}}, {{0, OPEN, 3}}},
        {"one setting at the exact fit", 0, 100, {{0.0, 0.5}}, {{0, 100, 2}}, {{0, OPEN, 1.5}}},
        {"one setting above the fit leaves a free piece",
         0,
         100,
         {{0.2, 0.5}},
         {{0, 100, 2}},
         {{0, 20, 0}, {20, OPEN, 1.5}}},
        {"under and over settings",
         0,
         100,
         {{-0.5, 0.5}, {0.2, 0.5}},
         {{0, 50, 1.0}, {50, 100, 2}},
         {{0, 20, 0}, {20, OPEN, 1.5}}},
        {"whole shortage first, then the fit",
         0,
         40,
         {{-1.0, 0.9}, {0.0, 0.5}},
         {{0, 40, 2}},
         {{0, OPEN, 1.5}}},
        {"settings all below the fit close at the fit",
         0,
         100,
         {{-0.6, 1.0}, {-0.3, 0.4}},
         {{0, 30, 0.8}, {30, 60, 2}, {60, 100, 2}},
         {{0, OPEN, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoreModel m;
        // Mode 1 with no settings makes 25 % steps: shortage 0 to 25 costs 0.25 × 2 = 0.5 and 75
        // to 100 costs the full 2; over 0 to 25 costs 0.75 and from 75 on runs open at 3. Mode 0
        // gives one full-penalty piece a side, and a need of 0 or less gives an open piece a side
        // whatever the settings.
        m.r->options->mismatch_rate_default = c.mode;
        store_sku_delivery *x = m.sskud(m.make_sku("K1"), c.need);
        store_sku_deliv_set_penalty(x, 3.0, 2.0);
        for (const Setting &s : c.settings) store_sku_deliv_add_cost_setting(x, s.pct, s.rate);
        // In "settings all below the fit", -0.3 at rate 0.4 prices shortage 0 to 30 at 0.8, -0.6
        // at 1.0 prices 30 to 60 at 2, and the rest up to the need goes at the full 2; over units
        // short of the first over setting, such as 0 to 20 before 0.2, cost 0.
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
        expect_pieces(pieces(x->under_penalties, x->under_penalties_size), c.under, "under");
        expect_pieces(pieces(x->over_penalties, x->over_penalties_size), c.over, "over");
        // None of these rates fall moving away from the fit, so no case stops the run.
        EXPECT_EQ(terminate_flg, 0);
        for (int32_t i = 0; i < x->under_penalties_size; ++i)
            EXPECT_EQ(x->under_penalties[i].type, PENALTY_RANGE_UNDER);
        for (int32_t i = 0; i < x->over_penalties_size; ++i)
            EXPECT_EQ(x->over_penalties[i].type, PENALTY_RANGE_OVER);
    }
}

TEST(StoreSkuDelivery, TenPercentDefaultRates)
{
    // Mode 2 makes 10 % steps, 20 settings in all; with need 50 and both penalties 1, each piece
    // is 5 units wide and piece i costs (i + 1) / 10.
    StoreModel m;
    m.r->options->mismatch_rate_default = 2;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 50);
    store_sku_deliv_set_penalty(x, 1.0, 1.0);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    EXPECT_EQ(x->cost_settings_size, 20);
    ASSERT_EQ(x->under_penalties_size, 10);
    ASSERT_EQ(x->over_penalties_size, 10);
    /* Each tenth of the need short or over costs one more tenth of the
     * full penalty than the tenth before. */
    for (int i = 0; i < 10; ++i) {
        const penalty_range *u = &x->under_penalties[i];
        const penalty_range *o = &x->over_penalties[i];
        EXPECT_NEAR(u->from_qty, 5.0 * i, 1e-9) << i;
        EXPECT_NEAR(u->cost, (i + 1) / 10.0, 1e-9) << i;
        EXPECT_NEAR(o->from_qty, 5.0 * i, 1e-9) << i;
        EXPECT_NEAR(o->cost, (i + 1) / 10.0, 1e-9) << i;
    }
    // Only the outermost over piece is open.
    EXPECT_EQ(x->over_penalties[9].to_qty, OPEN);
}

TEST(StoreSkuDelivery, RebuildKeepsTheDefaultSettingsOnceAndUnsetPenaltiesAtOne)
{
    StoreModel m;
    m.r->options->mismatch_rate_default = 1;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 100);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    // No penalty was set, so the build fills both in at 1.0.
    EXPECT_EQ(x->max_over_penalty, 1.0);
    EXPECT_EQ(x->max_under_penalty, 1.0);
    std::vector<Piece> under = pieces(x->under_penalties, x->under_penalties_size);
    std::vector<Piece> over = pieces(x->over_penalties, x->over_penalties_size);

    /* Other scales on the second build change nothing: the settings the
     * first build made are used as they are. */
    store_sku_deliv_calc_penalty_ranges(x, 7.0, 9.0);
    // The count stays at 8, so the second build makes no further default settings.
    EXPECT_EQ(x->cost_settings_size, 8);
    EXPECT_EQ(x->max_over_penalty, 1.0);
    expect_pieces(pieces(x->under_penalties, x->under_penalties_size), under, "under");
    expect_pieces(pieces(x->over_penalties, x->over_penalties_size), over, "over");
}

// The request counts penalties at -1 through every way they are set, so
// that a run where all were given skips the pass that fills them in.
TEST(StoreSkuDelivery, RequestCountsUnsetPenalties)
{
    StoreModel m;
    int64_t before = m.r->penalties_unset;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 100);
    store_sku_delivery *y = m.sskud(m.make_sku("K2"), 100);
    // Each new record adds 2 unset penalties, its over and its under.
    EXPECT_EQ(m.r->penalties_unset, before + 4);
    store_sku_deliv_set_max_over_penalty(x, 2.0);
    store_sku_deliv_set_max_over_penalty(x, 3.0);
    // Setting an already set penalty changes no count, so only the first of the two calls counts
    // down.
    EXPECT_EQ(m.r->penalties_unset, before + 3);
    // Over first, under second; -1 leaves y's under unset, so only one comes off.
    store_sku_deliv_set_penalty(y, 2.0, -1.0);
    EXPECT_EQ(m.r->penalties_unset, before + 2);
    // Going back to -1 counts x's over penalty as unset again.
    store_sku_deliv_set_max_over_penalty(x, -1.0);
    EXPECT_EQ(m.r->penalties_unset, before + 3);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    store_sku_deliv_set_max_under_penalty(y, 4.0);
    // Building x's ranges filled its two unset penalties and y's under took the last, so the count
    // is back where it began.
    EXPECT_EQ(m.r->penalties_unset, before);
}

TEST(StoreSkuDelivery, SettingsKeepAscendingOrderNewestFirstAmongEquals)
{
    StoreModel m;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 10);
    // Settings are kept sorted by percent, and among equal percents the latest added goes first,
    // so 0.3 lands before the older 0.1.
    store_sku_deliv_add_cost_setting(x, 0.5, 0.1);
    store_sku_deliv_add_cost_setting(x, -0.5, 0.2);
    store_sku_deliv_add_cost_setting(x, 0.5, 0.3);
    ASSERT_EQ(x->cost_settings_size, 3);
    EXPECT_EQ(x->cost_settings[0].apply_rate, 0.2);
    EXPECT_EQ(x->cost_settings[1].apply_rate, 0.3);
    EXPECT_EQ(x->cost_settings[2].apply_rate, 0.1);
}

TEST(StoreSkuDelivery, RatesThatEaseStopTheRunWithMessage434)
{
    struct Case {
        const char *name;
        std::vector<Setting> settings;
        std::vector<Piece> under, over;
    };
    // First case: the under rate is 0.5 at -50 % and 0.8 at -20 %, so it falls moving outward;
    // second: the over rate falls from 0.8 at 10 % to 0.5 at 30 %.
    const Case cases[] = {
        {"under rate rises towards the fit", {{-0.5, 0.5}, {-0.2, 0.8}}, {{50, 100, 2}}, {}},
        {"over rate falls away from the fit", {{0.1, 0.8}, {0.3, 0.5}}, {{0, 100, 2}}, {{0, 10, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoreModel m;
        sku *k = m.make_sku("SKU-9");
        store_sku_delivery *x = m.sskud(k, 100);
        store_sku_deliv_set_penalty(x, 3.0, 2.0);
        for (const Setting &s : c.settings) store_sku_deliv_add_cost_setting(x, s.pct, s.rate);

        // run returns false, while the build records error 434 and sets terminate_flg and rc to
        // fatal.
        EXPECT_FALSE(m.host.run([&] { store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0); }));
        EXPECT_EQ(terminate_flg, 1);
        EXPECT_EQ(rc, RC_FATAL);
        ASSERT_EQ(m.r->error_handler->errors_size, 1);
        error *e = GET_ARRAY_LIST(m.r->error_handler->errors, error *, 0);
        EXPECT_EQ(e->sk, 434);
        EXPECT_EQ(e->product, k->product);
        EXPECT_EQ(e->geo, m.s->geo);
        EXPECT_EQ(e->delivery, m.d);
        std::string text = e->text;
        for (const char *id : {"product SKU-9", "store S1", "delivery 7"}) EXPECT_NE(text.find(id), std::string::npos) << text;
        // The pieces show how far the build got: only the outermost under piece in the first case,
        // and the whole under side plus the free over piece 0 to 10 in the second.
        expect_pieces(pieces(x->under_penalties, x->under_penalties_size), c.under, "under");
        expect_pieces(pieces(x->over_penalties, x->over_penalties_size), c.over, "over");
    }
}

TEST(StoreSkuDelivery, StepsAcrossTheFitAreNotCompared)
{
    /* Rates may drop when a setting steps from the under side (or the fit
     * itself) to the over side. */
    StoreModel m;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 100);
    store_sku_deliv_set_penalty(x, 1.0, 1.0);
    store_sku_deliv_add_cost_setting(x, -0.2, 0.9);
    store_sku_deliv_add_cost_setting(x, 0.0, 1.0);
    store_sku_deliv_add_cost_setting(x, 0.2, 0.3);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    EXPECT_EQ(terminate_flg, 0);
    EXPECT_EQ(m.r->error_handler->errors_size, 0);
    // The fit setting prices the first 20 units over at 1.0, and the 0.2 setting's lower 0.3 runs
    // open from there.
    expect_pieces(pieces(x->over_penalties, x->over_penalties_size), {{0, 20, 1.0}, {20, OPEN, 0.3}}, "over");
}

TEST(StoreSkuDelivery, VirtualSkuNamesItsFirstActualSkuOrPassesSilently)
{
    {
        StoreModel m;
        sku *a = m.make_sku("ACT-A");
        sku *b = m.make_sku("ACT-B");
        // A virtual SKU made of two actual SKUs; the rates fall moving outward, and the error's
        // text gives the first actual SKU's id, not the virtual one's.
        sku *v = m.make_virtual("VIRT", {a, b});
        store_sku_delivery *x = m.sskud(v, 100);
        store_sku_deliv_add_cost_setting(x, -0.5, 0.5);
        store_sku_deliv_add_cost_setting(x, -0.2, 0.8);
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
        ASSERT_EQ(m.r->error_handler->errors_size, 1);
        std::string text = GET_ARRAY_LIST(m.r->error_handler->errors, error *, 0)->text;
        EXPECT_NE(text.find("ACT-A"), std::string::npos) << text;
        EXPECT_EQ(text.find("VIRT"), std::string::npos) << text;
    }
    {
        /* With no actual SKU to name, the setting is used as given. */
        StoreModel m;
        sku *v = m.make_virtual("VIRT", {});
        store_sku_delivery *x = m.sskud(v, 100);
        store_sku_deliv_set_penalty(x, 3.0, 2.0);
        store_sku_deliv_add_cost_setting(x, -0.5, 0.5);
        store_sku_deliv_add_cost_setting(x, -0.2, 0.8);
        store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
        EXPECT_EQ(m.r->error_handler->errors_size, 0);
        EXPECT_EQ(terminate_flg, 0);
        expect_pieces(pieces(x->under_penalties, x->under_penalties_size),
                      {{0, 20, 1.6}, {20, 50, 1.0}, {50, 100, 2}}, "under");
        expect_pieces(pieces(x->over_penalties, x->over_penalties_size), {{0, OPEN, 3}}, "over");
    }
}

TEST(StoreSkuDelivery, CostOfAQuantity)
{
    struct Case {
        const char *name;
        int qty;
        // Quantity priced, the need it is priced against, the mismatch, over and under factors,
        // and the cost expected.
        double need, mismatch_f, over_f, under_f, expected;
    };
    /* The ranges of the 25 % default rates with N 100, U 2, O 3. */
    const Case cases[] = {
        {"short 40", 60, 100, 1, 1, 1, 25 * 0.5 + 15 * 1.0},
        {"over 30", 130, 100, 1, 1, 1, 25 * 0.75 + 5 * 1.5},
        {"nothing at all", 0, 100, 1, 1, 1, 25 * (0.5 + 1.0 + 1.5 + 2.0)},
        {"double the need", 200, 100, 1, 1, 1, 25 * (0.75 + 1.5 + 2.25) + 25 * 3.0},
        {"far over runs on the open piece", 300, 100, 1, 1, 1, 25 * (0.75 + 1.5 + 2.25) + 125 * 3.0},
        {"exact", 100, 100, 1, 1, 1, 0},
        {"within the tolerance of the need", 100, 100.000005, 1, 1, 1, 0},
        {"factors on the over side", 130, 100, 2, 3, 5, 2 * 3 * 26.25},
        {"factors on the under side", 60, 100, 2, 3, 5, 2 * 5 * 27.5},
        {"priced against another need", 60, 80, 1, 1, 1, 20 * 0.5},
    };
    StoreModel m;
    m.r->options->mismatch_rate_default = 1;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 100);
    store_sku_deliv_set_penalty(x, 3.0, 2.0);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    // "Over 30" takes 25 units at 0.75 and 5 at 1.5 = 26.25, which factors 2, 3, 5 turn into 26.25
    // × 2 × 3 with the under factor unused; "priced against another need" uses the need-100
    // ranges, so 20 short falls wholly in the first piece, 20 × 0.5.
    for (const Case &c : cases)
        EXPECT_NEAR(store_sku_deliv_calc_cost(x, c.qty, c.need, c.mismatch_f, c.over_f, c.under_f), c.expected, 1e-9)
            << c.name;
}

TEST(StoreSkuDelivery, OnePiecePerSidePricesAtTheMaximumPenalties)
{
    /* A single setting at the fit with rate 0.5 still prices over units at
     * the full over penalty: with one piece a side the pieces are not read. */
    StoreModel m;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 100);
    store_sku_deliv_set_penalty(x, 3.0, 2.0);
    store_sku_deliv_add_cost_setting(x, 0.0, 0.5);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    ASSERT_EQ(x->over_penalties_size, 1);
    ASSERT_EQ(x->under_penalties_size, 1);
    // 10 over × the full over penalty 3 = 30, not the piece's 1.5.
    EXPECT_DOUBLE_EQ(store_sku_deliv_calc_cost(x, 110, 100, 1, 1, 1), 30.0);
    EXPECT_DOUBLE_EQ(store_sku_deliv_calc_cost(x, 90, 100, 1, 1, 1), 20.0);
    // 10 short × 2 × mismatch factor 2 × under factor 3 = 120; the over factor 7 is unused.
    EXPECT_DOUBLE_EQ(store_sku_deliv_calc_cost(x, 90, 100, 2, 7, 3), 10 * (2.0 * 2 * 3));

    /* A need of 0 has open pieces on both sides: any unit is over. */
    store_sku_deliv_set_need(x, 0.0);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    // All 5 units are over at 3, giving 15, and zero units cost nothing.
    EXPECT_DOUBLE_EQ(store_sku_deliv_calc_cost(x, 5, 0.0, 1, 1, 1), 15.0);
    EXPECT_DOUBLE_EQ(store_sku_deliv_calc_cost(x, 0, 0.0, 1, 1, 1), 0.0);
}

TEST(StoreSkuDelivery, CurrentMismatchFollowsTheRunFactors)
{
    StoreModel m;
    m.r->options->mismatch_penalty_factor = 2.0;
    m.r->options->over_penalty_factor = 1.5;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 10);
    store_sku_deliv_set_penalty(x, 3.0, 2.0);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    store_sku_deliv_update_current_mismatch(x, 14);
    EXPECT_EQ(store_sku_deliv_get_optimal_qty(x), 14.0);
    // 14 against a need of 10 is 4 over, priced 4 × 3 × mismatch factor 2 × run over factor 1.5 =
    // 36.
    EXPECT_DOUBLE_EQ(x->current_mismatch_cost, 4 * (3.0 * 2.0 * 1.5));
}

TEST(StoreSkuDelivery, AccessorsThatDoMoreThanStore)
{
    StoreModel m;
    sku *k = m.make_sku("K1");
    sku_set_std_size(k, 6000000000LL);
    store_sku_delivery *x = m.sskud(k, 12);
    // The on-hand and on-order setters add to the stored amount: 3 + 4 = 7 and 2 - 5 = -3.
    store_sku_deliv_set_on_hand_amt(x, 3);
    store_sku_deliv_set_on_hand_amt(x, 4);
    store_sku_deliv_set_on_order_amt(x, 2);
    store_sku_deliv_set_on_order_amt(x, -5);
    EXPECT_EQ(x->on_hand_amt, 7);
    EXPECT_EQ(x->on_order_amt, -3);

    store_sku_deliv_set_optimal_qty(x, 15);
    store_sku_deliv_set_mismatch(x, -40);
    // The stored mismatch stays -40, while the getter returns optimal quantity minus need, 15 - 12
    // = 3.
    EXPECT_EQ(store_sku_deliv_get_mismatch(x), 3.0);
    EXPECT_EQ(x->mismatch, -40.0);

    EXPECT_EQ(store_sku_deliv_get_style(x), m.st);
    // A size past the 32-bit range comes back unchanged from the record.
    EXPECT_EQ(store_sku_deliv_get_std_size(x), 6000000000LL);
}

TEST(StoreSkuDelivery, DumpLabels)
{
    StoreModel m;
    store_sku_delivery *x = m.sskud(m.make_sku("K1"), 12.5);
    store_sku_deliv_set_penalty(x, 3.0, 2.0);
    store_sku_deliv_add_cost_setting(x, 0.0, 1.0);
    store_sku_deliv_calc_penalty_ranges(x, 1.0, 1.0);
    // Sets the global dump flag before dumping, and the log is cleared so only this record's lines
    // are searched.
    dump = 1;
    m.host.clear_log();
    store_sku_deliv_dump(x);
    // Need and penalties print to three decimals, each list prints its count before its items, and
    // the open over piece prints to_qty -1.000 and type -1.
    const char *lines[] = {
        "        STORE_SKU_DELIVERY: ",
        "            STORE_SKU_DELIVERY: store: S1",
        "            STORE_SKU_DELIVERY: sku: K1",
        "            STORE_SKU_DELIVERY: delivery: 7",
        "            STORE_SKU_DELIVERY: need: 12.500",
        "            STORE_SKU_DELIVERY: max_over_penalty: 3.000",
        "            STORE_SKU_DELIVERY: order_min: -1",
        "            STORE_SKU_DELIVERY: cost_settings: (1) ",
        "    COST SETTING: apply_rate: 1.000",
        "            STORE_SKU_DELIVERY: over_penalties: (1) ",
        "    PENALTY_RANGE: to_qty: -1.000",
        "    PENALTY_RANGE: type: -1",
    };
    for (const char *line : lines) {
        bool found = false;
        for (const std::string &l : m.host.log()) found = found || l == line;
        EXPECT_TRUE(found) << line;
    }
}

TEST(StoreSkuDelivery, DefaultSettingsAreSharedOnlyWhereEqualAndCopiedBeforeAnAdd)
{
    StoreModel m;
    m.r->options->mismatch_rate_default = 1;
    store_sku_delivery *a = m.sskud(m.make_sku("K1"), 100);
    store_sku_delivery *b = m.sskud(m.make_sku("K2"), 40);
    store_sku_delivery *c = m.sskud(m.make_sku("K3"), 100);
    // a and b use the same scales, 0.5 under and 2.0 over, and share one settings array though
    // their needs differ; c's over scale of -0.0 gives it its own.
    store_sku_deliv_calc_penalty_ranges(a, 0.5, 2.0);
    store_sku_deliv_calc_penalty_ranges(b, 0.5, 2.0);
    store_sku_deliv_calc_penalty_ranges(c, 0.5, -0.0);
    EXPECT_EQ(a->cost_settings, b->cost_settings);
    EXPECT_NE(c->cost_settings, a->cost_settings);
    // With b's need 40, the under settings 0.125 apart give 5-unit pieces at 0.25 to 1.0 times the
    // filled penalty 1, and shortage past 20 goes at the full 1.0.
    ASSERT_EQ(b->cost_settings_size, 8);
    /* The scales went into the settings: -0.5 x 1.0 short to 0.75 x 2.0 over. */
    EXPECT_EQ(b->cost_settings[0].from_mismatch_pct, -0.5);
    EXPECT_EQ(b->cost_settings[7].from_mismatch_pct, 1.5);
    // The fit setting is 0 × -0.0, so its sign bit shows that c's scale was applied.
    EXPECT_TRUE(std::signbit(c->cost_settings[4].from_mismatch_pct));
    /* Each record's pieces follow its own need. */
    expect_pieces(pieces(b->under_penalties, b->under_penalties_size),
                  {{0, 5, 0.25}, {5, 10, 0.5}, {10, 15, 0.75}, {15, 20, 1.0}, {20, 40, 1.0}}, "under");

    /* A setting added to one sharer is that record's alone. */
    store_sku_deliv_add_cost_setting(b, 0.1, 0.3);
    // Adding to b first copies the shared array, so a keeps its 8 settings.
    EXPECT_NE(a->cost_settings, b->cost_settings);
    EXPECT_EQ(a->cost_settings_size, 8);
    ASSERT_EQ(b->cost_settings_size, 9);
    // 0.1 sorts after the fit setting at index 4, landing at index 5.
    EXPECT_EQ(b->cost_settings[5].from_mismatch_pct, 0.1);
    // a's rates match b's, with b's indices from 5 on moved up by one.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a->cost_settings[i].apply_rate, b->cost_settings[i < 5 ? i : i + 1].apply_rate);

    /* A sharer's dump names the sharer. */
    dump = 1;
    m.host.clear_log();
    store_sku_deliv_dump(a);
    int named = 0;
    for (const std::string &l : m.host.log()) named += l == "    COST SETTING: sku: K1";
    // All 8 of a's setting lines name K1.
    EXPECT_EQ(named, 8);
}
