// Reading a section's rows in one pass over its lines.
#include "import/dialog/section_rows.h"

#include "import/dialog/text_scan.h"
#include "platform/sys/large_memory.h"
#include "store/base/errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

bool all_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Where the requested fields lie in one line. Fields are found left to
// right in one walk that stops after the last field asked for. Where the
// walk may read numbers (blank-separated words whose number depends on
// their text alone), a requested word that is a plain decimal is read in
// the walk that finds its end, so that its bytes are gone through once.
class line_fields {
  public:
    line_fields(const std::vector<section_column>& columns, bool read_numbers)
        : found_(columns.size()), values_(columns.size()), present_(columns.size()),
          read_numbers_(read_numbers) {
        for (size_t i = 0; i < columns.size(); ++i)
            order_.push_back({columns[i].field, i});
        std::sort(order_.begin(), order_.end(),
                  [](const wanted& a, const wanted& b) { return a.field < b.field; });
    }

    // `cells`: the line's empty cells between two TABs; `stops`: where the
    // TABs stand of a line read by them (text_store).
    void locate(std::string_view line, char delimiter, std::span<const text_drop> cells,
                std::span<const text_drop> stops) {
        std::fill(present_.begin(), present_.end(), uint8_t(0));
        if (line.empty()) return;
        if (delimiter == ' ' && !stops.empty())
            locate_tab_parts(line, cells, stops);
        else if (delimiter == ' ')
            locate_words(line, cells);
        else
            locate_separated(line, delimiter);
    }

    bool present(size_t column) const { return present_[column] != absent; }
    std::string_view text(size_t column) const { return found_[column]; }
    // The number of a present field, when the walk read it.
    bool read_number(size_t column, double& value) const {
        if (present_[column] != number) return false;
        value = values_[column];
        return true;
    }
    // Whether the walk reads numbers and every column asks for a field.
    bool numbers_possible() const {
        return read_numbers_ && (order_.empty() || order_.front().field >= 0);
    }

    // Every requested word of a line, when each is a plain decimal: the
    // float of each column's number at values[column * stride], and true.
    // False for any other line, which is then located field by field; the
    // values are then spoilt.
    bool numbers_only(std::string_view line, float* values, size_t stride) const {
        size_t i = 0, k = 0;
        int32_t n = 0;
        while (k < order_.size()) {
            i = text_scan::skip_blanks(line, i);
            if (i == line.size()) return false;
            if (order_[k].field != n) {
                i = text_scan::next_blank(line, i);
                ++n;
                continue;
            }
            double value = 0;
            if (!text_scan::plain_word(line, i, value, i)) return false;
            for (; k < order_.size() && order_[k].field == n; ++k)
                values[order_[k].column * stride] = float(value);
            ++n;
        }
        return true;
    }

    // Whether a line has one field only: no delimiter ends a field 0.
    static bool single(std::string_view line, char delimiter) {
        if (delimiter != ' ') return line.find(delimiter) == std::string_view::npos;
        size_t end = text_scan::next_blank(line, text_scan::skip_blanks(line, 0));
        return text_scan::skip_blanks(line, end) == line.size();
    }

  private:
    struct wanted {
        int32_t field;
        size_t column;
    };

    enum : uint8_t { absent, text_only, number };

    void take(int32_t n, std::string_view field, size_t& k) {
        for (; k < order_.size() && order_[k].field == n; ++k) {
            found_[order_[k].column] = field;
            present_[order_[k].column] = text_only;
        }
    }

    void take_number(int32_t n, std::string_view field, double value, size_t& k) {
        for (; k < order_.size() && order_[k].field == n; ++k) {
            found_[order_[k].column] = field;
            values_[order_[k].column] = value;
            present_[order_[k].column] = number;
        }
    }

    void skip_negative(size_t& k) {
        while (k < order_.size() && order_[k].field < 0)
            ++k;
    }

    // An empty cell is a field before the word that follows its place.
    void locate_words(std::string_view line, std::span<const text_drop> cells) {
        size_t i = 0, k = 0, m = 0;
        int32_t n = 0;
        skip_negative(k);
        while (k < order_.size()) {
            i = text_scan::skip_blanks(line, i);
            if (m < cells.size() && cells[m].column <= i) {
                take(n++, line.substr(cells[m++].column, 0), k);
                continue;
            }
            if (i == line.size()) break;
            const size_t start = i;
            double value = 0;
            if (read_numbers_ && order_[k].field == n && text_scan::plain_word(line, start, value, i)) {
                take_number(n++, line.substr(start, i - start), value, k);
                continue;
            }
            i = text_scan::next_blank(line, i);
            take(n++, line.substr(start, i - start), k);
        }
    }

