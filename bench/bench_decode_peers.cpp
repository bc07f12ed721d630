// The full decode beside its anchors, for scripts/dev.sh compare (bench/compare.py reads the
// JSON and prints the ratios):
//   classical/<impl>/255_223              the native classical path (syndromes, Berlekamp–
//                                         Massey, Chien search, correction) per word with 16
//                                         errors; impl ours, reference (plain kernels) or
//                                         libfec (decode_rs_char on the reversed word)
//   ccsds/libfec/255_223/<errors>         libfec's decode_rs_ccsds (dual basis, message first)
//                                         per word with 16 or 2 errors; bench_conventions.py
//                                         decodes the same words with ReedSolomon.preset("ccsds")
//   classical_batch/255_223/<threads>     rsl's batch decoder (errors-and-erasures, on bytes) per
//                                         word over 10 000 words, on 1 or 2 threads
//   ccsds/<impl>/255_223/<errors>         rsl's batch decoder on the very same CCSDS words as
//                                         libfec's row, 256 a batch on one thread (time per
//                                         batch): impl ours (one symbol table each way, fcr
//                                         taken by the decoder) or per_position (a table per
//                                         position with fcr folded in, fcr 0 natively)
//   classical_stage/<stage>/<impl>/255_223 the same split by stage, ours and reference
//   wu_decode/<impl>/<n>_<k>             native wu_decode per list-path word, ours or reference
//   list_stage/<stage>/<impl>/<n>_<k>    its split: classical, interpolation, roots, recovery
// `bench_decode_peers --dump_words=FILE` writes the words (n k errors message word per line)
// for the Python timings and exits, so that both time the same words; `--dump_ccsds=FILE` the
// CCSDS words likewise (errors message word per line).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>
#include <random>
#include <string>

#include "common/cpu.hpp"
#include "decoder/decoder.hpp"
#include "decoder/list_stages.hpp"
#include "gf/gf.hpp"
#include "interp/interp.hpp"
#include "batch/batch.hpp"
#include "poly/classical.hpp"
#include "isa_context.hpp"
#include "rs_words.hpp"

extern "C" {
#include <fec.h>
}

