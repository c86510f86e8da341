/*
 * Unit tests for the request, the root record that holds the product and geography nodes with
 * their lookups, and the SKUs, styles, stores, DCs, packs, deliveries, size translations, pack
 * types and profiles built from them. Model fixes the levels and puts size translations on level
 * 2; StyleModel adds on top of it a top, a department and a style, and links each SKU to all of
 * its ancestors as the readers do. Each test builds a small model, calls one request operation and
 * checks the records, lookups, messages or log lines that result. Paths that stop the run are
 * called inside TestHost::run, which reports the stop and keeps the log and exit code for the
 * checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base.h"
#include "dc.h"
#include "delivery.h"
#include "error.h"
#include "error_handler.h"
#include "geo.h"
#include "options.h"
#include "pack.h"
#include "pack_sku.h"
#include "product.h"
#include "request.h"
#include "size_translation.h"
#include "sku.h"
#include "store.h"
#include "store_delivery.h"
#include "store_style_delivery.h"
#include "style.h"
#include "test_host.h"
#include "test_model_builder.h"
#include "vendor.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

/* Levels: 1 top, 2 department (where size translations live), 3 style,
 * 4 SKU; stores at geography level 3. */
struct Model : zdl::test::ModelBuilder {
    // levels(3, 4, 3): style nodes at level 3, SKU nodes at level 4 and stores at geography level
    // 3, as the comment above lists them.
    Model() : ModelBuilder(zdl::test::ModelSetup().levels(3, 4, 3))
    {
        // Size translations are looked up on a node's ancestor at level 2, the department.
        o->size_trans_prod_lvl = 2;
    }

    // Counts the messages kept under this number; the virtual SKU tests use it to check for
    // message 680.
    int kept(int number) const { return count(number); }

    /* One association row as the hierarchy reader applies it. */
    static void link(product *node, product *ancestor)
    {
        // The ancestor becomes a parent and the node its child; only a gap of one level sets the
        // direct parent, so linking a SKU to its top does not replace its style as parent.
        product_add_parent(node, ancestor);
        product_add_child(ancestor, node);
        if (node->level - ancestor->level == 1) product_set_parent(node, ancestor);
    }
};

/* A style with its department and top, and actual SKUs added as the
 * hierarchy and attribute readers leave them. */
struct StyleModel : Model {
    product *top = nullptr;
    product *dept = nullptr;
    style *st = nullptr;

    // A caller may pass the style's id, which lets one test use an id of the full 32 characters.
    explicit StyleModel(const char *style_id = "ST1")
    {
        top = request_add_product(r, "TOP", 1, 1);
        dept = request_add_product(r, "DEPT", 2, 2);
        // The department is linked to the top, and the style to both, so that each node lists all
        // of its ancestors.
        link(dept, top);
        product *node = request_add_product(r, style_id, 3, 3);
        link(node, dept);
        link(node, top);
        // request_get_style makes the style record of the level-3 node.
        st = request_get_style(r, node);
    }

    // std, req_src and attr_src go to the SKU's three size setters, where -1 means none; a null
    // vendor leaves the SKU without one.
    sku *add_sku(const char *id, int sk, int64_t std, int64_t req_src, int64_t attr_src, const char *vendor)
    {
        product *node = request_add_product(r, id, sk, 4);
        // The SKU is linked to the style, then the department, then the top; a virtual SKU later
        // copies these ancestors in this order.
        link(node, st->product);
        link(node, dept);
        link(node, top);
        sku *k = request_get_sku(r, node);
        sku_set_style(k, st);
        // style_add_sku puts the SKU on the style's actual list, which both removal and virtual
        // SKU creation walk.
        style_add_sku(st, k);
        sku_set_std_size(k, std);
        sku_set_req_src_size(k, req_src);
        sku_set_attr_src_size(k, attr_src);
        if (vendor) sku_set_vendor(k, const_cast<char *>(vendor));
        return k;
    }
};

}  // namespace

TEST(Request, NewRequestHoldsEveryCollectionWithItsCapacity)
{
    Model m;
    request *r = m.r;
    EXPECT_EQ(r->workflow_manager, m.wm);
    ASSERT_NE(r->options, nullptr);
    ASSERT_NE(r->error_handler, nullptr);
    ASSERT_NE(r->vendor, nullptr);
    EXPECT_EQ(request_get_vendor(r), r->vendor);
    EXPECT_EQ(r->vendor->request, r);
    // There is no pack rec until request_add_pack_rec makes one.
    EXPECT_EQ(request_get_pack_rec(r), nullptr);

    struct List {
        const char *name;
        int capacity, expected;
    } lists[] = {
        {"products", r->products_capacity, 10}, {"geos", r->geos_capacity, 1000},
        {"skus", r->skus_capacity, 100},         {"dcs", r->dcs_capacity, 11},
        {"stores", r->stores_capacity, 1000},    {"packs", r->packs_capacity, 50},
        {"styles", r->styles_capacity, 15},      {"deliveries", r->deliveries_capacity, 10},
        {"pack_types", r->pack_types_capacity, 10}, {"delivery_types", r->delivery_types_capacity, 2},
    };
    for (const List &l : lists) EXPECT_EQ(l.capacity, l.expected) << l.name;
    // Pack types are stored by value as 32-bit integers, not as pointers.
    EXPECT_EQ(r->pack_types_by_value, 1);
    EXPECT_EQ(r->pack_types_type_size, sizeof(int32_t));

    /* Bucket counts are the requested ones rounded up to a power of two. */
    struct Map {
        const char *name;
        int buckets, expected;
    } maps[] = {
        {"products_by_sk", r->products_by_sk_bucket_count, 16},
        {"products_by_id", r->products_by_id_bucket_count, 16},
        {"geos_by_sk", r->geos_by_sk_bucket_count, 1024},
        {"geos_by_id", r->geos_by_id_bucket_count, 1024},
        {"skus_by_sk", r->skus_by_sk_bucket_count, 128},
        {"packs_by_id", r->packs_by_id_bucket_count, 64},
        {"deliveries_by_id", r->deliveries_by_id_bucket_count, 16},
        {"size_translations", r->size_translations_bucket_count, 16384},
        {"profiles", r->profiles_bucket_count, 128},
        {"delivery_types_by_delivery", r->delivery_types_by_delivery_bucket_count, 16},
    };
    for (const Map &mp : maps) EXPECT_EQ(mp.buckets, mp.expected) << mp.name;
}

