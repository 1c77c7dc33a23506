// SPDX-License-Identifier: MIT
// The archive's decoder beside a byte-at-a-time reference, LZ4's decoder on the same bytes and a
// plain copy of the output, on four kinds of data. Every figure is output bytes per second.

#include "bench_inputs.hpp"
#include <marrowvale_test_support/reference_lrs_decoder.hpp>

#include <marrowvale_dat/utils.hpp>
#include <marrowvale_test_support/lrs_compressor.hpp>

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace marrowvale_bench {

namespace {

constexpr std::size_t INPUT_SIZE = 512 * 1024;

struct Corpus {
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> lrs;  // the archive's compressed form
    std::vector<char> lz4;
    std::string problem;            // set when a decoder does not give back the original
};

Corpus build_corpus(DataKind kind) {
    Corpus corpus;
    corpus.original = make_input(kind, INPUT_SIZE);
    corpus.lrs = marrowvale_test_support::compress_lrs(corpus.original);

    const int bound = LZ4_compressBound(static_cast<int>(corpus.original.size()));
    corpus.lz4.resize(static_cast<std::size_t>(bound));
    const int packed = LZ4_compress_default(reinterpret_cast<const char*>(corpus.original.data()),
                                            corpus.lz4.data(),
                                            static_cast<int>(corpus.original.size()), bound);
    corpus.lz4.resize(static_cast<std::size_t>(packed > 0 ? packed : 0));

    if (marrowvale_dat::utils::decompress_lrs(corpus.lrs) != corpus.original) {
        corpus.problem = "decompress_lrs does not give back the original";
    } else if (marrowvale_test_support::reference_decompress_lrs(corpus.lrs) != corpus.original) {
        corpus.problem = "the reference decoder does not give back the original";
    } else if (packed <= 0) {
        corpus.problem = "LZ4 could not compress the input";
    }
    return corpus;
}

const Corpus& corpus_of(DataKind kind) {
    static std::array<std::optional<Corpus>, std::size(ALL_DATA_KINDS)> corpora;
    auto& slot = corpora[static_cast<std::size_t>(kind)];
    if (!slot) slot = build_corpus(kind);
    return *slot;
}

// Shared by every variant: checks the corpus and reports output bytes and the compression ratio.
const Corpus* prepare(benchmark::State& state, DataKind kind) {
    const Corpus& corpus = corpus_of(kind);
    if (!corpus.problem.empty()) {
        state.SkipWithError(corpus.problem.c_str());
        return nullptr;
    }
    return &corpus;
}

void finish(benchmark::State& state, const Corpus& corpus, std::size_t packed_size) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus.original.size()));
    state.counters["ratio"] =
        static_cast<double>(corpus.original.size()) / static_cast<double>(packed_size);
}

void decompress_lrs(benchmark::State& state, DataKind kind) {
    const Corpus* corpus = prepare(state, kind);
    if (corpus == nullptr) return;
    for (auto _ : state) {
        auto out = marrowvale_dat::utils::decompress_lrs(corpus->lrs);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, *corpus, corpus->lrs.size());
}

void decompress_reference(benchmark::State& state, DataKind kind) {
    const Corpus* corpus = prepare(state, kind);
    if (corpus == nullptr) return;
    for (auto _ : state) {
        auto out = marrowvale_test_support::reference_decompress_lrs(corpus->lrs);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, *corpus, corpus->lrs.size());
}

// LZ4's decoder alone, into a buffer made beforehand: the archive's decoder also makes and fills
// its own result, so this is the stricter yardstick.
void decompress_lz4(benchmark::State& state, DataKind kind) {
    const Corpus* corpus = prepare(state, kind);
    if (corpus == nullptr) return;
    const int capacity = static_cast<int>(corpus->original.size());
    std::vector<std::uint8_t> out(corpus->original.size());
    for (auto _ : state) {
        const int got = LZ4_decompress_safe(corpus->lz4.data(), reinterpret_cast<char*>(out.data()),
                                            static_cast<int>(corpus->lz4.size()), capacity);
        if (got != capacity) {
            state.SkipWithError("LZ4 did not give back the whole input");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    finish(state, *corpus, corpus->lz4.size());
}

// The output's size copied into a buffer made beforehand: the most any decoder can reach.
void copy_output(benchmark::State& state, DataKind kind) {
    const Corpus* corpus = prepare(state, kind);
    if (corpus == nullptr) return;
    std::vector<std::uint8_t> out(corpus->original.size());
    for (auto _ : state) {
        std::memcpy(out.data(), corpus->original.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    finish(state, *corpus, corpus->original.size());
}

const bool registered = [] {
    for (const DataKind kind : ALL_DATA_KINDS) {
        const std::string suffix = "/" + std::string(name_of(kind));
        benchmark::RegisterBenchmark(("decompress/lrs" + suffix).c_str(), decompress_lrs, kind);
        benchmark::RegisterBenchmark(("decompress/reference" + suffix).c_str(),
                                     decompress_reference, kind);
        benchmark::RegisterBenchmark(("decompress/lz4" + suffix).c_str(), decompress_lz4, kind);
        benchmark::RegisterBenchmark(("decompress/memcpy" + suffix).c_str(), copy_output, kind);
    }
    return true;
}();

}  // namespace

}  // namespace marrowvale_bench
