// Data dictionaries in memory and the stored form of their parts.
//
// A data dictionary describes the attributes of the wells or cross sections
// of one location system. The same stored pieces (the header block, the field
// body, the packed choice list and the box record) make up both the `.ddx`
// dictionary files of the work-area layer and the dictionary records of well
// and cross-section files, so their layouts and the release routines live
// here, below both users.
//
// Invariants: every decoder is bounded by the bytes it is given and never
// reads past them; a field's `code` and `label` always end with a NUL in
// memory even when the stored bytes do not; the arrays of a data_dict are
// allocated with the C allocator and released only through dd_free and its
// helpers.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int dd_code_size = 20;
constexpr int dd_label_size = 30;
constexpr int dd_title_size = 26;
constexpr int dd_template_size = 512;

// Stored sizes.
constexpr int dd_header_block_size = 1144;    // current form
constexpr int dd_old_header_block_size = 120; // oldest two forms
constexpr int dd_header_written_size = 1082;  // the header block without its reserved tail
constexpr int dd_field_body_size = 242;       // current form
constexpr int dd_old_field_body_size = 186;   // oldest two forms
constexpr int dd_box_size = 16;
constexpr int dd_max_field_record = 2004; // length word, body and packed choices

enum dd_field_kind : int32_t { DD_TEXT = 0, DD_INTEGER = 1, DD_REAL = 2 };
enum dd_dict_kind : int32_t { DD_XSEC = 0, DD_WELL = 1 };

// The stored forms of a dictionary. The oldest two hold a short header block
// without templates and short field bodies without choices; the oldest also
// holds no field kinds (every field is text).
enum class dd_form { oldest, old, current };

// A NUL-terminated text of at most 511 characters.
using dd_template = char[dd_template_size];

struct dd_header {
    int32_t rows;    // text lines of the entry form
    int32_t columns; // width of the entry form in character cells
    int32_t field_count;
    int32_t box_count;
    int32_t spare_count;        // stored and restored; no array belongs to it
    unsigned char reserved1[4]; // copied as stored, no byte-order conversion
    unsigned char reserved2[4];
    char title[dd_title_size]; // at most 25 characters
    int32_t kind;              // DD_WELL or DD_XSEC
    dd_template filename_template;
    dd_template wellid_template;
};

// One allowed value of a text field: a single value (second none) or the
// range of first characters from first[0] to second[0].
struct dd_choice {
    char* first;
    char* second; // none for a single value
};

struct dd_field {
    char code[dd_code_size + 1];   // "WELLNAME:" or a five-character code and ':'
    int32_t kind;                  // dd_field_kind
    int32_t has_position;          // takes part in the position order
    int32_t position;              // 1-based place in the position order
    char label[dd_label_size + 1]; // text before the entry box
    int32_t label_row;
    int32_t label_column;
    int32_t width; // display width, also the longest value accepted
    int32_t entry_row;
    int32_t entry_column;
    int32_t info_flag; // value comes from the well's info record
    int32_t mandatory;
    int32_t reserved;
    // Limits or choices, by kind.
    dd_choice* choices;   // text
    int32_t choice_count; // text
    int32_t int_max;      // integer
    int32_t int_min;
    double real_max; // real
    double real_min;
    int32_t decimals; // 0 to 7
};

// A box drawn on the entry form around a group of fields.
struct dd_index_entry {
    int32_t top_row;
    int32_t bottom_row;
    int32_t left_column;
    int32_t right_column;
};

// One location system's dictionary. The caller owns the structure; the four
// arrays are owned by it and released with dd_free.
struct data_dict {
    dd_header header;
    dd_field* fields;        // header.field_count, or none
    dd_index_entry* boxes;   // header.box_count, or none
    int32_t* display_next;   // header.field_count successors, or none
    int32_t* position_order; // field indices ending with -1, or none
};

// Header block. The encoder writes the full current block (1144 bytes, zero
// tail); the decoder reads `size` bytes (1144 or 120) and leaves both
// templates empty for the short block. The title's last byte and each
// template's last byte are NUL after decoding.
void dd_encode_header(const dd_header& header, unsigned char* block);
void dd_decode_header(const unsigned char* block, int size, dd_header* header);

// Field body. The encoder writes 242 bytes (zero reserved tail); the decoder
// reads 242 bytes (current form) or 186 (older forms), leaves the choice
// list empty and clamps the decimals to 0..7.
void dd_encode_field_body(const dd_field& field, unsigned char* body);
void dd_decode_field_body(const unsigned char* body, dd_form form, dd_field* field);

// Boxes: stored left, right, top, bottom.
void dd_encode_box(const dd_index_entry& box, unsigned char* record);
void dd_decode_box(const unsigned char* record, dd_index_entry* box);

// Packed choice lists: each choice's first string with its NUL, then its
// second string with its NUL or a single NUL when it has none.
int dd_choices_size(const dd_field& field);
int dd_pack_choices(unsigned char** position, const dd_choice* choices, int count);
// Allocates `count` choices and fills them from the packed bytes between
// `position` and `end`. Returns the position behind the list, or none when
// the list runs past `end` or memory runs out (nothing is then allocated and
// *choices is none).
const unsigned char* dd_unpack_choices(const unsigned char* position, const unsigned char* end,
                                       dd_choice** choices, int count);

// Release.
void dd_free_choices(dd_field* field);
void dd_free_fields(int count, dd_field* fields);
void dd_free(data_dict* dict);