TEST(Request, ProductsGetTheStyleOrSkuOfTheirLevel)
{
    Model m;
    request *r = m.r;
    product *top = request_add_product(r, "TOP", 1, 1);
    product *style_node = request_add_product(r, "ST1", 30, 3);
    product *sku_node = request_add_product(r, "SKU1", 40, 4);
    product *other = request_add_product(r, "DEPT", 20, 2);

    // Every node counts as a product, whatever its level.
    EXPECT_EQ(r->products_size, 4);
    EXPECT_EQ(request_get_product_by_sk(r, 30), style_node);
    EXPECT_EQ(request_get_product(r, "SKU1"), sku_node);
    EXPECT_EQ(request_get_product(r, "NONE"), nullptr);
    EXPECT_EQ(request_get_product_by_sk(r, 99), nullptr);

    style *st = request_get_style(r, style_node);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->product, style_node);
    // The node points back to the record made for its level.
    EXPECT_EQ(style_node->type_object, st);
    EXPECT_EQ(r->styles_size, 1);

    sku *k = request_get_sku(r, sku_node);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->product, sku_node);
    EXPECT_EQ(request_get_sku_by_sk(r, 40), k);
    EXPECT_EQ(r->skus_size, 1);

    // A style exists only at the style level and a SKU only at the SKU level; the other levels get
    // no record, and their type_object stays null.
    EXPECT_EQ(request_get_style(r, sku_node), nullptr);
    EXPECT_EQ(request_get_sku(r, style_node), nullptr);
    EXPECT_EQ(request_get_style(r, other), nullptr);
    EXPECT_EQ(request_get_sku(r, top), nullptr);
    EXPECT_EQ(other->type_object, nullptr);
    EXPECT_EQ(top->type_object, nullptr);
}

// An empty id (none, '' or blanks) names no record, though nodes read
// without an id are in the request: each lookup by id finds nothing for
// it, whatever ids the records hold, and the nodes are still found by key.
TEST(Request, AnEmptyIdNamesNoRecord)
{
    Model m;
    // The body runs inside host.run, so the test can continue even if one of the empty-id calls
    // stopped the run.
    m.host.run([&] {
        request *r = m.r;
        product *sku_node = request_add_product(r, "", 40, 4);
        product *named = request_add_product(r, "SKU1", 41, 4);
        // The geo at level 3 with facility type 1 becomes a store, and the pack takes type 1, so
        // every kind of record here has an empty id.
        geo *store_node = request_add_geo(r, "", 200, 3, 1);
        pack *p = request_add_pack(r, "");
        pack_set_type(p, 1);
        ASSERT_EQ(request_get_product_by_sk(r, 40), sku_node);
        ASSERT_EQ(request_get_geo_by_sk(r, 200), store_node);
        // The three forms of empty id, none, '' and blanks, are each tried against the product,
        // geo and pack lookups.
        for (const char *id : {static_cast<const char *>(nullptr), "", "   "}) {
            SCOPED_TRACE(id ? "'" + std::string(id) + "'" : "none");
            EXPECT_EQ(request_get_product(r, id), nullptr);
            EXPECT_EQ(request_get_geo(r, id), nullptr);
            EXPECT_EQ(request_get_pack_by_id(r, id), nullptr);
            EXPECT_EQ(request_get_pack(r, id, 1), nullptr);
        }
        // Records with a real id are still found by it.
        EXPECT_EQ(request_get_product(r, "SKU1"), named);
    });
}

TEST(Request, RemovedSkuLeavesTheRequestAndItsStyle)
{
    StyleModel m;
    sku *a = m.add_sku("A", 10, 1, 1, -1, nullptr);
    sku *b = m.add_sku("B", 11, 2, 2, -1, nullptr);
    // Removal takes the SKU out of the request's list, out of its sk lookup and off its style's
    // actual list.
    request_remove_sku(m.r, a);
    EXPECT_EQ(m.r->skus_size, 1);
    // B moves up to index 0 after A is removed.
    EXPECT_EQ(GET_ARRAY_LIST(m.r->skus, sku *, 0), b);
    EXPECT_EQ(request_get_sku_by_sk(m.r, 10), nullptr);
    EXPECT_EQ(request_get_sku_by_sk(m.r, 11), b);
    EXPECT_EQ(m.st->actual_skus_size, 1);
    /* The node stays: only the SKU leaves. */
    EXPECT_NE(request_get_product_by_sk(m.r, 10), nullptr);
}

TEST(Request, ASecondNodeWithAKnownSkEndsTheRun)
{
    struct Case {
        const char *name;
        void (*add)(request *r);
        const char *assertion;
    } cases[] = {
        {"product", [](request *r) { request_add_product(r, "B", 5, 2); },
         "GET_HASH_MAP(r->products_by_sk, sk) == 0"},
        {"geo", [](request *r) { request_add_geo(r, "B", 5, 2, 0); }, "GET_HASH_MAP(r->geos_by_sk, sk) == 0"},
    };
    for (const Case &c : cases) {
        // Each case gets its own host and a fresh workflow manager, because the stop ends that
        // request and must not affect the next case.
        TestHost host;
        workflow_manager *wm = new_workflow_manager();
        request *r = wm->request;
        // Products and geographies keep their sks in separate maps, so sk 5 may appear once in
        // each.
        request_add_product(r, "A", 5, 2);
        request_add_geo(r, "A", 5, 2, 0);
        // A second node with sk 5 fails the assertion that the key is not yet in the map, and the
        // run stops with RC_FATAL.
        EXPECT_TRUE(host.run([&] { c.add(r); })) << c.name;
        EXPECT_EQ(host.exit_code(), RC_FATAL) << c.name;
        EXPECT_TRUE(host.logged(std::string("Assertion failed: ") + c.assertion)) << c.name;
        /* The stop gave both pools back. */
    }
}

