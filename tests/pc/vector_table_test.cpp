// The interrupt vector table: the BIOS handler at boot, and setting a vector.
#include "pc/vector_table.hpp"

#include <gtest/gtest.h>

namespace {

void other_handler() {}

TEST(vector_table, BootsWithTheBiosHandlerEverywhere)
{
    vector_table vectors;
    vector_table_reset(vectors);
    for (unsigned n = 0; n < 256; ++n)
        EXPECT_TRUE(vector_table_is_default(vectors, static_cast<uint8_t>(n))) << n;
    vector_table_set(vectors, INT_TIMER_TICK, other_handler);
    EXPECT_EQ(vector_table_get(vectors, INT_TIMER_TICK), other_handler);
    EXPECT_FALSE(vector_table_is_default(vectors, INT_TIMER_TICK));
    EXPECT_TRUE(vector_table_is_default(vectors, 0x08));
    vector_table_set(vectors, INT_TIMER_TICK, bios_default_handler);
    EXPECT_TRUE(vector_table_is_default(vectors, INT_TIMER_TICK));
}

}  // namespace
