#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base.h"
#include "options.h"
#include "product.h"
#include "profile.h"
#include "request.h"
#include "test_host.h"
#include "test_model_builder.h"
#include "workflow_manager.h"

using zdl::test::TestHost;

namespace {

/* Levels: 1 top, 2 department, 3 style, 4 SKU. */
struct Hierarchy : zdl::test::ModelBuilder {
    Hierarchy() : ModelBuilder(zdl::test::ModelSetup().levels(3, 4)) {}

    /* One association row as the hierarchy reader applies it: the ancestor
     * joins the node's parents, the node the ancestor's children, and a
     * level difference of one makes the ancestor the direct parent. */
    void link(product *node, product *ancestor)
    {
        product_add_parent(node, ancestor);
        product_add_child(ancestor, node);
        if (node->level - ancestor->level == 1) product_set_parent(node, ancestor);
    }
};

char *text(const char *s) { return const_cast<char *>(s); }

}  // namespace

TEST(Product, KindFollowsTheLevelWithTheTopFirst)
{
    struct Case {
        int style_level, sku_level, level, type;
    } cases[] = {
        {3, 4, 1, PRODUCT_TYPE_TOP},
        {3, 4, 2, PRODUCT_TYPE_OTHER},
        {3, 4, 3, PRODUCT_TYPE_STYLE},
        {3, 4, 4, PRODUCT_TYPE_SKU},
        {3, 4, 5, PRODUCT_TYPE_OTHER},
        /* A style level of 1 does not make the top a style. */
        {1, 2, 1, PRODUCT_TYPE_TOP},
        {1, 2, 2, PRODUCT_TYPE_SKU},
    };
    for (const Case &c : cases) {
        Hierarchy h;
        h.r->options->style_level = c.style_level;
        h.r->options->sku_level = c.sku_level;
        product *p = product_new(h.r, "P", 7, c.level);
        EXPECT_EQ(product_get_type(p), c.type) << "level " << c.level << " style " << c.style_level;
        EXPECT_EQ(product_get_level(p), c.level);
        EXPECT_EQ(p->sk, 7);
        EXPECT_EQ(p->parent, nullptr);
        EXPECT_EQ(p->type_object, nullptr);
        EXPECT_EQ(p->parents_capacity, 10);
        EXPECT_EQ(p->children_capacity, 15);
    }
}

TEST(Product, InputIdsAreCutTo32CharactersAndRunMadeIdsAreKeptWhole)
{
    Hierarchy h;
    const char *long_id = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    product *cut = product_new(h.r, long_id, 1, 2);
    EXPECT_EQ(std::string(cut->id), std::string(long_id, 32));
    /* "P" and eleven 3-byte characters: the cut falls between two of them. */
    const char *east = "P\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1";
    EXPECT_EQ(std::string(product_new(h.r, east, 4, 2)->id), std::string(east, 31));
    product *whole = product_new_whole_id(h.r, long_id, 2, 2);
    EXPECT_STREQ(whole->id, long_id);
    /* The node owns its copy. */
    char buffer[8] = "ST9";
    product *own = product_new(h.r, buffer, 3, 2);
    std::strcpy(buffer, "XX");
    EXPECT_STREQ(own->id, "ST9");
}

TEST(Product, AncestorsAndDescendantsAreKeptOnceAndANodeIsItsOwnChildOnlyThroughASelfRow)
{
    Hierarchy h;
    product *top = product_new(h.r, "TOP", 1, 1);
    product *dept = product_new(h.r, "DEPT", 2, 2);
    product *style = product_new(h.r, "ST", 3, 3);

    h.link(style, dept);
    h.link(style, top);
    h.link(style, dept); /* a repeated row */
    h.link(dept, top);
    EXPECT_EQ(style->parents_size, 2);
    EXPECT_EQ(dept->children_size, 1);
    EXPECT_EQ(top->children_size, 2);
    EXPECT_EQ(product_get_parent(style), dept);
    /* Two levels apart: an ancestor, not the direct parent. */
    EXPECT_EQ(product_get_parent(dept), top);
    EXPECT_EQ(INDEX_ARRAY_LIST(style->children, style), -1);
    EXPECT_EQ(INDEX_ARRAY_LIST(dept->children, dept), -1);

    h.link(dept, dept); /* a row pairing the node with itself */
    EXPECT_GE(INDEX_ARRAY_LIST(dept->children, dept), 0);
    EXPECT_EQ(INDEX_ARRAY_LIST(style->children, style), -1);
}

TEST(Product, LevelParentLooksOnlyAtTheListedAncestors)
{
    Hierarchy h;
    product *top = product_new(h.r, "TOP", 1, 1);
    product *dept = product_new(h.r, "DEPT", 2, 2);
    product *sku = product_new(h.r, "SKU", 4, 4);
    h.link(sku, top);
    h.link(sku, dept);
    EXPECT_EQ(product_get_level_parent(sku, 2), dept);
    EXPECT_EQ(product_get_level_parent(sku, 1), top);
    EXPECT_EQ(product_get_level_parent(sku, 3), nullptr);
    /* The node's own level finds nothing unless a row paired the node with
     * itself, which lists it among its own ancestors. */
    EXPECT_EQ(product_get_level_parent(sku, 4), nullptr);
    h.link(sku, sku);
    EXPECT_EQ(product_get_level_parent(sku, 4), sku);
}

