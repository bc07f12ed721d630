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

// H by columns: column j, r bits, at words j·R … j·R + R − 1.
std::vector<uint64_t> columns_of(const BinaryImage& code) {
    const std::size_t N = code.n * code.m, W = (N + 63) / 64, R = (code.r + 63) / 64;
    std::vector<uint64_t> Ht(W * 64 * R, 0);
    std::array<uint64_t, 64> block{};
    for (std::size_t rb = 0; rb < R; ++rb)
        for (std::size_t cb = 0; cb < W; ++cb) {
            for (std::size_t r = 0; r < 64; ++r) {
                const std::size_t row = rb * 64 + r;
                block[r] = row < code.r ? code.H[row * W + cb] : 0;
            }
            transpose64(block.data());
            for (std::size_t c = 0; c < 64; ++c) Ht[(cb * 64 + c) * R + rb] = block[c];
        }
    return Ht;
}

// One word's search. Legend: a, the bits' |LLR|; B, H's columns at the word's LRB (the first
// r independent columns, least reliable first), and T = B⁻¹, so that M = T·H is the identity
// there; s = T·H·hard, the order-0 candidate's LRB bits off the hard decisions; cols, the
// MRB bits' columns of M, least reliable first (flipping a bit adds its column to s).
class Search {
public:
    Search(const BinaryImage& code, const OsdSearch& search, const uint64_t* Ht)
        : code_(code), search_(search), Ht_(Ht), N_(code.n * code.m),
          R_((code.r + 63) / 64), groups_((code.r + 7) / 8) {}

    // Returns whether a candidate nearer than bound was found; fills out as osd_batch says.
    bool run(const double* llr, double bound, uint8_t* codeword, double& distance,
             bool& stopped);

private:
    void sort_bits(const double* llr);
    void sort_rest();
    void eliminate();
    void apply(const uint64_t* h, uint64_t* out) const;
    void columns(std::size_t upto);
    void tables();
    double cost(const uint64_t* e, double limit) const;
    double cost_with(const uint64_t* e, const uint64_t* c, double limit) const;
    const uint64_t* column(std::size_t i) const { return &cols_[i * R_]; }
    bool certified(const std::array<std::size_t, 3>& flips, int count, double best);
    void write(const std::array<std::size_t, 3>& flips, int count, uint8_t* codeword) const;
    // Adds the column of MRB bit i.
    void flip(uint64_t* e, std::size_t i) const {
        const uint64_t* c = column(i);
        for (std::size_t w = 0; w < R_; ++w) e[w] ^= c[w];
    }

    const BinaryImage& code_;
    const OsdSearch& search_;
    const uint64_t* Ht_;
    std::size_t N_, R_, groups_, rank_ = 0, sorted_ = 0, done_ = 0;
    std::vector<double> a_, T_, gap_, kept_;
    std::vector<uint8_t> hard_, piv_, mark_, has_;
    std::vector<uint32_t> order_, pivcol_, mrb_;
    std::vector<uint64_t> keys_, E_, tau_, TT_, s_, cols_;
};

void Search::sort_bits(const double* llr) {
    a_.resize(N_);
    hard_.resize(N_);
    for (std::size_t j = 0; j < N_; ++j) {
        const double v = llr[j];
        hard_[j] = v < 0;
        // NaN reads as 0, so that the orders below stay strict weak orderings.
        a_[j] = std::fabs(v) >= 0 ? std::fabs(v) + 0.0 : 0.0;
    }
    // Non-negative doubles order as their bit patterns do: one integer sort, the bit's index
    // in the lowest bits (ties, and values within a few ulps of each other, by position). The
    // LRB and the MRB bits a search reaches lie among the first few hundred: those are sorted
    // now, the rest only if a search goes that far.
    const uint64_t low = (uint64_t{1} << std::bit_width(N_)) - 1;
    keys_.resize(N_);
    for (std::size_t j = 0; j < N_; ++j) {
        uint64_t bits = 0;
        std::memcpy(&bits, &a_[j], sizeof bits);
        keys_[j] = (bits & ~low) | j;
    }
    sorted_ = std::min(N_, code_.r + search_.window + 256);
    std::nth_element(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(sorted_ - 1),
                     keys_.end());
    std::sort(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(sorted_));
    order_.resize(N_);
    for (std::size_t j = 0; j < N_; ++j) order_[j] = static_cast<uint32_t>(keys_[j] & low);
    const std::size_t n = code_.n, m = code_.m;
    gap_.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        double g = a_[p * m];
        for (std::size_t b = 1; b < m; ++b) g = std::min(g, a_[p * m + b]);
        gap_[p] = g;
    }
}