namespace {

struct Code {
    int n, k, errors, words;
};
constexpr Code classical_code{255, 223, 16, 64};
constexpr Code list_codes[] = {
    {15, 5, 6, 8}, {31, 11, 12, 8}, {63, 31, 18, 4}, {71, 30, 25, 2}, {199, 130, 38, 2}};

using rsl_bench::Word;

std::vector<Word> make_words(const Code& c) {
    return rsl_bench::noisy_words(c.n, c.k, c.errors, c.words, uint32_t(c.n * 1000 + c.k));
}

const std::vector<Word>& words(std::size_t code) {
    static const std::vector<std::vector<Word>> all = [] {
        std::vector<std::vector<Word>> v;
        for (const Code& c : list_codes) v.push_back(make_words(c));
        v.push_back(make_words(classical_code));
        return v;
    }();
    return all[code];
}
constexpr std::size_t classical_index = std::size(list_codes);

// Runs the benchmark with the given kernels, the CPU's best restored afterwards.
struct IsaScope {
    explicit IsaScope(rsl::Isa isa) { rsl::force_isa(isa); }
    ~IsaScope() { rsl::force_isa(rsl::cpu_isa()); }
};

// What wu_decode does before its list path, without the trace record.
rsl::Poly classical_path(const rsl::Poly& r) {
    const auto& c = classical_code;
    const rsl::Poly S = rsl::rs_syndromes(c.n, c.k, r);
    const auto [Lam, B] = rsl::berlekamp_massey(S);
    const rsl::Poly positions = rsl::chien_search(Lam, c.n);
    if (positions.size() != std::size_t(rsl::poly_deg(Lam))) return {};
    return rsl::correct_at_positions(c.n, c.k, positions, r, S);
}

void BM_classical(benchmark::State& state, rsl::Isa isa) {
    const IsaScope scope(isa);
    const auto& ws = words(classical_index);
    std::size_t i = 0, decoded = 0;
    for (auto _ : state) {
        const Word& w = ws[i++ % ws.size()];
        const rsl::Poly msg = classical_path(w.received);
        decoded += msg == w.msg;
        benchmark::DoNotOptimize(msg);
    }
    if (decoded != i) state.SkipWithError("a word within the radius did not decode");
}
BENCHMARK_CAPTURE(BM_classical, ours, rsl::cpu_isa())->Name("classical/ours/255_223");
BENCHMARK_CAPTURE(BM_classical, reference, rsl::Isa::reference)
    ->Name("classical/reference/255_223");

// libfec numbers the word from the top coefficient down: its codeword is ours reversed.
void BM_classical_libfec(benchmark::State& state) {
    const auto& c = classical_code;
    void* rs = init_rs_char(8, 0x11d, 0, 1, c.n - c.k, 0);
    std::vector<std::vector<unsigned char>> reversed;
    for (const Word& w : words(classical_index))
        reversed.emplace_back(w.received.rbegin(), w.received.rend());
    std::size_t i = 0, decoded = 0;
    unsigned char data[255];
    for (auto _ : state) {
        const Word& w = words(classical_index)[i % reversed.size()];
        std::memcpy(data, reversed[i++ % reversed.size()].data(), 255);
        decoded += decode_rs_char(rs, data, nullptr, 0) == c.errors &&
                   std::equal(w.msg.rbegin(), w.msg.rend(), data);
        benchmark::DoNotOptimize(data);
    }
    free_rs_char(rs);
    if (decoded != i) state.SkipWithError("libfec did not decode a word");
}
BENCHMARK(BM_classical_libfec)->Name("classical/libfec/255_223");

// CCSDS codewords of random messages, libfec's own encoding, with errors at random positions.
struct CcsdsWord {
    std::vector<unsigned char> msg, received;
};

const std::vector<CcsdsWord>& ccsds_words(int errors) {
    static std::vector<CcsdsWord> by_errors[256];
    auto& ws = by_errors[errors];
    if (!ws.empty()) return ws;
    std::mt19937 rng(uint32_t(223000 + errors));
    for (int i = 0; i < 256; ++i) {
        CcsdsWord w;
        w.msg.resize(223);
        for (auto& b : w.msg) b = static_cast<unsigned char>(rng());
        w.received = w.msg;
        w.received.resize(255);
        encode_rs_ccsds(w.received.data(), w.received.data() + 223, 0);
        std::vector<int> pos(255);
        std::iota(pos.begin(), pos.end(), 0);
        std::shuffle(pos.begin(), pos.end(), rng);
        for (int e = 0; e < errors; ++e)
            w.received[std::size_t(pos[std::size_t(e)])] ^=
                static_cast<unsigned char>(1 + rng() % 255);
        ws.push_back(std::move(w));
    }
    return ws;
}
constexpr int ccsds_errors[] = {16, 2};

void BM_ccsds_libfec(benchmark::State& state) {
    const int errors = int(state.range(0));
    const auto& ws = ccsds_words(errors);
    std::size_t i = 0, decoded = 0;
    unsigned char data[255];
    for (auto _ : state) {
        const CcsdsWord& w = ws[i++ % ws.size()];
        std::memcpy(data, w.received.data(), 255);
        decoded += decode_rs_ccsds(data, nullptr, 0, 0) == errors &&
                   std::equal(w.msg.begin(), w.msg.end(), data);
        benchmark::DoNotOptimize(data);
    }
    if (decoded != i) state.SkipWithError("libfec did not decode a word");
}
BENCHMARK(BM_ccsds_libfec)->Name("ccsds/libfec/255_223")->Arg(16)->Arg(2);

// CCSDS's convention as rsl.ReedSolomon.preset("ccsds") hands it to the batch decoder: symbols
// of GF(2)[x]/0x187 in the dual basis (libfec's own tables), carried to the native field of
// α^11 (its minimal polynomial, with α^11 ↦ x); generator roots α^(11·(112 + j)); message first.
struct CcsdsMap {
    const rsl::Field* F;
    std::vector<uint8_t> in, out;  // 256 bytes shared, or 255 × 256 per position
    rsl::SymbolMap map;
};

uint8_t mul_0x187(uint8_t a, uint8_t b) {
    unsigned r = 0, x = a;
    for (unsigned y = b; y != 0; y >>= 1, x = (x << 1) ^ ((x & 0x80) != 0 ? 0x187 : 0))
        if ((y & 1) != 0) r ^= x;
    return static_cast<uint8_t>(r);
}

CcsdsMap ccsds_map(bool per_position) {
    constexpr uint8_t beta = 173;  // α^11 in GF(2)[x]/0x187
    constexpr unsigned fcr = 112;
    unsigned prim = 0;  // beta's minimal polynomial: the one of degree 8 that vanishes at beta
    for (unsigned p = 0x100; p < 0x200 && prim == 0; ++p) {
        uint8_t acc = 0;
        for (int j = 8; j >= 0; --j) acc = static_cast<uint8_t>(mul_0x187(acc, beta) ^ ((p >> j) & 1));
        if (acc == 0) prim = p;
    }
    CcsdsMap c{&rsl::field_for(prim), {}, {}, {}};
    const rsl::Field& F = *c.F;
    uint8_t iso[256] = {}, e = 1;  // beta^i ↦ x^i
    for (unsigned i = 0; i < 255; ++i, e = mul_0x187(e, beta)) iso[e] = F.pow[i];
    uint8_t in[256], out[256];
    for (unsigned s = 0; s < 256; ++s) in[s] = iso[Tal1tab[s]];
    for (unsigned s = 0; s < 256; ++s) out[in[s]] = static_cast<uint8_t>(s);
    if (!per_position) {
        c.in.assign(in, in + 256), c.out.assign(out, out + 256);
        c.map = {c.in.data(), c.out.data(), true, 1, true, fcr};
        return c;
    }
    // Native position i scaled by x^(fcr·i) on the way in, by its inverse on the way out.
    c.in.resize(255 * 256), c.out.resize(255 * 256);
    for (unsigned i = 0; i < 255; ++i) {
        const uint8_t up = F.pow[fcr * i % 255], down = F.inv_pow[fcr * i % 255];
        for (unsigned s = 0; s < 256; ++s) {
            c.in[i * 256 + s] = F.mul(in[s], up);
            c.out[i * 256 + s] = out[F.mul(static_cast<uint8_t>(s), down)];
        }
    }
    c.map = {c.in.data(), c.out.data(), true, 1, false, 0};
    return c;
}

void BM_ccsds_ours(benchmark::State& state, bool per_position) {
    const int errors = int(state.range(0));
    const auto& ws = ccsds_words(errors);
    const CcsdsMap c = ccsds_map(per_position);
    std::vector<uint8_t> words, messages(ws.size() * 223), decoded(ws.size());
    for (const CcsdsWord& w : ws) words.insert(words.end(), w.received.begin(), w.received.end());
    for (auto _ : state) {
        rsl::decode_classical_batch(255, 223, words.data(), nullptr, ws.size(), messages.data(),
                                    decoded.data(), {}, *c.F, c.map);
        benchmark::DoNotOptimize(messages.data());
    }
    for (std::size_t i = 0; i < ws.size(); ++i)
        if (decoded[i] == 0 || !std::equal(ws[i].msg.begin(), ws[i].msg.end(),
                                           messages.begin() + std::ptrdiff_t(i * 223)))
            return state.SkipWithError("a CCSDS word did not decode to its message");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ws.size()));
}
BENCHMARK_CAPTURE(BM_ccsds_ours, ours, false)->Name("ccsds/ours/255_223")->Arg(16)->Arg(2);
BENCHMARK_CAPTURE(BM_ccsds_ours, per_position, true)
    ->Name("ccsds/per_position/255_223")->Arg(16)->Arg(2);

