// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_tool/context.hpp>

#include <marrowvale_dat/whole_pass.hpp>

#include <functional>
#include <string>

namespace marrowvale_tool {

// "cannot start 64 threads (Resource temporarily unavailable): going on with 3", or "... going
// on with the reading thread alone" when none started.
std::string thread_shortfall_message(const marrowvale_dat::ThreadShortfall& shortfall);

// For a pass's short_of_threads: the message on standard error, once, and the pass goes on.
std::function<void(const marrowvale_dat::ThreadShortfall&)> report_thread_shortfall(
    const Context& context);

}  // namespace marrowvale_tool