    void locate_tab_parts(std::string_view line, std::span<const text_drop> cells,
                          std::span<const text_drop> stops) {
        size_t k = 0;
        skip_negative(k);
        size_t start = 0, end = 0;
        for (int32_t n = 0; k < order_.size() && locate_field(line, ' ', n, start, end, cells, stops); ++n)
            take(n, line.substr(start, end - start), k);
    }

    void locate_separated(std::string_view line, char delimiter) {
        size_t from = 0, k = 0;
        int32_t n = 0;
        skip_negative(k);
        while (k < order_.size()) {
            const void* at = std::memchr(line.data() + from, delimiter, line.size() - from);
            size_t to = at ? size_t(static_cast<const char*>(at) - line.data()) : line.size();
            take(n++, line.substr(from, to - from), k);
            if (!at) break;
            from = to + 1;
        }
    }

    std::vector<wanted> order_;
    std::vector<std::string_view> found_;
    std::vector<double> values_;
    std::vector<uint8_t> present_; // a byte a column: no bit arithmetic per field
    bool read_numbers_;
};

class section_reader {
  public:
    section_reader(const text_store& text, const section_request& request, section_rows& out)
        : text_(text), request_(request), out_(out),
          fields_(request.columns, request.delimiter == ' ' && !text.dropped_any()),
          numbers_first_(numbers_first(request, fields_)) {
        if (numbers_first_) batch_.resize(request.columns.size() * batch_rows);
    }

    void read(int32_t first, int32_t last) {
        const size_t columns = request_.columns.size();
        const size_t most = size_t(last - first) + 1;
        out_.lines.reserve(most);
        for (size_t c = 0; c < columns; ++c) {
            if (request_.columns[c].label)
                out_.labels[c].reserve(most);
            else
                out_.numbers[c].reserve(most);
        }
        for (int32_t l = first; l <= last; ++l) {
            std::string_view line = text_.line(uint32_t(l));
            const std::span<const text_drop> cells = text_.empty_cells(uint32_t(l));
            const std::span<const text_drop> stops = text_.tab_stops(uint32_t(l));
            if (numbers_first_ && cells.empty() && stops.empty() &&
                fields_.numbers_only(line, &batch_[batched_], batch_rows)) {
                batch_lines_[batched_++] = l;
                if (batched_ == batch_rows) flush_batch();
                continue;
            }
            flush_batch();
            fields_.locate(line, request_.delimiter, cells, stops);
            bool go_on = request_.rule == row_rule::whole ? whole_row(l, line) : lenient_row(l, line);
            if (!go_on) return;
        }
        flush_batch();
    }

  private:
    // Whether a line whose requested fields are all plain decimals may be
    // taken as a row of numbers straight away: a log read by its key or by
    // line, with no column of text. Other lines take the general way.
    static bool numbers_first(const section_request& request, const line_fields& fields) {
        return request.rule != row_rule::whole && !request.columns.empty() &&
               fields.numbers_possible() &&
               std::none_of(request.columns.begin(), request.columns.end(),
                            [](const section_column& c) { return c.label; });
    }

    // The batched rows of lines whose requested fields are plain decimals,
    // made as lenient_row makes them (a column whose read ended at a fault
    // keeps its null), appended to their columns. Done before any other
    // line is read, so that rows stay in line order.
    void flush_batch() {
        if (batched_ == 0) return;
        for (size_t c = 0; c < out_.numbers.size(); ++c) {
            auto& column = out_.numbers[c];
            if (out_.column_faults[c].kind != row_fault_kind::none) {
                column.insert(column.end(), batched_, request_.columns[c].null);
                continue;
            }
            const auto first = batch_.begin() + ptrdiff_t(c * batch_rows);
            column.insert(column.end(), first, first + ptrdiff_t(batched_));
        }
        out_.lines.insert(out_.lines.end(), batch_lines_.begin(),
                          batch_lines_.begin() + ptrdiff_t(batched_));
        batched_ = 0;
    }

    // A word of a blank-separated line is never blank, though an empty cell
    // between two TABs is empty; a field between commas may be blank.
    bool blank_field(std::string_view field) const {
        return field.empty() || (request_.delimiter != ' ' && all_blank(field));
    }

    // A present field of line l read as a number (text_store::field_value).
    bool number_at(int32_t l, size_t column, double& value) const {
        return fields_.read_number(column, value) ||
               text_.field_value(uint32_t(l), fields_.text(column), value);
    }

    row_fault fault_at(row_fault_kind kind, int32_t l, size_t column) const {
        row_fault fault{kind, long(l) + 1, request_.columns[column].field + 1, {}, 0};
        if (kind == row_fault_kind::not_a_number) {
            fault.text = fields_.text(column);
            fault.dropped = text_.dropped_against(uint32_t(l), fields_.text(column));
        } else if (fields_.present(column)) {
            fault.dropped = text_.dropped_in_blank(uint32_t(l), fields_.text(column));
        }
        return fault;
    }

