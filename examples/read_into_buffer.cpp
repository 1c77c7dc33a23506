// SPDX-License-Identifier: MIT
// Reads one file into a buffer of the program's own, once through the archive's path and once
// through a copy of the whole archive in memory, and checks that both give the same bytes:
//
//   read_into_buffer ARCHIVE ID      ID in hexadecimal, 0x09000001 for instance

#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

int fail(const char* path, const marrowvale_dat::DatError& error) {
    std::fprintf(stderr, "read_into_buffer: %s: %s\n", path,
                 marrowvale_dat::error::message(error).c_str());
    return 1;
}

// FNV-1a, to print something short that tells the bytes apart.
std::uint64_t fingerprint(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xCBF2'9CE4'8422'2325ULL;
    for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x0000'0100'0000'01B3ULL;
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: read_into_buffer ARCHIVE ID\n", stderr);
        return 2;
    }
    const char* path = argv[1];
    const auto id = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16));

    auto archive = marrowvale_dat::DatDatabase::open(path);
    if (!archive) return fail(path, archive.error());
    // The length the read needs; the buffer is ours, and can be reused for other files.
    auto length = archive->file_length(id);
    if (!length) return fail(path, length.error());
    std::vector<std::uint8_t> buffer(*length);
    auto written = archive->read_file(id, buffer);
    if (!written) return fail(path, written.error());
    const std::span<const std::uint8_t> from_file(buffer.data(), *written);
    const std::uint64_t file_fingerprint = fingerprint(from_file);

    // The same archive from bytes we hold: open_memory borrows them, so they outlive the reads.
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    auto in_memory = marrowvale_dat::DatDatabase::open_memory(image);
    if (!in_memory) return fail(path, in_memory.error());
    auto again = in_memory->read_file(id, buffer);
    if (!again) return fail(path, again.error());
    const bool same = *again == *written &&
                      fingerprint(std::span(buffer.data(), *again)) == file_fingerprint;

    std::printf("0x%08X: %zu bytes, fingerprint %016llX, %s from memory\n",
                static_cast<unsigned>(id), *written,
                static_cast<unsigned long long>(file_fingerprint), same ? "the same" : "OTHER");

    // A buffer too short for the file is an error, and nothing is written past its end.
    std::vector<std::uint8_t> small(*written / 2);
    if (auto short_read = archive->read_file(id, small); !short_read) {
        std::printf("half the buffer: %s\n",
                    marrowvale_dat::error::message(short_read.error()).c_str());
    }
    return same && std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
