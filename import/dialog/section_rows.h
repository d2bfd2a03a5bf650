// Reading the rows of a data section: every column a page maps, in one pass
// over the section's lines, so that the values of one row always stay
// together. A log section is read by its depth column: a line without a
// depth is no row, and a curve whose field is missing or empty on a row
// takes the null at that depth. Lines passed over whose depth field is
// there and empty while a curve field holds text are counted. The tops, check-shot, TVD and deviation
// sections are read whole: every line that holds text is a row and must
// hold every mapped field, none of them empty; a line of a single field has
// none (it has no delimiter to end a field 0).
//
// A number is a finite field that converts whole ("12abc", "123,420",
// "00:00:01" and "nan" are none) and that no byte dropped from the file
// touches. The first fault ends the read of its column and names its line
// (counted from 1) and field (counted from 1); a line of a single field
// lacks the first column that asks for another field.
#pragma once
#include "import/dialog/text_store.h"
#include "platform/sys/large_memory.h"

#include <cstdint>
#include <string>
#include <vector>

enum class row_rule {
    by_key,     // rows are the lines holding the key column's number
    every_line, // rows are the lines holding text; missing fields are nulls
    whole,      // rows are the lines holding text; every field required
};

struct section_column {
    int32_t field = 0;  // counted from 0
    bool label = false; // kept as text, as written, not read as a number
    float null = text_missing_value; // by_key, every_line: the value of a missing field
};

enum class row_fault_kind { none, not_a_number, missing_field, no_memory };

struct row_fault {
    row_fault_kind kind = row_fault_kind::none;
    long line = 0;      // counted from 1
    int32_t field = 0;  // counted from 1
    // not_a_number: the field's text, and the character the reader dropped
    // against its number when one was (text_store::dropped_against), else 0;
    // missing_field: the character dropped where the blank field stands
    // (text_store::dropped_in_blank), else 0.
    std::string text;
    char32_t dropped = 0;
};

struct section_request {
    int32_t first_line = dt_unset; // both ends included; -2: the file's first and last line
    int32_t last_line = dt_unset;
    char delimiter = ' ';
    row_rule rule = row_rule::whole;
    std::vector<section_column> columns; // by_key: column 0 is the key
};

struct section_rows {
    // Per requested column, in request order: its numbers, or its texts.
    // A column of numbers is in large memory, so that a log curve can take
    // it over (see curve_samples).
    std::vector<plat::large_value_vector<float>> numbers;
    std::vector<std::vector<std::string>> labels;
    plat::large_value_vector<int32_t> lines; // each row's line, counted from 0
    // Per requested column, the fault that ended its read; the column
    // holds its null from there on. By key and by line the other columns
    // are read on; a fault of the key, or any fault of a whole section, ends
    // the whole read and is also `fault`.
    std::vector<row_fault> column_faults;
    row_fault fault;
    // By key: the lines passed over whose key field is empty (or blank)
    // while another field asked for holds text, and the first of them
    // (counted from 1).
    long keyless = 0;
    long first_keyless = 0;
    size_t row_count() const { return lines.size(); }
};

// Reads the requested columns of a section. A range that covers no line
// gives no rows and no fault.
section_rows read_section_rows(const text_store& text, const section_request& request);