    // Whether a column after the key finds text on the line.
    bool holds_more_than_key() const {
        for (size_t c = 1; c < request_.columns.size(); ++c)
            if (fields_.present(c) && !blank_field(fields_.text(c))) return true;
        return false;
    }

    // A log line: no depth (or no text), no row; a curve without its field
    // takes its null.
    bool lenient_row(int32_t l, std::string_view line) {
        size_t first = 0;
        if (request_.rule == row_rule::by_key) {
            if (request_.columns.empty() || !fields_.present(0)) return true;
            if (blank_field(fields_.text(0))) {
                if (holds_more_than_key() && out_.keyless++ == 0) out_.first_keyless = long(l) + 1;
                return true;
            }
            double key = 0;
            if (!number_at(l, 0, key))
                return fail(row_fault_kind::not_a_number, l, 0);
            out_.numbers[0].push_back(float(key));
            first = 1;
        } else if (line.empty()) {
            return true;
        }
        for (size_t c = first; c < request_.columns.size(); ++c) {
            const section_column& column = request_.columns[c];
            const bool has = fields_.present(c) && !blank_field(fields_.text(c));
            if (column.label) {
                out_.labels[c].emplace_back(has ? fields_.text(c) : std::string_view());
                continue;
            }
            double value = column.null;
            if (has && out_.column_faults[c].kind == row_fault_kind::none &&
                !number_at(l, c, value)) {
                out_.column_faults[c] = fault_at(row_fault_kind::not_a_number, l, c);
                value = column.null;
            }
            out_.numbers[c].push_back(float(value));
        }
        out_.lines.push_back(l);
        return true;
    }

    // A tops, check-shot, TVD or deviation line: all of it or a fault.
    bool whole_row(int32_t l, std::string_view line) {
        if (line.empty() || request_.columns.empty()) return true;
        if (line_fields::single(line, request_.delimiter))
            return fail(row_fault_kind::missing_field, l, missing_beside_single());
        for (size_t c = 0; c < request_.columns.size(); ++c)
            if (!fields_.present(c) || all_blank(fields_.text(c)))
                return fail(row_fault_kind::missing_field, l, c);
        for (size_t c = 0; c < request_.columns.size(); ++c) {
            if (request_.columns[c].label) {
                out_.labels[c].emplace_back(fields_.text(c));
                continue;
            }
            double value = 0;
            if (!number_at(l, c, value))
                return fail(row_fault_kind::not_a_number, l, c);
            out_.numbers[c].push_back(float(value));
        }
        out_.lines.push_back(l);
        return true;
    }

    // The column a line of a single field lacks. That field is what the user
    // sees as field 1, so the column named is the first in request order
    // that asks for another field; only when every column asks for field 1
    // is that one named.
    size_t missing_beside_single() const {
        for (size_t c = 0; c < request_.columns.size(); ++c)
            if (request_.columns[c].field != 0) return c;
        return 0;
    }

    bool fail(row_fault_kind kind, int32_t l, size_t column) {
        out_.fault = out_.column_faults[column] = fault_at(kind, l, column);
        return false;
    }

    const text_store& text_;
    const section_request& request_;
    section_rows& out_;
    line_fields fields_;
    bool numbers_first_;
    // Rows of numbers wait here, column after column, until a batch is
    // full, so that each column takes them in one append.
    static constexpr size_t batch_rows = 256;
    std::vector<float> batch_;
    std::array<int32_t, batch_rows> batch_lines_{};
    size_t batched_ = 0;
};

// The lines a request covers, both ends included; false when none.
bool section_lines(const text_store& text, const section_request& r, int32_t& first,
                   int32_t& last) {
    const int32_t lines = int32_t(text.line_count());
    if (r.first_line < dt_file_edge || r.first_line == dt_unset || r.last_line < dt_file_edge ||
        r.last_line == dt_unset)
        return false;
    first = r.first_line == dt_file_edge ? 0 : r.first_line;
    last = r.last_line == dt_file_edge ? lines - 1 : std::min(r.last_line, lines - 1);
    return first <= last;
}

// No rows, with a place for every requested column.
section_rows no_rows(size_t columns) {
    section_rows out;
    out.numbers.assign(columns, {});
    out.labels.assign(columns, {});
    out.column_faults.assign(columns, {});
    return out;
}

} // namespace

section_rows read_section_rows(const text_store& text, const section_request& request) {
    section_rows out = no_rows(request.columns.size());
    int32_t first = 0, last = 0;
    if (!section_lines(text, request, first, last)) return out;
    try {
        section_reader(text, request, out).read(first, last);
    } catch (const std::bad_alloc&) {
        out = no_rows(request.columns.size());
        err_set("read_section_rows()", ERR_MEMORY, "Cannot allocate value column", nullptr);
        out.fault.kind = row_fault_kind::no_memory;
    }
    return out;
}
