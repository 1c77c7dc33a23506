#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace marrowvale_tool {

enum class Align : unsigned char { Left, Right };

// Rows of cells laid out in columns as wide as their widest cell, two spaces apart; text columns
// to the left, numbers to the right. Trailing blanks are never written.
class TextColumns {
public:
    explicit TextColumns(std::vector<Align> aligns);

    // A row of at most as many cells as there are columns; missing cells are empty.
    void add(std::vector<std::string> cells);

    // Every row, each ending in a line feed.
    std::string text() const;

private:
    std::vector<Align> aligns_;
    std::vector<std::size_t> widths_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace marrowvale_tool