// The batch behind rsl.ReedSolomon.decode_classical: 10 000 words as one byte array, one call.
void BM_classical_batch(benchmark::State& state) {
    const auto& c = classical_code;
    constexpr std::size_t count = 10000;
    const auto ws = rsl_bench::noisy_words(c.n, c.k, c.errors, int(count), 7);
    std::vector<uint8_t> words, messages(count * std::size_t(c.k)), decoded(count);
    for (const Word& w : ws) words.insert(words.end(), w.received.begin(), w.received.end());
    rsl::BatchOptions options;
    options.threads = unsigned(state.range(0));
    for (auto _ : state) {
        rsl::decode_classical_batch(c.n, c.k, words.data(), nullptr, count, messages.data(),
                                    decoded.data(), options);
        benchmark::DoNotOptimize(messages.data());
    }
    if (std::count(decoded.begin(), decoded.end(), 1) != std::ptrdiff_t(count))
        state.SkipWithError("a word within the radius did not decode");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_classical_batch)->Name("classical_batch/255_223")->Arg(1)->Arg(2)->UseRealTime();

void BM_classical_stage(benchmark::State& state, int stage, rsl::Isa isa) {
    const IsaScope scope(isa);
    const auto& c = classical_code;
    struct Pre {
        rsl::Poly S, Lam, positions;
    };
    std::vector<Pre> pre;
    for (const Word& w : words(classical_index)) {
        Pre p{rsl::rs_syndromes(c.n, c.k, w.received), {}, {}};
        p.Lam = rsl::berlekamp_massey(p.S).first;
        p.positions = rsl::chien_search(p.Lam, c.n);
        pre.push_back(p);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t w = i++ % pre.size();
        const rsl::Poly& r = words(classical_index)[w].received;
        switch (stage) {
            case 0: benchmark::DoNotOptimize(rsl::rs_syndromes(c.n, c.k, r)); break;
            case 1: benchmark::DoNotOptimize(rsl::berlekamp_massey(pre[w].S)); break;
            case 2: benchmark::DoNotOptimize(rsl::chien_search(pre[w].Lam, c.n)); break;
            default:
                benchmark::DoNotOptimize(
                    rsl::correct_at_positions(c.n, c.k, pre[w].positions, r, pre[w].S));
        }
    }
}
#define CLASSICAL_STAGE(stage, name)                                                   \
    BENCHMARK_CAPTURE(BM_classical_stage, name##_ours, stage, rsl::cpu_isa())           \
        ->Name("classical_stage/" #name "/ours/255_223");                               \
    BENCHMARK_CAPTURE(BM_classical_stage, name##_reference, stage, rsl::Isa::reference) \
        ->Name("classical_stage/" #name "/reference/255_223")
CLASSICAL_STAGE(0, syndromes);
CLASSICAL_STAGE(1, berlekamp_massey);
CLASSICAL_STAGE(2, chien_search);
CLASSICAL_STAGE(3, correct_at_positions);

// The native decode per list-path word, trace records included (the benchmark runs in a
// scratch directory: see scripts/dev.sh compare).
void BM_wu_decode(benchmark::State& state, std::size_t code, rsl::Isa isa) {
    const IsaScope scope(isa);
    const auto& ws = words(code);
    const Code& c = list_codes[code];
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const Word& w = ws[i++ % ws.size()];
        const auto cands = rsl::wu_decode(c.n, c.k, w.received, -1);
        found += std::find(cands.begin(), cands.end(), w.msg) != cands.end();
    }
    state.counters["found"] = double(found) / double(i);
}

// The same decode stage by stage (list_stages.hpp), each stage's input prepared outside the
// timing: classical (syndromes, Berlekamp–Massey, the classical attempt), interpolation (the
// problem and its nullspace), roots (of the first basis vector's Q), recovery.
struct Stages {
    rsl::DecodeContext ctx;
    rsl::ListProblem lp;
    rsl::Matrix Ns;
    std::vector<rsl::Poly> series;
};

Stages prepare(const Code& c, const Word& w) {
    const rsl::TraceOff quiet;
    Stages s;
    s.ctx = rsl::decode_context(c.n, c.k, w.received, rsl::rs_syndromes(c.n, c.k, w.received), -1);
    s.lp = rsl::list_problem(s.ctx).value();
    s.Ns = rsl::interpolate(s.lp).basis.Ns;
    if (!s.Ns.empty())
        s.series = rsl::series_roots(rsl::vec_to_Q(s.Ns[0], s.lp.monomials, s.lp.P.Ly),
                                     s.lp.P.Ls + 1);
    return s;
}

// Prepared once per code with the fastest kernels.
const Stages& stages(std::size_t code) {
    static std::vector<std::optional<Stages>> cache(std::size(list_codes));
    if (!cache[code]) cache[code] = prepare(list_codes[code], words(code)[0]);
    return *cache[code];
}

void BM_list_stage(benchmark::State& state, std::size_t code, int stage, rsl::Isa isa) {
    const Code& c = list_codes[code];
    const Stages& s = stages(code);
    const IsaScope scope(isa);
    const rsl::TraceOff quiet;
    if (s.Ns.empty()) return state.SkipWithError("empty nullspace");
    for (auto _ : state) {
        switch (stage) {
            case 0:
                benchmark::DoNotOptimize(rsl::decode_context(
                    c.n, c.k, s.ctx.received, rsl::rs_syndromes(c.n, c.k, s.ctx.received), -1));
                break;
            case 1: benchmark::DoNotOptimize(rsl::interpolate(*rsl::list_problem(s.ctx))); break;
            case 2:
                benchmark::DoNotOptimize(rsl::series_roots(
                    rsl::vec_to_Q(s.Ns[0], s.lp.monomials, s.lp.P.Ly), s.lp.P.Ls + 1));
                break;
            default:
                benchmark::DoNotOptimize(rsl::recover_series(s.ctx, s.series, s.lp.P.t, s.lp.L_xB));
        }
    }
}

void register_list_benchmarks() {
    const char* stages[] = {"classical", "interpolation", "roots", "recovery"};
    for (std::size_t code = 0; code < std::size(list_codes); ++code) {
        const Code& c = list_codes[code];
        const std::string nk = std::to_string(c.n) + "_" + std::to_string(c.k);
        const bool large = c.n >= 71;  // long per word with the reference kernels
        for (const auto& [impl, isa] : {std::pair{"ours", rsl::cpu_isa()},
                                        std::pair{"reference", rsl::Isa::reference}}) {
            auto* b = benchmark::RegisterBenchmark(
                ("wu_decode/" + std::string(impl) + "/" + nk).c_str(), BM_wu_decode, code, isa);
            b->Unit(benchmark::kMillisecond);
            if (large) b->Iterations(c.words);
            for (int stage = 0; stage < 4; ++stage) {
                auto* s = benchmark::RegisterBenchmark(
                    ("list_stage/" + std::string(stages[stage]) + "/" + impl + "/" + nk).c_str(),
                    BM_list_stage, code, stage, isa);
                s->Unit(benchmark::kMillisecond);
                if (large && stage == 1) s->Iterations(1);
            }
        }
    }
}

int dump_ccsds(const char* path) {
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return 1;
    for (const int errors : ccsds_errors)
        for (const CcsdsWord& w : ccsds_words(errors)) {
            std::fprintf(f, "%d", errors);
            for (const unsigned char v : w.msg) std::fprintf(f, " %d", v);
            for (const unsigned char v : w.received) std::fprintf(f, " %d", v);
            std::fprintf(f, "\n");
        }
    return std::fclose(f) == 0 ? 0 : 1;
}

int dump_words(const char* path) {
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return 1;
    for (std::size_t code = 0; code <= classical_index; ++code)
        for (const Word& w : words(code)) {
            const Code& c = code == classical_index ? classical_code : list_codes[code];
            std::fprintf(f, "%d %d %d", c.n, c.k, c.errors);
            for (const int32_t v : w.msg) std::fprintf(f, " %d", v);
            for (const int32_t v : w.received) std::fprintf(f, " %d", v);
            std::fprintf(f, "\n");
        }
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dump_words=", 13) == 0) return dump_words(argv[i] + 13);
        if (std::strncmp(argv[i], "--dump_ccsds=", 13) == 0) return dump_ccsds(argv[i] + 13);
    }
    register_list_benchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
