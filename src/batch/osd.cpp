#include "batch/osd.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace rsl {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// q ^= p over W words: most of a word's elimination. One source, a clone for AVX2 chosen at
// load time by the CPU.
__attribute__((target_clones("avx2", "default"))) void xor_row(uint64_t* q, const uint64_t* p,
                                                                 std::size_t W) {
    for (std::size_t w = 0; w < W; ++w) q[w] ^= p[w];
}

// One word's search. Legend: a, the bits' |LLR|; M, H reduced on the word's LRB; s, the
// syndrome of the hard decisions under M, which is the order-0 candidate's LRB bits off the
// hard decisions; cols, each MRB bit's column of M (flipping the bit adds it to s).
class Search {
public:
    Search(const BinaryImage& code, const OsdSearch& search)
        : code_(code), search_(search), N_(code.n * code.m), W_((N_ + 63) / 64),
          R_((code.r + 63) / 64), groups_((code.r + 7) / 8) {}

    // Returns whether a candidate nearer than bound was found; fills out as osd_batch says.
    bool run(const double* llr, double bound, uint8_t* codeword, double& distance,
             bool& stopped);

private:
    void sort_bits(const double* llr);
    void eliminate();
    void transpose();
    void tables();
    double cost(const uint64_t* e, double limit) const;
    bool certified(const std::array<std::size_t, 3>& flips, int count, double best);
    void write(const std::array<std::size_t, 3>& flips, int count, uint8_t* codeword) const;
    // Adds the column of MRB bit i.
    void flip(uint64_t* e, std::size_t i) const {
        const uint64_t* c = &cols_[mrb_[i] * R_];
        for (std::size_t w = 0; w < R_; ++w) e[w] ^= c[w];
    }

    const BinaryImage& code_;
    const OsdSearch& search_;
    std::size_t N_, W_, R_, groups_, rank_ = 0;
    std::vector<double> a_, T_, gap_;
    std::vector<uint8_t> hard_, piv_, mark_;
    std::vector<uint32_t> order_, pivcol_, mrb_, by_gap_;
    std::vector<uint64_t> M_, hardbits_, s_, cols_, keys_;
};

void Search::sort_bits(const double* llr) {
    a_.resize(N_);
    hard_.resize(N_);
    hardbits_.assign(W_, 0);
    for (std::size_t j = 0; j < N_; ++j) {
        const double v = llr[j];
        hard_[j] = v < 0;
        // NaN reads as 0, so that the order below stays a strict weak ordering.
        a_[j] = std::fabs(v) >= 0 ? std::fabs(v) : 0.0;
        hardbits_[j / 64] |= static_cast<uint64_t>(hard_[j]) << (j % 64);
    }
    // Non-negative doubles order as their bit patterns do: one integer sort, the bit's index
    // in the lowest bits (ties, and values within a few ulps of each other, by position).
    const uint64_t low = (uint64_t{1} << std::bit_width(N_)) - 1;
    keys_.resize(N_);
    for (std::size_t j = 0; j < N_; ++j) {
        uint64_t bits = 0;
        std::memcpy(&bits, &a_[j], sizeof bits);
        keys_[j] = (bits & ~low) | j;
    }
    std::sort(keys_.begin(), keys_.end());
    order_.resize(N_);
    for (std::size_t j = 0; j < N_; ++j) order_[j] = static_cast<uint32_t>(keys_[j] & low);
    const std::size_t n = code_.n, m = code_.m;
    gap_.assign(n, inf);
    for (std::size_t j = 0; j < N_; ++j) gap_[j / m] = std::min(gap_[j / m], a_[j]);
    by_gap_.resize(n);
    std::iota(by_gap_.begin(), by_gap_.end(), 0U);
    std::stable_sort(by_gap_.begin(), by_gap_.end(),
                     [this](uint32_t x, uint32_t y) { return gap_[x] < gap_[y]; });
}

