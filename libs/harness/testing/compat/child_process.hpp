#pragma once

// The runner's former include path, kept while the tool's tests move to
// <marrowvale_harness_testing/child_process.hpp>.
#include <marrowvale_harness_testing/child_process.hpp>