TEST(Request, GeographyNodesGetTheStoreOrDcOfTheirKind)
{
    Model m;
    request *r = m.r;
    // The last argument is the facility type: at level 3, types 0 and 1 give a store and type 2
    // gives a DC; the level-2 region gets neither.
    geo *top = request_add_geo(r, "CHAIN", 1, 1, 2);
    geo *region = request_add_geo(r, "R1", 2, 2, 0);
    geo *s1 = request_add_geo(r, "S1", 3, 3, 1);
    geo *dc1 = request_add_geo(r, "DC1", 4, 3, 2);
    geo *s2 = request_add_geo(r, "S2", 5, 3, 0);

    EXPECT_EQ(r->geos_size, 5);
    EXPECT_EQ(request_get_geo_by_sk(r, 4), dc1);
    EXPECT_EQ(request_get_geo(r, "S2"), s2);
    EXPECT_EQ(request_get_geo(r, "S3"), nullptr);

    // Stores are listed in the order their nodes were added.
    ASSERT_EQ(r->stores_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(r->stores, store *, 0), request_get_store(r, s1));
    EXPECT_EQ(GET_ARRAY_LIST(r->stores, store *, 1), request_get_store(r, s2));
    EXPECT_EQ(request_get_store(r, s1)->geo, s1);
    ASSERT_EQ(r->dcs_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(r->dcs, dc *, 0), request_get_dc(r, dc1));
    EXPECT_EQ(request_get_dc(r, dc1)->geo, dc1);

    EXPECT_EQ(request_get_store(r, dc1), nullptr);
    EXPECT_EQ(request_get_dc(r, s1), nullptr);
    /* The top is never a DC, whatever its facility type. */
    EXPECT_EQ(request_get_dc(r, top), nullptr);
    EXPECT_EQ(request_get_store(r, region), nullptr);
    // A geo that is neither a store nor a DC has no type object.
    EXPECT_EQ(top->type_obj, nullptr);
}

TEST(Request, PackTypesNeverHoldZeroOrMinusOneAndHoldEachTypeOnce)
{
    Model m;
    struct Case {
        int type, added;
    } cases[] = {{0, 0}, {-1, 0}, {3, 3}, {3, 0}, {-2, -2}, {7, 7}};
    for (const Case &c : cases) EXPECT_EQ(request_add_pack_type(m.r, c.type), c.added) << c.type;
    ASSERT_EQ(m.r->pack_types_size, 3);
    EXPECT_EQ(GET_ARRAY_LIST(m.r->pack_types, int32_t, 0), 3);
    EXPECT_EQ(GET_ARRAY_LIST(m.r->pack_types, int32_t, 1), -2);
    EXPECT_EQ(GET_ARRAY_LIST(m.r->pack_types, int32_t, 2), 7);
    // The lookup returns the type when it is held and 0 otherwise, so 0 also means "not held".
    EXPECT_EQ(request_get_pack_type(m.r, 3), 3);
    EXPECT_EQ(request_get_pack_type(m.r, -2), -2);
    EXPECT_EQ(request_get_pack_type(m.r, 4), 0);
    EXPECT_EQ(request_get_pack_type(m.r, 0), 0);
    EXPECT_EQ(request_get_pack_type(m.r, -1), 0);
}

// Two packs of one name: the later one owns the name. When it is renamed
// the earlier one is found by the name again; a pack the request does not
// hold is renamed without entering the request.
TEST(Request, RenamedPackIsFoundByItsNewNameOnly)
{
    Model m;
    m.host.run([&] {
        pack *first = request_add_pack(m.r, "P");
        pack *second = request_add_pack(m.r, "P");
        // The later pack of the same name owns the id entry.
        ASSERT_EQ(request_get_pack_by_id(m.r, "P"), second);
        request_rename_pack(m.r, second, "Q");
        EXPECT_STREQ(second->id, "Q");
        EXPECT_EQ(request_get_pack_by_id(m.r, "Q"), second);
        // Renaming the later pack gives the name back to the earlier one.
        EXPECT_EQ(request_get_pack_by_id(m.r, "P"), first);
        request_rename_pack(m.r, first, "R");
        // Once both are renamed no pack has the name P, and the map still holds two entries, Q and
        // R.
        EXPECT_EQ(request_get_pack_by_id(m.r, "P"), nullptr);
        EXPECT_EQ(request_get_pack_by_id(m.r, "R"), first);
        EXPECT_EQ(m.r->packs_by_id_size, 2);

        // pack_new makes a pack the request does not hold, so renaming it gives it the new id
        // without adding it to the lookup.
        pack *loose = pack_new(m.r, "L");
        request_rename_pack(m.r, loose, "M");
        EXPECT_STREQ(loose->id, "M");
        EXPECT_EQ(request_get_pack_by_id(m.r, "M"), nullptr);

        const std::string longer(40, 'x');
        request_rename_pack(m.r, first, longer.c_str());
        // An id longer than 32 characters is cut to its first 32, and the pack is then found under
        // the cut id.
        EXPECT_EQ(std::string(first->id), std::string(32, 'x'));
        EXPECT_EQ(request_get_pack_by_id(m.r, first->id), first);
        /* Cut between two characters, never inside one. */
        const char *east = "P\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1";
        request_rename_pack(m.r, first, east);
        // The expected id is 31 bytes, one short of the 32-byte cut used for plain text above.
        EXPECT_EQ(std::string(first->id), std::string(east, 31));
    });
}

