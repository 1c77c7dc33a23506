// SPDX-License-Identifier: MIT
#include "thread_shortfall.hpp"

#include <fmt/format.h>

namespace marrowvale_tool {

// Words a thread shortfall as one line without its newline or program prefix, and wraps that
// wording in a callback that adds the prefix and prints it.
std::string thread_shortfall_message(const marrowvale_dat::ThreadShortfall& shortfall) {
    const std::string rest = shortfall.started == 0 ? std::string("the reading thread alone")
                                                    : fmt::format("{}", shortfall.started);
    return fmt::format("cannot start {} threads ({}): going on with {}", shortfall.asked,
                       shortfall.error.message(), rest);
}

std::function<void(const marrowvale_dat::ThreadShortfall&)> report_thread_shortfall(
    const Context& context) {
    // The callback keeps a reference to the context, so the context must outlive it.
    return [&context](const marrowvale_dat::ThreadShortfall& shortfall) {
        context.console.error_line("marrowvale: " + thread_shortfall_message(shortfall));
    };
}

}  // namespace marrowvale_tool
