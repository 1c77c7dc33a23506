// SPDX-License-Identifier: MIT
#include "vocabulary_bindings.hpp"

#include <marrowvale_vocabulary/motion_command_names.hpp>

#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace marrowvale_python {

namespace py = pybind11;

namespace names = common::motion_command_names;

// Binds three lookups in the motion command vocabulary to a Python module. command_name and
// classify each answer for one id, while command_names copies the whole table into a dict. Once
// all three are defined, a last loop relabels them as members of the marrowvale package.
void add_vocabulary_functions(py::module_& module) {
    // Shown as the package's own.
    const auto in_package = [&](const char* name) {
        module.attr(name).attr("__module__") = "marrowvale";
    };
    module.def(
        "command_name",
        [](std::uint32_t id) -> std::optional<std::string_view> {
            // An empty optional reaches Python as None through the casters of pybind11/stl.h.
            return names::motion_command_name(id);
        },
        py::arg("id"),
        "command_name(id) -> str | None\n\n"
        "The name of motion command `id` in the vocabulary ('Ready' for\n"
        "0x41000003), or None when the vocabulary has no command with that id.");
    module.def(
        "classify",
        [](std::uint32_t id) { return names::debug_name(names::motion_command_class(id)); },
        py::arg("id"),
        "classify(id) -> str\n\n"
        "The class of motion command `id`, as the report groups commands:\n"
        "'Stance', 'Locomotion', 'AttackHigh', 'Posture', ... Every id has one:\n"
        "an id the vocabulary does not name goes by its class byte (its high\n"
        "byte), and is 'Misc' when that says nothing either.");
    module.def(
        "command_names",
        [] {
            // Built anew on each call, so a caller may change its dict without touching the
            // vocabulary.
            py::dict all;
            for (const auto& row : names::MOTION_COMMAND_NAMES) {
                // The size is passed along because a string_view need not end in a null byte.
                all[py::int_(row.id)] = py::str(row.name.data(), row.name.size());
            }
            return all;
        },
        "command_names() -> dict[int, str]\n\n"
        "The whole vocabulary: every command id with its name, by ascending id.");
    // Runs after the definitions, since attr(name) needs functions that already exist in the
    // module.
    for (const char* name : {"command_name", "classify", "command_names"}) in_package(name);
}

}  // namespace marrowvale_python