TEST(Request, SizeTranslationsBelongToTheNodeOfTheTranslationLevel)
{
    StyleModel m;
    request *r = m.r;
    // A second department with no children; its translations must not reach the style's SKUs.
    product *dept2 = request_add_product(r, "DEPT2", 5, 2);
    sku *a = m.add_sku("A", 10, -1, -1, -1, nullptr);
    // A level-4 node linked to no ancestor, so it has no node at the translation level.
    product *lone = request_add_product(r, "LONE", 11, 4); /* no ancestor at level 2 */

    size_translation *t = request_add_size_translation(r, m.dept, 40, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->product, m.dept);
    EXPECT_EQ(t->src_size_cd, 40);
    EXPECT_EQ(t->std_size_cd, 4);
    // Adding the same node, source code and standard code again returns the existing translation
    // and logs no conflict.
    EXPECT_EQ(request_add_size_translation(r, m.dept, 40, 4), t);
    EXPECT_FALSE(m.host.logged("size translation conflict"));

    m.host.clear_log();
    // The same node and source code with another standard code is refused, returns null and logs
    // the conflict line.
    EXPECT_EQ(request_add_size_translation(r, m.dept, 40, 5), nullptr);
    EXPECT_EQ(m.host.log(), std::vector<std::string>{" there is a size translation conflict!!!"});
    // Another department may translate the same source code in its own way.
    EXPECT_NE(request_add_size_translation(r, dept2, 40, 7), nullptr);
    // The count is of source codes: the two departments' entries share code 40 and count as one.
    EXPECT_EQ(r->size_translations_size, 1); /* one source size code so far */

    struct Case {
        product *node;
        int64_t src, std;
    } cases[] = {
        {a->product, 40, 4},      /* through its department; the conflict changed nothing */
        {m.st->product, 40, 4},
        {a->product, 41, -1},     /* no translation of that code */
        {lone, 40, -1},           /* no ancestor at the translation level */
        {m.dept, 40, -1},         /* the node itself is not its own ancestor */
    };
    for (const Case &c : cases)
        EXPECT_EQ(request_get_size_translation(r, c.node, c.src), c.std) << c.node->id << " " << c.src;

    // The reverse lookup goes through the same department: standard code 4 leads back to 40, while
    // 7 is only defined for DEPT2 and gives -1 for A.
    EXPECT_EQ(request_get_any_src_size_cd(r, a->product, 4), 40);
    EXPECT_EQ(request_get_any_src_size_cd(r, a->product, 7), -1);
    EXPECT_EQ(request_get_any_src_size_cd(r, lone, 4), -1);
}

TEST(Request, SizeCodesKeepAll64Bits)
{
    StyleModel m;
    request *r = m.r;
    sku *a = m.add_sku("A", 10, -1, -1, -1, nullptr);
    // big = 4294967296 + 40 = 4294967336, so keys cut to 32 bits would put it on top of 40.
    const int64_t big = (int64_t(1) << 32) + 40; /* the same low 32 bits as 40 */
    ASSERT_NE(request_add_size_translation(r, m.dept, 40, 4), nullptr);
    // 5 << 33 = 42949672960, a standard code that also needs more than 32 bits.
    ASSERT_NE(request_add_size_translation(r, m.dept, big, int64_t(5) << 33), nullptr);
    EXPECT_FALSE(m.host.logged("conflict"));
    // Both source codes are kept apart, with no conflict between them.
    EXPECT_EQ(r->size_translations_size, 2);
    EXPECT_EQ(request_get_size_translation(r, a->product, 40), 4);
    EXPECT_EQ(request_get_size_translation(r, a->product, big), int64_t(5) << 33);
    EXPECT_EQ(request_get_any_src_size_cd(r, a->product, int64_t(5) << 33), big);
}

TEST(Request, VirtualProductSksCountDownBelowEveryKnownSk)
{
    struct Case {
        std::vector<int> sks;
        int first, second;
    } cases[] = {
        {{10, 3}, -11, -12},
        {{3, 10}, -11, -12},
        {{}, -1, -2},
        {{2, -5}, -6, -7},
        {{-3, 8}, -9, -10},
    };
    // The cases fit minus the largest absolute sk, minus one: {10, 3} gives -11, {-3, 8} gives -9,
    // {2, -5} gives -6 and no sk gives -1; once the first is used as a key it is the largest, so
    // the next is one less.
    for (const Case &c : cases) {
        Model m;
        int level = 2;
        for (int sk : c.sks) request_add_product(m.r, ("P" + std::to_string(sk)).c_str(), sk, level);
        int first = request_get_virtual_prod_sk(m.r);
        EXPECT_EQ(first, c.first);
        request_add_product(m.r, "V1", first, level);
        EXPECT_EQ(request_get_virtual_prod_sk(m.r), c.second);
    }
}

