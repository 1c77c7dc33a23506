// SPDX-License-Identifier: MIT
#include "forwarding_sink.hpp"

#include <cstddef>

namespace marrowvale_formats {

namespace {
// Large enough that a long table costs few writes, small enough to stay in the cache.
constexpr std::size_t CHUNK_SIZE = std::size_t{64} * 1024;
}  // namespace

ForwardingSink::ForwardingSink(TextSink& out) : LineSink(CHUNK_SIZE), out_(out) {}

void ForwardingSink::deliver(std::string_view lines) { out_.write(lines); }

}  // namespace marrowvale_formats
