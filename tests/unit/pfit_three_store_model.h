// The unit the pack-fit heuristic tests search: style A (SKUs A1, A2) at
// stores S1, S2, S3 of DC1, each needing 2 of each SKU; pack P of 3 inners
// holding one A1 and one A2, and a second pack where a test needs one; one
// unit that lists all of it, solved by the MILP with its trace on.
#pragma once

#include <functional>

#include "optimization_unit_fixture.h"

namespace zdl::test {

struct ThreeStoreUnit : StyleAModel {
    store *s[3] = {};
    pack *p = nullptr;
    pack *q = nullptr;
    optimization_unit *u = nullptr;

    // second makes the second pack, after P; none without it.
    explicit ThreeStoreUnit(const std::function<pack *(ThreeStoreUnit &)> &second = nullptr)
    {
        const char *ids[] = {"S1", "S2", "S3"};
        for (int i = 0; i < 3; ++i) {
            s[i] = add_store(ids[i]);
            serve(s[i], c);
            need(s[i], a1, 2);
            need(s[i], a2, 2);
        }
        p = add_pack("P", 3, {{a1, 1}, {a2, 1}});
        q = second ? second(*this) : nullptr;
        std::vector<pack *> packs = {p};
        if (q) packs.push_back(q);
        u = list_unit(delivery_add_optimization_unit(d), packs, {s[0], s[1], s[2]});
        u->solver = 1;
        u->pfloglevel = 3;
    }
};

}  // namespace zdl::test
