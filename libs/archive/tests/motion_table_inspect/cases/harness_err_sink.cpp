// SPDX-License-Identifier: MIT
#include "harness_err_sink.hpp"

#include <marrowvale_harness/harness.hpp>

#include <cstddef>

namespace motion_table_inspect {

namespace {
// Large enough that a report of ten thousand lines takes a handful of writes.
constexpr std::size_t HARNESS_CHUNK_SIZE = std::size_t{64} * 1024;
}  // namespace

HarnessErrSink::HarnessErrSink() : LineSink(HARNESS_CHUNK_SIZE) {}

void HarnessErrSink::deliver(std::string_view lines) { marrowvale_harness::write_err(lines); }

}  // namespace motion_table_inspect
