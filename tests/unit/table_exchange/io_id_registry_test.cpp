// The run's registry of ids: one per kind, each kept id holding the whole
// id first read as it.
#include <gtest/gtest.h>

#include <string>

#include "io_id_registry.h"
#include "test_host.h"

namespace {

class IoIdRegistryTest : public ::testing::Test {
protected:
    zdl::test::TestHost host;
    io_id_registry *reg = io_id_registry_new(host.pool());

    int enter(int kind, const char *kept, const std::string &whole, const char *table = "T",
              const char *column = "C")
    {
        first = nullptr;
        return io_id_registry_enter(reg, kind, kept, whole.data(), static_cast<int64_t>(whole.size()), table,
                                    column, &first);
    }
    const io_id_whole *first = nullptr;
};

// A whole id is compared byte for byte with the one first read as its kept
// id: NULs and all. The first other one is a collision to report, later
// ones are not reported again; the kinds never meet.
TEST_F(IoIdRegistryTest, AKeptIdHoldsTheWholeIdFirstReadAsIt)
{
    const std::string dc_ea("DC\0EA", 5), dc_wa("DC\0WA", 5);
    EXPECT_EQ(enter(IO_ID_PLACE, "DC", dc_ea, "T_GEOGRAPHY_DM", "GEO_ID"), IO_ID_AGREES);
    EXPECT_EQ(enter(IO_ID_PLACE, "DC", dc_ea, "REQ_DC_STORE", "DC_GEO_ID"), IO_ID_AGREES);
    EXPECT_EQ(enter(IO_ID_PRODUCT, "DC", "DC"), IO_ID_AGREES);
    EXPECT_EQ(enter(IO_ID_PACK, "DC", dc_wa), IO_ID_AGREES);

    EXPECT_EQ(enter(IO_ID_PLACE, "DC", dc_wa, "REQ_DC_STORE", "DC_GEO_ID"), IO_ID_COLLIDES);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->bytes, static_cast<size_t>(first->length)), dc_ea);
    EXPECT_STREQ(first->table, "T_GEOGRAPHY_DM");
    EXPECT_STREQ(first->column, "GEO_ID");
    EXPECT_EQ(enter(IO_ID_PLACE, "DC", "DC"), IO_ID_COLLIDED_AGAIN);
    EXPECT_EQ(enter(IO_ID_PLACE, "DC", dc_ea), IO_ID_AGREES);

    // An id kept whole, and the empty id of a cell left empty.
    EXPECT_EQ(enter(IO_ID_PRODUCT, "", ""), IO_ID_AGREES);
    EXPECT_EQ(enter(IO_ID_PRODUCT, "", ""), IO_ID_AGREES);
    EXPECT_EQ(enter(IO_ID_PRODUCT, "", std::string("\0X", 2)), IO_ID_COLLIDES);
    const std::string x32(32, 'X');
    EXPECT_EQ(enter(IO_ID_PRODUCT, x32.c_str(), x32 + "M"), IO_ID_AGREES);
    EXPECT_EQ(enter(IO_ID_PRODUCT, x32.c_str(), x32), IO_ID_COLLIDES);
    EXPECT_EQ(std::string(first->bytes, static_cast<size_t>(first->length)), x32 + "M");
}

TEST_F(IoIdRegistryTest, ACutIdIsNamedOnceARunWhateverItsKind)
{
    EXPECT_EQ(io_id_registry_first_naming(reg, "A_VERY_LONG_ID"), 1);
    EXPECT_EQ(io_id_registry_first_naming(reg, "A_VERY_LONG_ID"), 0);
    EXPECT_EQ(io_id_registry_first_naming(reg, "ANOTHER_LONG_ID"), 1);
}

}  // namespace