TEST(Request, VirtualSkuStandsForTheSkusOfOneStandardSize)
{
    StyleModel m;
    request *r = m.r;
    // A and B have standard size 2 and different vendors; C is size 1; D and E are size 3. B has
    // only an attribute-source size, 21.
    sku *a = m.add_sku("A", 10, 2, 20, -1, "VA");
    sku *c = m.add_sku("C", 12, 1, 10, -1, "VA");
    sku *b = m.add_sku("B", 11, 2, -1, 21, "VB");
    sku *d = m.add_sku("D", 13, 3, 30, -1, "VA");
    sku *e = m.add_sku("E", 14, 3, 31, -1, "VB");

    /* No source size given: the first SKU of the size names it. */
    sku *v = request_create_virtual_sku(r, m.st, 0, 2);
    ASSERT_NE(v, nullptr);
    product *vn = v->product;
    EXPECT_STREQ(vn->id, "ST1 size 20");
    // The largest known sk is E's 14, so the first virtual sk is -15.
    EXPECT_EQ(vn->sk, -15);
    EXPECT_EQ(vn->level, 4);
    EXPECT_EQ(vn->type, PRODUCT_TYPE_SKU);
    EXPECT_EQ(request_get_product(r, "ST1 size 20"), vn);
    EXPECT_EQ(request_get_product_by_sk(r, -15), vn);
    EXPECT_EQ(request_get_sku_by_sk(r, -15), v);

    EXPECT_EQ(v->is_virtual_sku, 1);
    EXPECT_EQ(v->attr_src_size_cd, 20);
    EXPECT_EQ(v->std_size_cd, 2);
    EXPECT_EQ(v->style, m.st);
    // The style is marked multi-vendor because its size-2 SKUs come from VA and VB.
    EXPECT_EQ(m.st->has_multi_vendor_skus, 1);
    ASSERT_EQ(m.st->virtual_skus_size, 1);
    EXPECT_EQ(GET_ARRAY_LIST(m.st->virtual_skus, sku *, 0), v);

    // Only the style's SKUs of standard size 2 become actual SKUs, in the style's order; C, of
    // size 1, keeps no virtual SKU.
    ASSERT_EQ(v->actual_skus_size, 2);
    EXPECT_EQ(GET_ARRAY_LIST(v->actual_skus, sku *, 0), a);
    EXPECT_EQ(GET_ARRAY_LIST(v->actual_skus, sku *, 1), b);
    EXPECT_EQ(a->virtual_sku, v);
    EXPECT_EQ(b->virtual_sku, v);
    EXPECT_EQ(c->virtual_sku, nullptr);

    EXPECT_EQ(product_get_parent(vn), m.st->product);
    EXPECT_GE(INDEX_ARRAY_LIST(m.st->product->children, vn), 0);
    /* The actual SKUs' ancestors above the SKU level, each once, in order. */
    ASSERT_EQ(vn->parents_size, 3);
    EXPECT_EQ(GET_ARRAY_LIST(vn->parents, product *, 0), m.st->product);
    EXPECT_EQ(GET_ARRAY_LIST(vn->parents, product *, 1), m.dept);
    EXPECT_EQ(GET_ARRAY_LIST(vn->parents, product *, 2), m.top);

    /* A given source size names the next one; its sk counts on down. */
    sku *w = request_create_virtual_sku(r, m.st, 35, 3);
    EXPECT_STREQ(w->product->id, "ST1 size 35");
    // The sk counts on down from -15, as the virtual sk test shows.
    EXPECT_EQ(w->product->sk, -16);
    EXPECT_EQ(w->attr_src_size_cd, 35);
    EXPECT_EQ(d->virtual_sku, w);
    EXPECT_EQ(e->virtual_sku, w);
    EXPECT_EQ(m.st->virtual_skus_size, 2);
    // Neither virtual SKU led to message 680.
    EXPECT_EQ(m.kept(680), 0);
}

TEST(Request, VirtualSkuIdsAreNeverCutShort)
{
    /* A style id of the full 32 characters and source sizes that differ only
     * past the 32nd character of the virtual id. */
    const char *style_id = "STYLE-0123456789-0123456789-0123";
    // The style id is already at the 32-character cut that input ids get.
    ASSERT_EQ(std::string(style_id).size(), 32u);
    StyleModel m(style_id);
    m.add_sku("A", 10, 2, 12345678901LL, -1, "VA");
    m.add_sku("B", 11, 2, 12345678902LL, -1, "VB");
    m.add_sku("C", 12, 3, 12345678902LL, -1, "VA");
    m.add_sku("D", 13, 3, 12345678902LL, -1, "VB");

    sku *v = request_create_virtual_sku(m.r, m.st, 0, 2);
    // The smallest 64-bit value is written out in full in the id.
    sku *w = request_create_virtual_sku(m.r, m.st, -9223372036854775807LL - 1, 3);
    EXPECT_EQ(std::string(v->product->id), std::string(style_id) + " size 12345678901");
    EXPECT_EQ(std::string(w->product->id), std::string(style_id) + " size -9223372036854775808");
    // The ids are kept whole, and lookups by the full text find each node.
    EXPECT_EQ(request_get_product(m.r, v->product->id), v->product);
    EXPECT_EQ(request_get_product(m.r, w->product->id), w->product);
    EXPECT_EQ(m.kept(680), 0);
}

TEST(Request, VirtualSkuNamedLikeAnotherProductLeavesThatProductsIdEntry)
{
    StyleModel m;
    request *r = m.r;
    /* An input product that happens to carry the name the virtual SKU gets. */
    product *input = request_add_product(r, "ST1 size 20", 50, 2);
    m.add_sku("A", 10, 2, 20, -1, "VA");
    m.add_sku("B", 11, 2, 21, -1, "VB");

    sku *v = request_create_virtual_sku(r, m.st, 0, 2);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->product->id, "ST1 size 20");
    // The id entry stays with the input product; the virtual node is reachable only by its sk.
    EXPECT_EQ(request_get_product(r, "ST1 size 20"), input);
    /* The virtual SKU is planned all the same, under its own key. */
    EXPECT_EQ(request_get_product_by_sk(r, v->product->sk), v->product);
    EXPECT_EQ(request_get_sku_by_sk(r, v->product->sk), v);
    EXPECT_EQ(v->actual_skus_size, 2);

    // The clash leads to one message 680 and one log line that names the id.
    EXPECT_EQ(m.kept(680), 1);
    EXPECT_EQ(m.host.count_logged("ST1 size 20"), 1);
    EXPECT_EQ(terminate_flg, 0);
    // The clash leaves a warning, not a stop: terminate_flg stays 0.
    EXPECT_EQ(rc, RC_WARNING);
    // The message is filed against the style's product.
    error *note = error_handler_get_error(r->error_handler, 680, m.st->product, nullptr, nullptr);
    EXPECT_NE(note, nullptr);
}

