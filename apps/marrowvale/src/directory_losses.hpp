// SPDX-License-Identifier: MIT
#pragma once

// --salvage: the parts of the directory the open passed over, told as warnings on standard error
// and counted in the output of info and verify; any of them makes the exit status 1.

#include <marrowvale_tool/context.hpp>

#include <string_view>

namespace marrowvale_tool {

// "marrowvale: PATH: warning: " and the loss's words, one line each, then the caveat about older
// entries once; nothing when nothing was lost.
void warn_of_losses(const Context& context, const marrowvale_dat::DatDatabase& database);

// `status`, or 1 in its place when it is 0 and something was lost.
int status_after_losses(int status, const marrowvale_dat::DatDatabase& database);

}  // namespace marrowvale_tool
