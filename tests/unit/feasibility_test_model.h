// A small model for the feasibility tests: the pack model's delivery 7,
// style ST1, store STORE1 and DC1, with the store served by DC1 in the
// delivery, and helpers to find the messages the checks keep.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "dc_delivery.h"
#include "error.h"
#include "error_handler.h"
#include "store_delivery_fixture.h"

namespace zdl::test {

struct FeasModel : PackModel {
    using Arg = msg_arg;
    dc_delivery *dcd1 = nullptr;

    FeasModel()
    {
        dcd1 = dc_add_delivery(dc1, d);
        store_deliv_set_dc(sd, dc1);
        store_deliv_set_dc_delivery(sd, dcd1);
        dc_delivery_add_store_delivery(dcd1, sd);
        ssd->requested = 1;
    }

    // The DC stocks the pack in the delivery.
    void stock(pack *p)
    {
        dc_add_pack_delivery(dc1, p, d);
        dc_delivery_add_pack(dcd1, p);
    }

    // The SKU's record at the store, within the store's style record.
    store_sku_delivery *sku_need(sku *k, double qty, int requested, int order_min)
    {
        store_sku_delivery *x = need(k, qty);
        x->requested = requested;
        x->order_min = order_min;
        store_style_delivery_list_sku(ssd, x);
        store_style_delivery_add_sku(ssd, x);
        return x;
    }

    int kept() const { return r->error_handler->errors_size; }
    error *kept_at(int i) const { return GET_ARRAY_LIST(r->error_handler->errors, error *, i); }

    int count(int number) const
    {
        int n = 0;
        for (int i = 0; i < kept(); ++i)
            if (kept_at(i)->sk == number) ++n;
        return n;
    }

    static std::string text_of(int number, const std::vector<Arg> &a)
    {
        char buffer[ERROR_TEXT_SIZE];
        switch (a.size()) {
        case 2: xpmstr(buffer, sizeof(buffer), 959, number, {a[0], a[1]}); break;
        case 3: xpmstr(buffer, sizeof(buffer), 959, number, {a[0], a[1], a[2]}); break;
        case 4: xpmstr(buffer, sizeof(buffer), 959, number, {a[0], a[1], a[2], a[3]}); break;
        case 5: xpmstr(buffer, sizeof(buffer), 959, number, {a[0], a[1], a[2], a[3], a[4]}); break;
        case 6: xpmstr(buffer, sizeof(buffer), 959, number, {a[0], a[1], a[2], a[3], a[4], a[5]}); break;
        default: ADD_FAILURE() << "argument count " << a.size(); return "";
        }
        return buffer;
    }

    // A kept message of this number with exactly these arguments, kept
    // against the product and geography nodes and the delivery; `fatal` 1
    // also asks that the run is marked to stop.
    void expect(int number, const std::vector<Arg> &args, product *p, geo *g, int fatal)
    {
        std::string want = text_of(number, args);
        for (int i = 0; i < kept(); ++i) {
            error *e = kept_at(i);
            if (e->sk != number || want != e->text) continue;
            EXPECT_EQ(e->product, p) << number;
            EXPECT_EQ(e->geo, g) << number;
            EXPECT_EQ(e->delivery, d) << number;
            if (fatal) EXPECT_EQ(terminate_flg, 1) << number;
            return;
        }
        std::string seen;
        for (int i = 0; i < kept(); ++i) seen += std::string("\n  ") + kept_at(i)->text;
        ADD_FAILURE() << "no message " << number << ": " << want << "\nkept:" << seen;
    }

    // The only kept message, with its level.
    void expect_only(int number, const std::vector<Arg> &args, product *p, geo *g, int fatal)
    {
        EXPECT_EQ(kept(), 1);
        expect(number, args, p, g, fatal);
        EXPECT_EQ(terminate_flg, fatal ? 1 : 0);
        EXPECT_EQ(rc, fatal ? 1012 : 4);
    }
};

}  // namespace zdl::test
