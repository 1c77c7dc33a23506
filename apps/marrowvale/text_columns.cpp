/*
 * Keeps rows as they are added while each column's width grows to its longest cell, then pads
 * against the final widths, so a wide cell added last also moves earlier rows. Widths count bytes,
 * not characters on screen.
 */
#include <text_columns.hpp>

#include <algorithm>
#include <utility>

namespace marrowvale_tool {

TextColumns::TextColumns(std::vector<Align> aligns)
    : aligns_(std::move(aligns)), widths_(aligns_.size(), 0) {}

void TextColumns::add(std::vector<std::string> cells) {
    // Cells beyond the last column are dropped, which keeps every row within the widths.
    cells.resize(aligns_.size());
    for (std::size_t column = 0; column < cells.size(); ++column) {
        widths_[column] = std::max(widths_[column], cells[column].size());
    }
    rows_.push_back(std::move(cells));
}

std::string TextColumns::text() const {
    std::string out;
    for (const std::vector<std::string>& row : rows_) {
        const std::size_t line_start = out.size();
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (column > 0) out.append(2, ' ');
            const std::string& cell = row[column];
            // Cannot wrap below zero, because add() made the width at least this large.
            const std::size_t padding = widths_[column] - cell.size();
            if (aligns_[column] == Align::Right) out.append(padding, ' ');
            out += cell;
            if (aligns_[column] == Align::Left) out.append(padding, ' ');
        }
        // A row of empty cells shrinks to a bare line feed.
        std::size_t end = out.size();
        while (end > line_start && out[end - 1] == ' ') --end;
        out.resize(end);
        out.push_back('\n');
    }
    return out;
}

}  // namespace marrowvale_tool