// Pivots taken least reliable first make M the identity on the LRB, each pivot column with a
// single 1: the LRB bits of any candidate then follow row by row.
void Search::eliminate() {
    const std::size_t r = code_.r, W = W_;
    M_.assign(code_.H, code_.H + r * W);
    piv_.assign(N_, 0);
    pivcol_.clear();
    rank_ = 0;
    for (std::size_t t = 0; t < N_ && rank_ < r; ++t) {
        const uint32_t c = order_[t];
        const std::size_t cw = c / 64;
        const uint64_t cb = uint64_t{1} << (c % 64);
        std::size_t i = rank_;
        while (i < r && (M_[i * W + cw] & cb) == 0) ++i;
        if (i == r) continue;  // c depends on the pivots before it: it stays in the MRB
        if (i != rank_)
            std::swap_ranges(&M_[i * W], &M_[i * W] + W, &M_[rank_ * W]);
        const uint64_t* p = &M_[rank_ * W];
        for (std::size_t row = 0; row < r; ++row) {
            if (row == rank_ || (M_[row * W + cw] & cb) == 0) continue;
            xor_row(&M_[row * W], p, W);
        }
        piv_[c] = 1;
        pivcol_.push_back(c);
        ++rank_;
    }
    mrb_.clear();
    for (const uint32_t j : order_)
        if (!piv_[j]) mrb_.push_back(j);
    s_.assign(R_, 0);
    for (std::size_t i = 0; i < rank_; ++i) {
        uint64_t x = 0;
        for (std::size_t w = 0; w < W; ++w) x ^= M_[i * W + w] & hardbits_[w];
        s_[i / 64] |= static_cast<uint64_t>(__builtin_parityll(x)) << (i % 64);
    }
}

