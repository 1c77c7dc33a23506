// SPDX-License-Identifier: MIT
#include <marrowvale_dat/error.hpp>

#include <fmt/format.h>

namespace marrowvale_dat::error {

namespace {

// Visitor for the variant inside a DatError, with one call operator per alternative and no
// catch-all: a new alternative needs its own operator here before std::visit compiles. `base`
// reaches only what goes through number(); nested errors are rendered without it.
struct Renderer {
    NumberBase base;

    // Hexadecimal pads to eight digits, so 7 gives 0x00000007, while the other base gives plain 7.
    std::string number(std::uint32_t value) const {
        return base == NumberBase::Hexadecimal ? fmt::format("0x{:08X}", value)
                                               : fmt::format("{}", value);
    }
    static std::string tuple(std::string_view name, std::string_view payload) {
        return fmt::format("{}({})", name, payload);
    }

    std::string operator()(const Io& v) const { return tuple("Io", debug_string(v.error)); }
    std::string operator()(const BinRead& v) const {
        return tuple("BinRead", marrowvale_dat::debug_string(v.error));
    }
    std::string operator()(const NotFound& v) const { return tuple("NotFound", number(v.id)); }
    std::string operator()(const DuplicateId& v) const {
        return tuple("DuplicateId", number(v.id));
    }
    // Doubled braces are fmt's escape for a literal one, so the text has single braces around the
    // fields.
    std::string operator()(const DuplicateNamespacedId& v) const {
        return fmt::format("DuplicateNamespacedId {{ namespace: {}, file_id: {} }}",
                           quote(v.name_space), number(v.file_id));
    }
    std::string operator()(const InvalidMagic& v) const {
        return tuple("InvalidMagic", quote(v.text));
    }
    std::string operator()(const UnsupportedVersion& v) const {
        return tuple("UnsupportedVersion", number(v.version));
    }
    std::string operator()(const InvalidNamespace& v) const {
        return tuple("InvalidNamespace", quote(v.text));
    }
    std::string operator()(const Corruption& v) const {
        return tuple("Corruption", quote(v.text));
    }
    std::string operator()(const DecompressionFailed& v) const {
        return tuple("DecompressionFailed", number(v.value));
    }
    std::string operator()(const PathError& v) const {
        // The path's bytes as they are: quoting escapes whatever is not printable.
        return fmt::format("PathError {{ path: {}, source: {} }}", quote(v.path.native()),
                           debug_string(v.source));
    }
    std::string operator()(const Other& v) const { return tuple("Other", quote(v.text)); }
};

}  // namespace

// The base chosen here holds for the whole call. message() passes Hexadecimal when it falls back
// on this form for variants it has no words for, so a change to a rendering above also shows in
// those messages.
std::string debug_string(const DatError& error, NumberBase base) {
    return std::visit(Renderer{base}, error.value());
}

}  // namespace marrowvale_dat::error