TEST(Request, CommonVendorOfSkusNotInAnyPack)
{
    StyleModel m;
    request *r = m.r;
    sku *plain = m.add_sku("P", 10, 1, 10, -1, "PLAIN");
    sku *a = m.add_sku("A", 11, 2, 20, -1, "VA");
    sku *b = m.add_sku("B", 12, 2, 21, -1, "VB");
    sku *only_b = m.add_sku("OB", 13, 3, 30, -1, "VB");
    sku *v = request_create_virtual_sku(r, m.st, 0, 2);

    // An empty list has no common vendor.
    EXPECT_EQ(request_get_common_vendor(r, nullptr, 0), nullptr);

    sku *one[] = {plain};
    EXPECT_STREQ(request_get_common_vendor(r, one, 1), "PLAIN");

    /* A0's vendor cannot supply the SKU after the virtual one; A1's can. */
    sku *mixed[] = {v, only_b};
    // Of v's candidates, A's VA cannot supply only_b but B's VB can, so VB is chosen.
    EXPECT_STREQ(request_get_common_vendor(r, mixed, 2), "VB");

    /* The last SKU takes its first actual SKU's vendor. */
    sku *last_virtual[] = {v};
    EXPECT_STREQ(request_get_common_vendor(r, last_virtual, 1), "VA");

    /* A vendor that neither the virtual SKU's other candidates nor the SKU
     * after it can match is dropped, and that later SKU names its own. */
    sku *pb = m.add_sku("PB", 14, 4, 40, -1, "VB");
    sku *pa = m.add_sku("PA", 15, 5, 50, -1, "VA");
    sku *dropped[] = {pb, v, pa};
    EXPECT_STREQ(request_get_common_vendor(r, dropped, 3), "VA");
    /* A vendor that the virtual SKU's first actual SKU has is kept. */
    sku *kept[] = {pa, v, only_b};
    EXPECT_STREQ(request_get_common_vendor(r, kept, 3), "VA");

    /* An actual SKU under a virtual one leaves the vendor as it is. */
    sku *under[] = {a, plain};
    EXPECT_STREQ(request_get_common_vendor(r, under, 2), "PLAIN");
    (void)b;
}