// The bits past the sorted prefix, sorted, and appended to the MRB list (none is a pivot).
void Search::sort_rest() {
    if (sorted_ == N_) return;
    const uint64_t low = (uint64_t{1} << std::bit_width(N_)) - 1;
    std::sort(keys_.begin() + static_cast<std::ptrdiff_t>(sorted_), keys_.end());
    for (std::size_t t = sorted_; t < N_; ++t) {
        order_[t] = static_cast<uint32_t>(keys_[t] & low);
        if (!piv_.empty() && !piv_[order_[t]]) mrb_.push_back(order_[t]);
    }
    sorted_ = N_;
}

// Columns least reliable first: each is reduced by the echelon basis E of those before it
// (E[b], lowest bit b, with tag τ_b: the LRB columns whose sum it is), and joins it when
// something is left. Then E is reduced to the identity, its tags following, so that τ_b is
// column b of T = B⁻¹.
void Search::eliminate() {
    const std::size_t r = code_.r, R = R_;
    E_.assign(r * R, 0);
    tau_.assign(r * R, 0);
    has_.assign(r, 0);
    piv_.assign(N_, 0);
    pivcol_.clear();
    rank_ = 0;
    std::vector<uint64_t> v(R), tag(R);
    for (std::size_t t = 0; rank_ < r; ++t) {
        if (t == sorted_) sort_rest();
        if (t == N_) break;
        const uint32_t c = order_[t];
        std::copy_n(&Ht_[c * R], R, v.begin());
        std::fill(tag.begin(), tag.end(), 0);
        tag[rank_ / 64] = uint64_t{1} << (rank_ % 64);
        for (;;) {
            std::size_t w = 0;
            while (w < R && v[w] == 0) ++w;
            if (w == R) break;  // c depends on the columns before it: it stays in the MRB
            const std::size_t b = w * 64 + static_cast<std::size_t>(__builtin_ctzll(v[w]));
            if (has_[b]) {
                for (std::size_t x = 0; x < R; ++x) v[x] ^= E_[b * R + x], tag[x] ^= tau_[b * R + x];
                continue;
            }
            std::copy_n(v.begin(), R, &E_[b * R]);
            std::copy_n(tag.begin(), R, &tau_[b * R]);
            has_[b] = 1;
            piv_[c] = 1;
            pivcol_.push_back(c);
            ++rank_;
            break;
        }
    }
    // E[b] has no bit below b: reduced from the top down, each meets only unit vectors above.
    for (std::size_t b = r; b-- > 0;) {
        if (!has_[b]) continue;
        for (std::size_t w = b / 64; w < R; ++w) {
            uint64_t x = E_[b * R + w];
            if (w == b / 64) x &= ~((uint64_t{2} << (b % 64)) - 1);  // the bits above b
            while (x != 0) {
                const std::size_t c = w * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
                x &= x - 1;
                for (std::size_t y = 0; y < R; ++y) tau_[b * R + y] ^= tau_[c * R + y];
            }
        }
    }
    // T·h by bytes of h: a table of 256 sums of columns of T per byte.
    TT_.assign(groups_ * 256 * R, 0);
    for (std::size_t g = 0; g < groups_; ++g)
        for (unsigned x = 1; x < 256; ++x) {
            const std::size_t b = g * 8 + static_cast<std::size_t>(__builtin_ctz(x));
            const uint64_t* prev = &TT_[(g * 256 + (x & (x - 1))) * R];
            uint64_t* out = &TT_[(g * 256 + x) * R];
            for (std::size_t y = 0; y < R; ++y)
                out[y] = prev[y] ^ (b < r && has_[b] ? tau_[b * R + y] : 0);
        }
    mrb_.clear();
    for (std::size_t t = 0; t < sorted_; ++t)
        if (!piv_[order_[t]]) mrb_.push_back(order_[t]);
    std::vector<uint64_t> s0(R, 0);
    for (std::size_t j = 0; j < N_; ++j)
        if (hard_[j])
            for (std::size_t y = 0; y < R; ++y) s0[y] ^= Ht_[j * R + y];
    s_.assign(R, 0);
    apply(s0.data(), s_.data());
    cols_.clear();
    done_ = 0;
}

