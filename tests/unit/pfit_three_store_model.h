// The unit the pack-fit heuristic tests search: style A (SKUs A1, A2) at
// stores S1, S2, S3 of DC1, each needing 2 of each SKU; pack P of 3 inners
// holding one A1 and one A2, and a second pack where a test needs one; one
// unit that lists all of it, solved by the MILP with its trace on.
#pragma once

#include <functional>

#include "optimization_unit_fixture.h"

namespace zdl::test {

struct ThreeStoreUnit : UnitModel {
    style *a = nullptr;
    sku *a1 = nullptr, *a2 = nullptr;
    dc *c = nullptr;
    store *s[3] = {};
    pack *p = nullptr;
    pack *q = nullptr;
    optimization_unit *u = nullptr;

    // second makes the second pack, after P; none without it.
    explicit ThreeStoreUnit(const std::function<pack *(ThreeStoreUnit &)> &second = nullptr)
    {
        a = add_style("A");
        a1 = add_sku("A1", a);
        a2 = add_sku("A2", a);
        c = add_dc("DC1");
        const char *ids[] = {"S1", "S2", "S3"};
        for (int i = 0; i < 3; ++i) {
            s[i] = add_store(ids[i]);
            serve(s[i], c);
            need(s[i], a1, 2);
            need(s[i], a2, 2);
        }
        p = add_pack("P", 3, {{a1, 1}, {a2, 1}});
        q = second ? second(*this) : nullptr;
        u = delivery_add_optimization_unit(d);
        opt_unit_add_style(u, a);
        opt_unit_add_sku(u, a1);
        opt_unit_add_sku(u, a2);
        opt_unit_add_pack(u, p);
        if (q) opt_unit_add_pack(u, q);
        opt_unit_add_dc(u, c);
        opt_unit_add_dc_delivery(u, dcd_of(c));
        for (store *x : s) {
            opt_unit_add_store(u, x);
            opt_unit_add_store_delivery(u, sd_of(x));
        }
        u->solver = 1;
        u->pfloglevel = 3;
    }
};

}  // namespace zdl::test