// Bit c of word r trades places with bit r of word c (Hacker's Delight 7-3): the 64 × 64
// block's halves, quarters, … swapped across its diagonal.
void transpose64(uint64_t* a) {
    uint64_t m = 0x00000000FFFFFFFFULL;
    for (unsigned j = 32; j != 0; j >>= 1, m ^= m << j)
        for (unsigned k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
}

// Every column of M at once, as R words a column, by 64 × 64 blocks.
void Search::transpose() {
    cols_.assign(W_ * 64 * R_, 0);
    std::array<uint64_t, 64> block{};
    for (std::size_t rb = 0; rb < R_; ++rb)
        for (std::size_t cb = 0; cb < W_; ++cb) {
            for (std::size_t r = 0; r < 64; ++r) {
                const std::size_t row = rb * 64 + r;
                block[r] = row < rank_ ? M_[row * W_ + cb] : 0;
            }
            transpose64(block.data());
            for (std::size_t c = 0; c < 64; ++c) cols_[(cb * 64 + c) * R_ + rb] = block[c];
        }
}

// Σ of the pivots' |LLR| over the set bits of a byte of rows, one table of 256 per byte.
void Search::tables() {
    T_.assign(groups_ * 256, 0.0);
    for (std::size_t g = 0; g < groups_; ++g)
        for (unsigned x = 1; x < 256; ++x) {
            const auto low = static_cast<std::size_t>(__builtin_ctz(x));
            const std::size_t i = g * 8 + low;
            T_[g * 256 + x] = T_[g * 256 + (x & (x - 1))] + (i < rank_ ? a_[pivcol_[i]] : 0.0);
        }
}

// The LRB part of a candidate's distance, e its LRB bits off the hard decisions; past limit it
// stops early. The last rows hold the most reliable pivots: summed first, they pass a limit
// soonest.
double Search::cost(const uint64_t* e, double limit) const {
    double sum = 0;
    for (std::size_t g = groups_; g-- > 0;) {
        const auto x = static_cast<unsigned>((e[g / 8] >> (8 * (g % 8))) & 0xFF);
        sum += T_[g * 256 + x];
        if (sum >= limit) return inf;
    }
    return sum;
}

// Whether no codeword can be nearer than best, the candidate of these flips.
bool Search::certified(const std::array<std::size_t, 3>& flips, int count, double best) {
    const std::size_t m = code_.m, n = code_.n;
    mark_.assign(n, 0);
    std::vector<uint64_t> e(s_);
    for (int f = 0; f < count; ++f) {
        flip(e.data(), flips[static_cast<std::size_t>(f)]);
        mark_[mrb_[flips[static_cast<std::size_t>(f)]] / m] = 1;
    }
    for (std::size_t i = 0; i < rank_; ++i)
        if ((e[i / 64] >> (i % 64)) & 1) mark_[pivcol_[i] / m] = 1;
    const auto changed = static_cast<std::size_t>(std::count(mark_.begin(), mark_.end(), 1));
    if (changed > code_.checks) return best <= 0;
    std::size_t take = code_.checks + 1 - changed;
    double bound = 0;
    for (const uint32_t p : by_gap_) {
        if (take == 0) break;
        if (mark_[p]) continue;
        bound += gap_[p];
        --take;
    }
    return best <= bound;
}

void Search::write(const std::array<std::size_t, 3>& flips, int count,
                   uint8_t* codeword) const {
    std::vector<uint8_t> bits(hard_);
    std::vector<uint64_t> e(s_);
    for (int f = 0; f < count; ++f) {
        flip(e.data(), flips[static_cast<std::size_t>(f)]);
        bits[mrb_[flips[static_cast<std::size_t>(f)]]] ^= 1;
    }
    for (std::size_t i = 0; i < rank_; ++i) bits[pivcol_[i]] ^= (e[i / 64] >> (i % 64)) & 1;
    const std::size_t m = code_.m;
    for (std::size_t p = 0; p < code_.n; ++p) {
        unsigned v = 0;
        for (std::size_t b = 0; b < m; ++b) v |= static_cast<unsigned>(bits[p * m + b]) << b;
        codeword[p] = static_cast<uint8_t>(v);
    }
}

bool Search::run(const double* llr, double bound, uint8_t* codeword, double& distance,
                 bool& stopped) {
    sort_bits(llr);
    eliminate();
    tables();
    double best = bound;
    std::array<std::size_t, 3> flips{}, chosen{};
    int chosen_count = -1;
    uint64_t spent = 0;
    const uint64_t budget = search_.budget == 0 ? ~uint64_t{0} : search_.budget;
    stopped = false;
    auto consider = [&](double c, int count) {
        if (c < best) {
            best = c;
            chosen = flips;
            chosen_count = count;
        }
        return ++spent < budget;
    };
    // After each order: stop once the best is the most likely codeword, or the budget is spent.
    auto done = [&] {
        if (spent >= budget) return stopped = true;
        return chosen_count >= 0 && certified(chosen, chosen_count, best);
    };
    const std::size_t size = mrb_.size();
    const std::size_t w2 = std::min(search_.window, size), w3 = std::min(search_.window / 4, size);
    std::vector<uint64_t> e1(R_), e2(R_), e3(R_);
    bool go = consider(cost(s_.data(), best), 0);
    // A word whose order-0 candidate is already proven needs no columns.
    if (go && !done() && search_.order >= 1) {
        transpose();
        for (std::size_t i = 0; go && i < size; ++i) {
            const double ai = a_[mrb_[i]];
            if (ai >= best) break;
            e1 = s_;
            flip(e1.data(), i);
            flips[0] = i;
            go = consider(ai + cost(e1.data(), best - ai), 1);
        }
    }
    if (go && !done() && search_.order >= 2) {
        for (std::size_t i = 0; go && i + 1 < w2; ++i) {
            const double ai = a_[mrb_[i]];
            if (ai + a_[mrb_[i + 1]] >= best) break;
            e1 = s_;
            flip(e1.data(), i);
            flips[0] = i;
            for (std::size_t j = i + 1; go && j < w2; ++j) {
                const double aij = ai + a_[mrb_[j]];
                if (aij >= best) break;
                e2 = e1;
                flip(e2.data(), j);
                flips[1] = j;
                go = consider(aij + cost(e2.data(), best - aij), 2);
            }
        }
    }
    if (go && !done() && search_.order >= 3) {
        for (std::size_t i = 0; go && i + 2 < w3; ++i) {
            const double ai = a_[mrb_[i]];
            if (ai + a_[mrb_[i + 1]] + a_[mrb_[i + 2]] >= best) break;
            e1 = s_;
            flip(e1.data(), i);
            flips[0] = i;
            for (std::size_t j = i + 1; go && j + 1 < w3; ++j) {
                const double aij = ai + a_[mrb_[j]];
                if (aij + a_[mrb_[j + 1]] >= best) break;
                e2 = e1;
                flip(e2.data(), j);
                flips[1] = j;
                for (std::size_t l = j + 1; go && l < w3; ++l) {
                    const double aijl = aij + a_[mrb_[l]];
                    if (aijl >= best) break;
                    e3 = e2;
                    flip(e3.data(), l);
                    flips[2] = l;
                    go = consider(aijl + cost(e3.data(), best - aijl), 3);
                }
            }
        }
    }
    if (!go) stopped = true;
    if (chosen_count < 0) {
        for (std::size_t p = 0; p < code_.n; ++p) {
            unsigned v = 0;
            for (std::size_t b = 0; b < code_.m; ++b)
                v |= static_cast<unsigned>(hard_[p * code_.m + b]) << b;
            codeword[p] = static_cast<uint8_t>(v);
        }
        distance = inf;
        return false;
    }
    write(chosen, chosen_count, codeword);
    distance = best;
    return true;
}

}  // namespace

bool osd_batch(const BinaryImage& code, const double* llr, const double* bound,
               std::size_t count, const OsdSearch& search, uint8_t* codeword, double* distance,
               uint8_t* found, uint8_t* stopped, const BatchOptions& options) {
    const std::size_t N = code.n * code.m;
    return run_batch(count, 1, options, [&](std::size_t begin, std::size_t end) {
        Search s(code, search);
        for (std::size_t w = begin; w < end; ++w) {
            bool halted = false;
            found[w] = s.run(llr + w * N, bound == nullptr ? inf : bound[w],
                             codeword + w * code.n, distance[w], halted);
            stopped[w] = halted;
        }
    });
}

}  // namespace rsl