TEST(Product, AttributeComesFromTheNearestNodeUpTheHierarchy)
{
    Hierarchy h;
    product *top = product_new(h.r, "TOP", 1, 1);
    product *dept = product_new(h.r, "DEPT", 2, 2);
    product *style = product_new(h.r, "ST", 3, 3);
    product *sku = product_new(h.r, "SKU", 4, 4);
    product *orphan_sku = product_new(h.r, "SKU2", 5, 4);
    h.link(dept, top);
    h.link(style, dept);
    h.link(style, top);
    h.link(sku, style);
    h.link(sku, dept);
    h.link(sku, top);
    /* Only the top is an ancestor of this SKU: levels 3 and 2 have no node. */
    h.link(orphan_sku, top);

    product_add_attribute(top, 10, text("TOPVAL"));
    product_add_attribute(dept, 11, text("DEPTVAL"));
    product_add_attribute(style, 12, text("STYLEVAL"));
    product_add_attribute(sku, 13, text("OLD"));
    product_add_attribute(sku, 13, text("SKUVAL"));

    struct Case {
        product *node;
        int attr;
        const char *value;
    } cases[] = {
        {sku, 13, "SKUVAL"},   /* its own value; the second one added wins */
        {sku, 12, "STYLEVAL"}, /* the style's */
        {sku, 11, "DEPTVAL"},  /* through the style, which asks its department */
        {sku, 10, "TOPVAL"},
        {sku, 99, "UNDEFINED"},
        {orphan_sku, 10, "TOPVAL"},
        {orphan_sku, 11, "UNDEFINED"},
        {top, 11, "UNDEFINED"},
        {dept, 12, "UNDEFINED"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(product_get_attribute_value(c.node, c.attr), c.value) << c.node->id << " " << c.attr;
}

TEST(Product, TheNearestLevelWithANodeDecidesEvenWhenItHasNoValue)
{
    Hierarchy h;
    product *top = product_new(h.r, "TOP", 1, 1);
    product *style = product_new(h.r, "ST", 3, 3);
    product *sku = product_new(h.r, "SKU", 4, 4);
    /* The style knows no ancestor, while the SKU lists the top as well. */
    h.link(sku, style);
    h.link(sku, top);
    product_add_attribute(top, 10, text("TOPVAL"));
    EXPECT_STREQ(product_get_attribute_value(sku, 10), "UNDEFINED");
}

TEST(Product, EveryMissGivesANewUndefinedText)
{
    Hierarchy h;
    product *p = product_new(h.r, "P", 1, 2);
    char *a = product_get_attribute_value(p, 5);
    char *b = product_get_attribute_value(p, 5);
    EXPECT_NE(a, b);
    /* A caller that edits one miss's text leaves the next miss alone. */
    a[0] = 'X';
    EXPECT_STREQ(b, "UNDEFINED");
    EXPECT_STREQ(product_get_attribute_value(p, 5), "UNDEFINED");
}

TEST(Product, ProfilesAddedToANodeStayWithTheNode)
{
    Hierarchy h;
    product *style = product_new(h.r, "ST", 3, 3);
    profile *a = product_add_profile(style, 5, 100, 200, 90, -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 5);
    EXPECT_EQ(a->product, style);
    profile *b = product_add_profile(style, 5, 300, 400, 290, 2);
    EXPECT_EQ(style->profiles_size, 1);
    EXPECT_EQ(GET_HASH_MAP(style->profiles, 5), b);
    EXPECT_EQ(h.r->profiles_size, 0);

    dump = 1;
    product_dump(style);
    EXPECT_TRUE(h.host.logged("        PRODUCT: profiles: (1)"));
    EXPECT_TRUE(h.host.logged("            PRODUCT: profile: id: 5"));
}

TEST(Product, DumpWritesOnlyWhenDumpIsOn)
{
    Hierarchy h;
    product *style = product_new(h.r, "ST", 3, 3);
    product *sku = product_new(h.r, "SKU", 44, 4);
    h.link(sku, style);
    product_dump(sku);
    EXPECT_TRUE(h.host.log().empty());

    dump = 1;
    product_dump(sku);
    product_dump(style);
    EXPECT_TRUE(h.host.logged("    PRODUCT: "));
    EXPECT_TRUE(h.host.logged("        PRODUCT: id: SKU"));
    EXPECT_TRUE(h.host.logged("        PRODUCT: sk: 44"));
    EXPECT_TRUE(h.host.logged("        PRODUCT: level: 4"));
    EXPECT_TRUE(h.host.logged("        PRODUCT: type: 8"));
    EXPECT_EQ(h.host.count_logged("        PRODUCT: parent: id: ST, sk: 3"), 1);
    EXPECT_EQ(h.host.count_logged("PRODUCT: parent:"), 1);
    EXPECT_EQ(h.host.count_logged("        PRODUCT: profiles: (0)"), 2);
}
