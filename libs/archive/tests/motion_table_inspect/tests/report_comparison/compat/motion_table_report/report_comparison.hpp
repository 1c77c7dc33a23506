#pragma once

// The comparison's former include path, kept while the tool's tests move to
// <report_comparison.hpp>.
#include <report_comparison.hpp>