TEST(Request, CommonVendorIsSettledByTheFirstVirtualSkuThatFindsOne)
{
    StyleModel m;
    request *r = m.r;
    m.add_sku("A", 10, 2, 20, -1, "VA");
    m.add_sku("B", 11, 2, 21, -1, "VB");
    m.add_sku("E", 12, 7, 70, -1, "VC");
    m.add_sku("F", 13, 7, 71, -1, "VD");
    m.add_sku("G", 14, 7, 72, -1, "VA");
    sku *q = m.add_sku("Q", 15, 8, 80, -1, "VA");
    // v's candidates are A and B (VA, VB); w's are E, F and G (VC, VD, VA), in the style's order.
    sku *v = request_create_virtual_sku(r, m.st, 0, 2); /* VA, VB */
    sku *w = request_create_virtual_sku(r, m.st, 0, 7); /* VC, VD, VA */
    /* A recommended pack of another vendor that holds Q. */
    pack *p = request_add_pack(r, "PR1");
    // Flag 1 on the pack, with Q in it and a vendor of its own, makes the pack's vendor count for
    // Q when Q decides.
    pack_set_source_flg(p, 1);
    pack_add_sku(p, q);
    p->vendor = const_cast<char *>("PV");

    struct Case {
        const char *what;
        std::vector<sku *> skus;
        const char *vendor;
    } cases[] = {
        /* VA, v's first candidate, is one of w's vendors: that settles it,
         * although w alone, as the last SKU, would take VD. */
        {"virtual then virtual", {v, w}, "VA"},
        /* Q has VA: settled before Q's pack could name PV. */
        {"virtual then actual in a pack", {v, q}, "VA"},
        {"w's third candidate fits v", {w, v}, "VA"},
        {"the pack names Q's vendor", {q}, "PV"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<sku *> skus = c.skus;
        // The vector copy gives the call a writable array of the case's SKUs and a count that
        // matches it.
        EXPECT_STREQ(request_get_common_vendor(r, skus.data(), static_cast<int>(skus.size())), c.vendor);
    }
}

TEST(Request, CommonVendorTakesTheVendorOfAPackThatHoldsTheSku)
{
    StyleModel m;
    request *r = m.r;
    sku *plain = m.add_sku("P", 10, 1, 10, -1, "PLAIN");
    pack *p = request_add_pack(r, "PR1");
    pack_set_source_flg(p, 1);
    pack_add_sku(p, plain);
    p->vendor = const_cast<char *>("PACKVENDOR");
    sku *one[] = {plain};
    // The vendor of the pack that holds the SKU wins over the SKU's own PLAIN.
    EXPECT_STREQ(request_get_common_vendor(r, one, 1), "PACKVENDOR");
}

TEST(Request, PacksAreKeptOnceAndFoundByIdSkChildSkAndType)
{
    Model m;
    request *r = m.r;
    pack *a = request_add_pack(r, "P1");
    pack *b = request_add_pack(r, "P2");
    // Adding a pack the request already holds does not list it twice.
    request_add_existing_pack(r, a);
    EXPECT_EQ(r->packs_size, 2);
    pack_set_sk(a, 100);
    pack_set_child_sk(b, 100);
    pack_set_type(a, 3);
    pack_set_type(b, 4);

    EXPECT_EQ(request_get_pack_by_id(r, "P1"), a);
    EXPECT_EQ(request_get_pack_by_id(r, "P9"), nullptr);
    // The sk and the child sk are looked up in separate maps, so the same value 100 finds a
    // through one and b through the other.
    EXPECT_EQ(request_get_pack_by_sk(r, 100), a);
    EXPECT_EQ(request_get_pack_by_child_sk(r, 100), b);
    EXPECT_EQ(request_get_pack_by_sk(r, 7), nullptr);
    EXPECT_EQ(request_get_pack(r, "P2", 4), b);
    // The lookup by id and type needs both to match.
    EXPECT_EQ(request_get_pack(r, "P2", 3), nullptr);
    /* Texts compare blank-padded. */
    EXPECT_EQ(request_get_pack(r, "P1  ", 3), a);

    /* A second pack of the same name takes over the id entry; deleting the
     * first leaves the second's entry. */
    pack *a2 = request_add_pack(r, "P1");
    EXPECT_EQ(request_get_pack_by_id(r, "P1"), a2);
    request_delete_pack(r, a);
    // Deleting a takes it off the list, leaving b and a2, and leaves the id entry that a2 owns in
    // place.
    EXPECT_EQ(r->packs_size, 2);
    EXPECT_EQ(INDEX_ARRAY_LIST(r->packs, a), -1);
    EXPECT_EQ(request_get_pack_by_id(r, "P1"), a2);
    request_delete_pack(r, a2);
    // Deleting the pack that owns the entry takes the entry away.
    EXPECT_EQ(request_get_pack_by_id(r, "P1"), nullptr);
}

TEST(Request, DuplicatePackOfMode1NeedsTheInputPackAtEveryDc)
{
    StyleModel m;
    request *r = m.r;
    sku *a = m.add_sku("A", 10, 1, 10, -1, "VA");
    delivery *d = request_add_delivery(r, 1, 100, 0);
    // Both DCs sit at level 2 with facility type 2.
    dc *dc1 = request_get_dc(r, request_add_geo(r, "DC1", 1, 2, 2));
    dc *dc2 = request_get_dc(r, request_add_geo(r, "DC2", 2, 2, 2));

    auto make = [&](const char *id, int source) {
        pack *p = request_add_pack(r, id);
        /* The entry list of a pack as planning sees it. */
        pack_set_source_flg(p, 1);
        // Each pack holds two of A; the source flag is 1 while the SKU is added and is then set to
        // the value the caller asked for.
        pack_add_sku(p, a);
        pack_sku_set_count(GET_ARRAY_LIST(p->pack_skus, pack_sku *, 0), 2);
        pack_set_source_flg(p, source);
        pack_set_num_inners(p, 4);
        return p;
    };
    pack *input1 = make("IN1", 2); /* offered at DC1 only */
    pack *input2 = make("IN2", 2); /* offered at both DCs */
    pack *rec = make("PR", 1);
    // input1 is offered for delivery d only at DC1, input2 at both DCs.
    dc_add_pack_delivery(dc1, input1, d);
    dc_add_pack_delivery(dc1, input2, d);
    dc_add_pack_delivery(dc2, input2, d);
    pack *fresh = make("NEW", 1);

    /* Mode 1: the first match is an input pack missing at DC2, so nothing,
     * although the next input pack would do. */
    EXPECT_EQ(request_get_duplicate_pack(r, fresh, 1, d), nullptr);
    /* Mode 0 looks only at recommended packs; other modes take the first match. */
    EXPECT_EQ(request_get_duplicate_pack(r, fresh, 0, d), rec);
    EXPECT_EQ(request_get_duplicate_pack(r, fresh, 2, d), input1);

    // With 6 inners instead of 4 no pack matches, so the inner count is part of the comparison.
    pack_set_num_inners(fresh, 6);
    EXPECT_EQ(request_get_duplicate_pack(r, fresh, 2, d), nullptr);
    (void)input2;
}

TEST(Request, StoreLimitsAreFoundThroughTheStoresDeliveries)
{
    StyleModel m;
    request *r = m.r;
    delivery *d1 = request_add_delivery(r, 1, 100, 0);
    delivery *d2 = request_add_delivery(r, 2, 200, 0);
    store *s1 = request_get_store(r, request_add_geo(r, "S1", 11, 3, 0));
    store *s2 = request_get_store(r, request_add_geo(r, "S2", 12, 3, 0));
    // Only s2's delivery d2 gets a pack type limit, on type 5.
    store_add_delivery(s1, d1);
    store_delivery *sd2 = store_add_delivery(s2, d2);

    EXPECT_EQ(request_has_pack_type_constr(r), 0);
    store_deliv_add_pack_type_constr(sd2, 5, 1, 10);
    EXPECT_EQ(request_has_pack_type_constr(r), 1);
    // The limit is found only for its own pack type and its own delivery.
    EXPECT_EQ(request_get_pack_type_has_constr(r, 5, d2), 1);
    EXPECT_EQ(request_get_pack_type_has_constr(r, 5, d1), 0);
    EXPECT_EQ(request_get_pack_type_has_constr(r, 6, d2), 0);
}

TEST(Request, SettingsAreReadThroughTheRequest)
{
    Model m;
    request *r = m.r;
    options *o = r->options;
    // Each option gets its own value, so a getter that reads the wrong field fails its check.
    o->allow_store_cat = 1;
    o->use_adapter = 2;
    o->use_gross_needs = 3;
    o->enforce_total_qty_method = 4;
    o->scenario_cd = 5;
    o->opt_geo_result_cd = 6;
    o->average_cluster_id = 7;
    o->rec_packs_contain_all_skus = 8;
    o->mismatch_rate_default = 9;
    o->default_store_cat = 10;
    EXPECT_EQ(request_use_store_cat(r), 1);
    EXPECT_EQ(request_use_adapter(r), 2);
    EXPECT_EQ(request_use_gross_needs(r), 3);
    EXPECT_EQ(request_get_enforce_total_qty_method(r), 4);
    EXPECT_EQ(request_get_scenario_cd(r), 5);
    EXPECT_EQ(request_get_opt_geo_result_cd(r), 6);
    EXPECT_EQ(request_get_average_cluster(r), 7);
    EXPECT_EQ(request_get_include_all_skus(r), 8);
    EXPECT_EQ(request_get_mismatch_rate_default_setting(r), 9);
    EXPECT_EQ(request_get_default_store_cat(r), 10);

    // The names map to attribute keys; the store category map goes from id to name.
    ADD_HASH_MAP(o->attr_sk_by_nm, "SIZE", static_cast<intptr_t>(31));
    ADD_HASH_MAP(o->attr_sk_by_nm, "VENDOR", static_cast<intptr_t>(32));
    ADD_HASH_MAP(o->store_cat_nm_by_id, static_cast<intptr_t>(3), "OUTLET");

    // An attribute keyed 0 is listed as any other; only a name the table
    // lacks, an empty one or an option left unset names none.
    ADD_HASH_MAP(o->attr_sk_by_nm, "COLOR", static_cast<intptr_t>(0));
    // A ref's key is printed only when the ref names an attribute, because reading the key of an
    // unnamed ref stops the run.
    auto named = [&](attr_ref a) { return a.names ? std::to_string(a.sk()) : std::string("none"); };
    EXPECT_EQ(named(request_get_attr_ref(r, "SIZE")), "31");
    EXPECT_EQ(named(request_get_attr_ref(r, "COLOR")), "0");
    EXPECT_EQ(named(request_get_attr_ref(r, "COLOUR")), "none");
    EXPECT_EQ(named(request_get_attr_ref(r, "")), "none");
    EXPECT_EQ(named(request_get_attr_ref(r, nullptr)), "none");
    // With src_size_attr and vendor_attr left unset, neither attribute names anything.
    EXPECT_EQ(named(request_get_size_attribute(r)), "none"); /* no size attribute named */
    EXPECT_EQ(named(request_get_vendor_attribute(r)), "none");
    o->src_size_attr = const_cast<char *>("SIZE");
    o->vendor_attr = const_cast<char *>("VENDOR");
    EXPECT_EQ(named(request_get_size_attribute(r)), "31");
    EXPECT_EQ(named(request_get_vendor_attribute(r)), "32");
    o->vendor_attr = const_cast<char *>("MAKER");
    EXPECT_EQ(named(request_get_vendor_attribute(r)), "none");
    o->src_size_attr = const_cast<char *>("COLOR");
    EXPECT_EQ(named(request_get_size_attribute(r)), "0");
    // The reverse lookup finds the name for key 0 as for any other key.
    EXPECT_STREQ(request_get_attr_nm_by_sk(r, 0), "COLOR");

    EXPECT_STREQ(request_get_attr_nm_by_sk(r, 32), "VENDOR");
    EXPECT_EQ(request_get_attr_nm_by_sk(r, 33), nullptr);
    EXPECT_STREQ(request_get_store_cat_nm(r, 3), "OUTLET");
    EXPECT_EQ(request_get_store_cat_nm(r, 4), nullptr);
    EXPECT_EQ(request_get_store_cat_by_name(r, "OUTLET"), 3);
}

// An attribute's key is read only where a listed name gave it: a ref that
// names none (a name ATTRIBUTE_KEYS lacks, or none asked) would otherwise
// read as an attribute keyed 0, which a warehouse may well list. Memory
// zero-filled by the pool is such a ref.
TEST(Request, TheKeyOfAnAttributeNoNameGivesIsNeverRead)
{
    // listed names attribute 0; none is built with no name; zero_filled has every byte set to 0
    // after construction.
    attr_ref listed(0), none;
    attr_ref zero_filled;
    std::memset(static_cast<void *>(&zero_filled), 0, sizeof zero_filled);
    EXPECT_TRUE(attr_ref_is(listed, 0));
    EXPECT_FALSE(attr_ref_is(none, 0));
    // A ref with all bytes zero names no attribute, so it cannot pass for key 0.
    EXPECT_FALSE(attr_ref_is(zero_filled, 0));

    int32_t read = -1;
    {
        TestHost host;
        // Reading the key of a named ref, 0 included, does not stop the run.
        EXPECT_FALSE(host.run([&] { read = listed.sk(); }));
        EXPECT_EQ(read, 0);
    }
    for (attr_ref unnamed : {none, zero_filled}) {
        TestHost host;
        // Reading the key of either unnamed ref stops the run with RC_FATAL and logs the
        // assertion.
        EXPECT_TRUE(host.run([&] { read = unnamed.sk(); }));
        EXPECT_EQ(host.exit_code(), RC_FATAL);
        EXPECT_TRUE(host.logged("Assertion failed: the key of an attribute no name gives is read"));
    }
}

TEST(Request, PackRecIsMadeOnce)
{
    Model m;
    pack_rec *p = request_add_pack_rec(m.r);
    ASSERT_NE(p, nullptr);
    // A second call returns the pack rec already made.
    EXPECT_EQ(request_add_pack_rec(m.r), p);
    EXPECT_EQ(request_get_pack_rec(m.r), p);
}

TEST(Request, DumpListsTheCollectionsInOrderOnlyWhenDumpIsOn)
{
    StyleModel m;
    request *r = m.r;
    m.add_sku("A", 10, 1, 10, -1, "VA");
    request_add_geo(r, "S1", 11, 3, 0);
    request_add_geo(r, "DC1", 12, 2, 2);
    request_add_pack(r, "P1");
    request_add_delivery(r, 1, 100, 0);
    request_add_delivery(r, 2, 200, 0);
    request_add_size_translation(r, m.dept, 40, 4);
    // This translation sits on TOP but reuses source code 40, so the dump below still counts one
    // source code.
    request_add_size_translation(r, request_get_product(r, "TOP"), 40, 4);
    request_add_pack_type(r, 3);
    request_add_pack_type(r, 5);
    request_set_id(r, 77);

    // With dump off, nothing is written.
    request_dump(r);
    EXPECT_TRUE(m.host.log().empty());

    dump = 1;
    request_dump(r);
    const std::vector<std::string> expected = {
        "REQUEST: ",
        "    REQUEST: id: 77",
        "    REQUEST: req_type: 0",
        "    REQUEST: products: (4)",
        "    REQUEST: geos: (2)",
        "    REQUEST: skus: (1)",
        "    REQUEST: dcs: (1)",
        "    REQUEST: stores: (1)",
        "    REQUEST: packs: (1)",
        "    REQUEST: styles: (1)",
        "    REQUEST: deliveries: (2)",
        "    REQUEST: size_translations: (1)",
        "    REQUEST: profiles: (0)",
        "    REQUEST: pack_types: (2)",
        "        REQUEST: pack_type: 3",
        "        REQUEST: pack_type: 5",
        "    REQUEST: delivery_types: (0)",
        "    REQUEST: vendor: ",
        "    REQUEST: pack_rec: ",
    };
    /* These lines appear in this order, with the records' own dumps between. */
    size_t at = 0;
    // The expected lines are matched in order as a subsequence of the log, so the records' own
    // lines may fall between them.
    for (const std::string &line : m.host.log())
        if (at < expected.size() && line == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "missing from the dump: " << (at < expected.size() ? expected[at] : "");
    EXPECT_TRUE(m.host.logged("        PRODUCT: id: TOP"));
    EXPECT_TRUE(m.host.logged("        GEO: id: DC1"));
    EXPECT_TRUE(m.host.logged("    DELIVERY: id: 2"));
    // The request's dump also includes the options.
    EXPECT_TRUE(m.host.logged("OPTIONS"));
}
