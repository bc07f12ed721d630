// Byte maps (gf/byte_map.hpp): which tables are linear, how the bytes past a small field are
// mapped, and every instruction-set variant against the plain lookup, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "gf/byte_map.hpp"
#include "gf/field.hpp"
#include "per_isa.hpp"

using namespace rsl;

namespace {

std::mt19937 rng(20261216);

// The images of the m unit vectors, independent: a random invertible linear map of GF(2)^m.
std::vector<uint8_t> random_linear(std::size_t size) {
    const auto m = static_cast<unsigned>(std::countr_zero(size));
    std::vector<uint8_t> bit;
    while (bit.size() < m) {
        bit.push_back(static_cast<uint8_t>(rng() % size));
        // Independent of those before: no combination of them gives 0.
        bool independent = true;
        for (std::size_t c = 1; c < (std::size_t{1} << bit.size()) && independent; ++c) {
            uint8_t sum = 0;
            for (std::size_t j = 0; j < bit.size(); ++j)
                if ((c >> j) & 1) sum ^= bit[j];
            independent = sum != 0;
        }
        if (!independent) bit.pop_back();
    }
    std::vector<uint8_t> t(size, 0);
    for (std::size_t b = 0; b < size; ++b)
        for (unsigned j = 0; j < m; ++j)
            if ((b >> j) & 1) t[b] ^= bit[j];
    return t;
}

std::vector<uint8_t> random_permutation(std::size_t size) {
    std::vector<uint8_t> t(size);
    std::iota(t.begin(), t.end(), 0);
    std::shuffle(t.begin(), t.end(), rng);
    return t;
}

struct Case {
    std::string name;
    std::vector<uint8_t> table;
    bool linear;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (std::size_t size : {8, 16, 64, 256}) {
        const std::string q = std::to_string(size);
        out.push_back({"linear " + q, random_linear(size), true});
        // A transposition of two non-zero elements moves no sum of them: not linear.
        std::vector<uint8_t> swapped(size);
        std::iota(swapped.begin(), swapped.end(), 0);
        std::swap(swapped[1], swapped[3]);
        out.push_back({"transposition " + q, swapped, false});
        out.push_back({"permutation " + q, random_permutation(size), false});
    }
    // Squaring in the default field, its Frobenius automorphism: (a + b)² = a² + b².
    std::vector<uint8_t> square(256);
    for (unsigned b = 0; b < 256; ++b)
        square[b] = default_field().mul(static_cast<uint8_t>(b), static_cast<uint8_t>(b));
    out.push_back({"squaring", square, true});
    return out;
}

}  // namespace

TEST(ByteMap, FindsTheLinearTablesAndKeepsTheHighBitsPastTheField) {
    for (const Case& c : cases()) {
        const ByteMap M = byte_map(c.table.data(), c.table.size());
        EXPECT_EQ(M.linear, c.linear) << c.name;
        const std::size_t size = c.table.size();
        std::vector<bool> seen(256, false);
        for (std::size_t b = 0; b < 256; ++b) {
            const std::size_t low = b % size, high = b - low;
            const auto want = b < size ? c.table[b]
                              : c.linear ? static_cast<uint8_t>(c.table[low] ^ high)
                                         : static_cast<uint8_t>(b);
            ASSERT_EQ(M.table[b], want) << c.name << " at " << b;
            ASSERT_FALSE(seen[M.table[b]]) << c.name << ": not a bijection at " << b;
            seen[M.table[b]] = true;
        }
    }
}

// Every length around the vector widths, forwards, reversed and in place, on all 256 byte
// values (those past a small field included).
TEST_P(PerIsa, MapBytesMatchesReference) {
    for (const Case& c : cases()) {
        const ByteMap M = byte_map(c.table.data(), c.table.size());
        for (std::size_t len : {0, 1, 15, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 255, 256}) {
            std::vector<uint8_t> src(len);
            for (auto& b : src) b = static_cast<uint8_t>(rng());
            for (const bool reversed : {false, true}) {
                std::vector<uint8_t> got(len + 1, 0xa5), want(len + 1, 0xa5);
                map_bytes(M, src.data(), len, got.data(), reversed);
                map_bytes_reference(M, src.data(), len, want.data(), reversed);
                ASSERT_EQ(got, want) << c.name << " len " << len << " reversed " << reversed;
            }
            std::vector<uint8_t> in_place = src, want(len);
            map_bytes(M, in_place.data(), len, in_place.data());
            map_bytes_reference(M, src.data(), len, want.data());
            ASSERT_EQ(in_place, want) << c.name << " in place, len " << len;
        }
    }
}
