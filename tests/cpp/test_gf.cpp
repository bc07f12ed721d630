/*
 * Checks the GF(2^8) tables and the arithmetic built on them, with 2 as generator and 0x11d as
 * modulus. The table tests cover structure, spot values and a repeated initialisation; the
 * arithmetic tests compare products with a bitwise multiplication that reads no table. The tables
 * are global state shared by the tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "gf/gf.hpp"

using namespace rsl;

// Read while the program's globals are being initialised, before main and before any set-up
// call could run: the tables must already be filled then.
const int product_at_static_init = gf_mul(2, 128) + gf_inv_pow[1];

// 2·128 = 256 reduces to 256 ^ 0x11d = 29, and 142 is the inverse of 2; the two are added as plain
// integers.
TEST(GfTables, FilledBeforeAnyCodeRuns) { EXPECT_EQ(product_at_static_init, 29 + 142); }

TEST(GfTables, Invariants) {
    ASSERT_EQ(gf_tables_ready, 1);
    std::set<int> seen;
    for (int i = 0; i < 255; ++i) {
        seen.insert(gf_exp[i]);
        EXPECT_EQ(gf_log[gf_exp[i]], i);
    }
    // 255 distinct values without 0 mean the powers of 2 reach each non-zero element exactly once,
    // which makes the logarithm well defined.
    EXPECT_EQ(seen.size(), 255u);
    EXPECT_EQ(seen.count(0), 0u);
    for (int a = 1; a < 256; ++a) EXPECT_EQ(gf_exp[gf_log[a]], a);
    // The repeated period lets a sum of two logarithms, at most 254 + 254 = 508, index the table
    // without reduction modulo 255.
    for (int i = 255; i < 512; ++i) EXPECT_EQ(gf_exp[i], gf_exp[i - 255]);
}

TEST(GfTables, KnownEntries) {
    struct Entry {
        const uint8_t* table;
        int index;
        int value;
    };
    const Entry cases[] = {
        {gf_exp.data(), 0, 1},       {gf_exp.data(), 1, 2},       {gf_exp.data(), 7, 128},
        {gf_exp.data(), 8, 29},      {gf_exp.data(), 254, 142},   {gf_exp.data(), 255, 1},
        {gf_exp.data(), 509, 142},   {gf_exp.data(), 511, 2},     {gf_log.data(), 0, 0},
        {gf_log.data(), 1, 0},       {gf_log.data(), 2, 1},       {gf_log.data(), 3, 25},
        {gf_log.data(), 255, 175},   {gf_pow.data(), 0, 1},       {gf_pow.data(), 255, 1},
        {gf_inv_pow.data(), 0, 1},   {gf_inv_pow.data(), 1, 142}, {gf_inv_pow.data(), 2, 71},
        {gf_inv_pow.data(), 3, 173}, {gf_inv_pow.data(), 254, 2}, {gf_inv_pow.data(), 255, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table[c.index], c.value) << "index " << c.index;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(gf_pow[i], gf_exp[i % 255]);
        EXPECT_EQ(gf_mul(gf_pow[i], gf_inv_pow[i]), 1);
    }
}

TEST(GfTables, SecondInitLeavesTablesUnchanged) {
    const auto exp = gf_exp;
    const auto log = gf_log;
    const auto pow = gf_pow;
    const auto inv_pow = gf_inv_pow;
    gf_init_tables();
    EXPECT_EQ(exp, gf_exp);
    EXPECT_EQ(log, gf_log);
    EXPECT_EQ(pow, gf_pow);
    EXPECT_EQ(inv_pow, gf_inv_pow);
}

// Reference product: shift-and-add modulo 0x11d, independent of the tables.
static int slow_mul(int a, int b) {
    // r ^ a·b stays constant in the field while b shrinks. For 128·2, a doubles to 256 and reduces
    // to 29, then b = 1 adds it to r.
    int r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a <<= 1;
        if (a & 0x100) a ^= 0x11d;
        b >>= 1;
    }
    return r;
}

// Includes zero operands, which have no logarithm.
TEST(GfArithmetic, MulMatchesShiftAndAddForAllPairs) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(gf_mul(uint8_t(a), uint8_t(b)), slow_mul(a, b)) << a << " * " << b;
}

TEST(GfArithmetic, KnownProductsAndInverses) {
    EXPECT_EQ(gf_mul(128, 2), 29);
    EXPECT_EQ(gf_mul(2, 3), 6);
    EXPECT_EQ(gf_mul(255, 255), 226);
    EXPECT_EQ(gf_inv(1), 1);
    EXPECT_EQ(gf_inv(2), 142);
    EXPECT_EQ(gf_inv(0), 1);  // gf_log[0] is a placeholder 0
    for (int a = 1; a < 256; ++a) EXPECT_EQ(gf_mul(uint8_t(a), gf_inv(uint8_t(a))), 1) << a;
}