void Search::apply(const uint64_t* h, uint64_t* out) const {
    const std::size_t R = R_;
    std::fill_n(out, R, 0);
    for (std::size_t g = 0; g < groups_; ++g) {
        const auto x = static_cast<unsigned>((h[g / 8] >> (8 * (g % 8))) & 0xFF);
        if (x == 0) continue;
        const uint64_t* t = &TT_[(g * 256 + x) * R];
        for (std::size_t y = 0; y < R; ++y) out[y] ^= t[y];
    }
}

// The columns of M of the first upto MRB bits, least reliable first.
void Search::columns(std::size_t upto) {
    if (upto > mrb_.size()) sort_rest();
    upto = std::min(upto, mrb_.size());
    if (upto <= done_) return;
    cols_.resize(upto * R_);
    for (std::size_t i = done_; i < upto; ++i) apply(&Ht_[mrb_[i] * R_], &cols_[i * R_]);
    done_ = upto;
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

// cost(e ^ c, limit) without forming e ^ c: the innermost loop of every order, where most
// candidates pass the limit within a byte or two.
double Search::cost_with(const uint64_t* e, const uint64_t* c, double limit) const {
    double sum = 0;
    const double* T = T_.data();
    for (std::size_t g = groups_; g-- > 0;) {
        const auto x = static_cast<unsigned>(((e[g / 8] ^ c[g / 8]) >> (8 * (g % 8))) & 0xFF);
        sum += T[g * 256 + x];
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
    const std::size_t take = code_.checks + 1 - changed;
    kept_.clear();
    for (std::size_t p = 0; p < n; ++p)
        if (!mark_[p]) kept_.push_back(gap_[p]);
    std::nth_element(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(take - 1),
                     kept_.end());
    std::sort(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(take));
    double bound = 0;
    for (std::size_t j = 0; j < take; ++j) bound += kept_[j];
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
    std::vector<uint64_t> e1(R_), e2(R_);
    bool go = consider(cost(s_.data(), best), 0);
    // Columns as the search reaches them: a word whose order-0 candidate is already proven
    // needs none.
    if (go && !done() && search_.order >= 1) {
        for (std::size_t i = 0; go; ++i) {
            if (i == done_) columns(i + 64);
            if (i == done_) break;
            const double ai = a_[mrb_[i]];
            if (ai >= best) break;
            flips[0] = i;
            go = consider(ai + cost_with(s_.data(), column(i), best - ai), 1);
        }
    }
    columns(search_.window);
    const std::size_t w2 = std::min(search_.window, done_), w3 = std::min(search_.window / 4, w2);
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
                flips[1] = j;
                go = consider(aij + cost_with(e1.data(), column(j), best - aij), 2);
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
                    flips[2] = l;
                    go = consider(aijl + cost_with(e2.data(), column(l), best - aijl), 3);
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
    const std::vector<uint64_t> Ht = columns_of(code);
    return run_batch(count, 1, options, [&](std::size_t begin, std::size_t end) {
        Search s(code, search, Ht.data());
        for (std::size_t w = begin; w < end; ++w) {
            bool halted = false;
            found[w] = s.run(llr + w * N, bound == nullptr ? inf : bound[w],
                             codeword + w * code.n, distance[w], halted);
            stopped[w] = halted;
        }
    });
}

}  // namespace rsl
