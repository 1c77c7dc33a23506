// SPDX-License-Identifier: MIT
#include <marrowvale_sample_archive/sample_archive.hpp>

#include "creature_motion_table.hpp"
#include <marrowvale_test_support/seeded_random.hpp>

#include <marrowvale_test_support/motion_table_writer.hpp>

#include <algorithm>
#include <bit>
#include <span>
#include <stdexcept>
#include <string>

namespace marrowvale_sample_archive {

using marrowvale_test_support::derive_seed;
using marrowvale_test_support::SeededRandom;

namespace {

using marrowvale_test_support::serialize_motion_table;

// Makes the files of a sample archive from a seed: motion tables first, then assets of randomly
// picked kinds filled with records, pixels or sound. sample_files draws the kinds, id gaps,
// timestamps, versions and compression from one plan generator, so adding, dropping or moving a
// draw changes what follows it. make_asset seeds its own generator from the seed and the id, so an
// asset's bytes use up none of the plan. Content selects the fill function and bears on whether a
// file may be compressed at all.
enum class Content : std::uint8_t {
    Records,  // arrays of numbered records with coordinates on a grid: compress well
    Pixels,   // palette runs (compress well) or noise, as an already packed image
    Sound,    // a tone with a little hiss, or plain noise
};

// The shares of all rows must add up to 1000, because pick_kind rolls below that. `type` also
// indexes the 256 counters in sample_files, so it has to fit a byte.
struct AssetKind {
    std::uint32_t type;       // the ids' high byte
    std::uint32_t per_mille;  // share of the assets
    std::uint32_t min_size;   // sizes spread from min to typical, a few up to max
    std::uint32_t typical_size;
    std::uint32_t large_percent;
    std::uint32_t max_size;
    Content content;
    std::uint32_t compress_percent;  // of the files whose content would shrink
};

// Shares and sizes that average about 3.3 KB of archive per file, blocks included.
constexpr AssetKind ASSET_KINDS[] = {
    {0x01, 300, 180, 4000, 1, 40000, Content::Records, 10},   // models
    {0x02, 130, 120, 1500, 0, 1500, Content::Records, 10},    // setups
    {0x03, 150, 300, 6000, 2, 60000, Content::Records, 15},   // animations
    {0x05, 80, 40, 400, 0, 400, Content::Records, 0},         // surfaces
    {0x06, 180, 400, 8000, 3, 262144, Content::Pixels, 30},   // textures
    {0x0A, 40, 1500, 20000, 6, 300000, Content::Sound, 0},    // sounds
    {0x0D, 120, 300, 8000, 2, 100000, Content::Records, 10},  // environments
};

constexpr std::uint32_t FILES_PER_MOTION_TABLE = 125;
constexpr std::uint32_t MAX_MOTION_TABLES = 255;
// Seeds of the parts of the sample that draw values of their own.
constexpr std::uint64_t PLAN_PART = 0x504C414E;

// Timestamps over five years from 2000-01-01.
constexpr std::uint32_t FIRST_TIMESTAMP = 946'684'800;
// That is 157,680,000 seconds. Leap days are left out, so the range ends two days short of 2005,
// and the sum with FIRST_TIMESTAMP fits 32 bits.
constexpr std::uint32_t TIMESTAMP_SPAN = 5 * 365 * 86'400;

// Stores the least significant byte first whatever the host's byte order, so a seed gives the same
// bytes everywhere. The caller provides room for four bytes.
void put_u32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

void fill_noise(std::span<std::uint8_t> out, SeededRandom& random) {
    std::size_t at = 0;
    for (; at + 8 <= out.size(); at += 8) {
        const std::uint64_t word = random.next();
        for (std::size_t i = 0; i < 8; ++i) {
            out[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
        }
    }
    // Drawn even when no bytes are left over, so a call always takes out.size() / 8 + 1 values.
    // For 20 bytes, two words are used whole and four bytes come from the third.
    const std::uint64_t tail = random.next();
    for (int i = 0; at < out.size(); ++at, ++i) {
        out[at] = static_cast<std::uint8_t>(tail >> (8 * i));
    }
}

void fill_records(std::span<std::uint8_t> out, SeededRandom& random) {
    // A stride in whole words lets the inner loop fill the record exactly.
    const auto stride = static_cast<std::uint32_t>(4 * random.between(4, 10));
    const std::uint32_t width = 1u << random.between(2, 6);
    const float spacing = static_cast<float>(random.between(1, 8)) * 0.125f;
    std::vector<std::uint8_t> record(stride);
    for (std::size_t at = 0, index = 0; at < out.size(); at += stride, ++index) {
        // The index runs along a grid row by row: with width 4, index 6 is column 2, row 1. The
        // spacing is a multiple of 1/8, which a float holds exactly.
        const auto column = static_cast<float>(index % width);
        const auto row = static_cast<float>(index / width);
        const std::uint32_t words[] = {
            static_cast<std::uint32_t>(index),
            std::bit_cast<std::uint32_t>(column * spacing),
            std::bit_cast<std::uint32_t>(row * spacing),
            std::bit_cast<std::uint32_t>(static_cast<float>(random.below(4)) * 0.5f),
        };
        for (std::uint32_t w = 0; w < stride / 4; ++w) {
            // Past the index and position: an up normal, then a material number.
            const std::uint32_t word = w < 4 ? words[w] : w < 7 ? (w == 6 ? 0x3F80'0000 : 0) : 2;
            put_u32(record.data() + 4 * w, word);
        }
        // The last record is cut to the space left: 50 bytes at stride 20 hold two records and
        // half of a third.
        std::copy_n(record.begin(), std::min<std::size_t>(stride, out.size() - at),
                    out.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void fill_palette_runs(std::span<std::uint8_t> out, SeededRandom& random) {
    std::uint8_t palette[8];
    for (std::uint8_t& colour : palette) colour = static_cast<std::uint8_t>(random.next());
    for (std::size_t at = 0; at < out.size();) {
        const std::uint8_t colour = palette[random.below(8)];
        const auto longest = static_cast<std::size_t>(random.between(1, 64));
        // The cut keeps the last run inside the buffer, and since a run is at least one byte long
        // the loop always moves on.
        const std::size_t run = std::min(longest, out.size() - at);
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), run, colour);
        at += run;
    }
}

void fill_tone(std::span<std::uint8_t> out, SeededRandom& random) {
    const std::int32_t period = random.between(20, 200);
    for (std::size_t at = 0, t = 0; at < out.size(); at += 2, ++t) {
        const std::int32_t phase = static_cast<std::int32_t>(t % static_cast<std::size_t>(period));
        // Rises for half a period and falls for the other half. With period 100, phases 0, 25, 50
        // and 75 give 0, 4000, 8000 and 4000; taking off 4000 below centres the wave on zero.
        const std::int32_t triangle =
            (phase < period / 2 ? phase : period - phase) * 16000 / period;
        const std::int32_t hiss = static_cast<std::int32_t>(random.below(64)) - 32;
        // The unsigned cast keeps the two's complement bits of a negative sample: -4000 becomes
        // 0xF060 and is stored as 60 F0.
        const auto sample = static_cast<std::uint16_t>(triangle - 4000 + hiss);
        out[at] = static_cast<std::uint8_t>(sample);
        // A buffer of odd length ends with the low byte of its last sample.
        if (at + 1 < out.size()) out[at + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
}

struct Asset {
    std::vector<std::uint8_t> bytes;
    // When false, sample_files leaves the file uncompressed whatever its kind's compress_percent
    // says.
    bool compressible;
};

Asset make_asset(std::uint32_t id, const AssetKind& kind, std::uint64_t seed) {
    SeededRandom random(derive_seed(seed, id));
    // For textures, 3 sizes in 100 are drawn from 8000 to 262144 and the others from 400 to 8000.
    // A kind whose large_percent is 0 stays at or under its typical size.
    std::uint32_t size = random.percent(kind.large_percent)
                             ? random.log_spread(kind.typical_size, kind.max_size)
                             : random.log_spread(kind.min_size, kind.typical_size);
    // The id takes the first four bytes and subspan(4) needs them to exist, so this floor holds
    // even if a kind is given a tiny minimum.
    size = std::max<std::uint32_t>(size, 8);
    Asset asset{std::vector<std::uint8_t>(size), true};
    put_u32(asset.bytes.data(), id);
    const std::span<std::uint8_t> body = std::span(asset.bytes).subspan(4);
    switch (kind.content) {
        case Content::Records: fill_records(body, random); break;
        case Content::Pixels:
            asset.compressible = random.percent(50);
            if (asset.compressible) {
                fill_palette_runs(body, random);
            } else {
                fill_noise(body, random);
            }
            break;
        case Content::Sound:
            // Even the tone counts as incompressible here, so sound files are never stored
            // compressed.
            asset.compressible = false;
            if (random.percent(50)) {
                fill_tone(body, random);
            } else {
                fill_noise(body, random);
            }
            break;
    }
    return asset;
}

// Takes each share off the roll until the rest falls inside one. A roll of 450 passes models (300,
// leaving 150) and setups (130, leaving 20), and lands in animations.
const AssetKind& pick_kind(SeededRandom& random) {
    std::uint32_t roll = random.below(1000);
    for (const AssetKind& kind : ASSET_KINDS) {
        if (roll < kind.per_mille) return kind;
        roll -= kind.per_mille;
    }
    // The shares add up to 1000, so the loop already returns for every roll; only a table that
    // fell short would get here.
    return ASSET_KINDS[0];
}

}  // namespace

std::vector<FileSpec> sample_files(const SampleOptions& options) {
    if (options.file_count < 1 || options.file_count > MAX_FILE_COUNT) {
        throw std::invalid_argument("sample_files: file count " +
                                    std::to_string(options.file_count) + " outside 1.." +
                                    std::to_string(MAX_FILE_COUNT));
    }
    SeededRandom plan(derive_seed(options.seed, PLAN_PART));
    // One table per 125 files, within limits: 100 files get 1, 1,000 get 8, and 31,875 or more get
    // 255. As file_count is at least 1, the tables never outnumber the files asked for.
    const std::uint32_t motion_tables = std::clamp<std::uint32_t>(
        options.file_count / FILES_PER_MOTION_TABLE, 1, MAX_MOTION_TABLES);

    std::vector<FileSpec> files;
    files.reserve(options.file_count);
    // Each call draws a timestamp and a version from the plan, so the order of the add calls is
    // part of what a seed determines.
    auto add = [&](std::uint32_t id, std::vector<std::uint8_t> bytes, bool compress) {
        FileSpec& file = files.emplace_back();
        file.id = id;
        file.bytes = std::move(bytes);
        file.compress = compress;
        file.timestamp = FIRST_TIMESTAMP + plan.below(TIMESTAMP_SPAN);
        file.version = plan.percent(80) ? 1 : static_cast<std::uint32_t>(plan.between(2, 5));
    };

    add(HUMAN_MOTION_TABLE_ID, serialize_motion_table(human_like_motion_table(options.seed)),
        !options.stored);
    for (std::uint32_t id = HUMAN_MOTION_TABLE_ID + 1; id < HUMAN_MOTION_TABLE_ID + motion_tables;
         ++id) {
        // Drawn even when stored, so that the rest of the plan stays the same.
        const bool compress = plan.percent(50);
        add(id, serialize_motion_table(creature_motion_table(id, options.seed)),
            compress && !options.stored);
    }

    // Ids climb per type with gaps, as assets deleted over the years leave them.
    std::uint32_t next_id[256] = {};
    // The type goes in the high byte and counting starts at 1, so type 0x01 begins at 0x0100'0001.
    for (const AssetKind& kind : ASSET_KINDS) next_id[kind.type] = kind.type << 24 | 1;
    // Starting at motion_tables counts the tables already added, so the result holds exactly
    // file_count files.
    for (std::uint32_t i = motion_tables; i < options.file_count; ++i) {
        const AssetKind& kind = pick_kind(plan);
        const std::uint32_t id = next_id[kind.type];
        // The step is at least 1, so ids within a type never repeat; about one time in ten, up to
        // 15 further ids are skipped.
        next_id[kind.type] += 1 + (plan.percent(10) ? plan.below(16) : 0);
        Asset asset = make_asset(id, kind, options.seed);
        // Only compressible content uses up a draw here. `stored` is applied afterwards, so
        // setting it changes no draw, and the same seed yields the same ids, contents and
        // timestamps either way.
        const bool compress = asset.compressible && plan.percent(kind.compress_percent);
        add(id, std::move(asset.bytes), compress && !options.stored);
    }
    return files;
}

}  // namespace marrowvale_sample_archive
