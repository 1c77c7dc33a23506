// SPDX-License-Identifier: MIT
#include "stdout_sink.hpp"

namespace marrowvale_tool {

namespace {
// The size at which buffered lines are handed on; standard output then writes them unbuffered.
constexpr std::size_t CHUNK_SIZE = 64 * 1024;
}  // namespace

StdoutSink::StdoutSink(StandardOutput& out) : LineSink(CHUNK_SIZE), out_(out) {}

void StdoutSink::deliver(std::string_view lines) { out_.write(lines); }

}  // namespace marrowvale_tool
