// The stored pieces of a data dictionary, each described once by a layout
// table that its encoder and decoder share.
#include "store/well/dd_codec.h"

#include "store/records/byte_order.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Converts the pieces of a data dictionary between structures and fixed-layout byte records.
// Tables of slots pair each stored offset with a structure member, and the generic encode and
// decode walk them, so both directions agree on the layout. What a table cannot express is handled
// around it: a field's limits, which share bytes and depend on its kind, and the packed choices.
// Reading choices takes two steps, since decoding the body yields just their count and
// dd_unpack_choices then builds the list. The release routines free those lists before the arrays
// that hold them.
enum class slot_type { i32, bytes };

// One stored field: its offset and width in the record, how it is stored and
// where it sits in the structure.
struct slot {
    int offset;
    // Bytes taken in the record; the member may be longer, as dd_field::code is with 21 bytes for
    // 20 stored.
    int width;
    slot_type type;
    // Byte offset inside the structure, independent of `offset`, so members can be reordered
    // without changing the stored form.
    size_t member;
};

#define FW_SLOT(off, width, type, S, m)                                                            \
    { off, width, slot_type::type, offsetof(S, m) }

// Header block. The templates are present only in the current form.
constexpr slot header_slots[] = {
    FW_SLOT(0, 4, i32, dd_header, rows),
    FW_SLOT(4, 4, i32, dd_header, columns),
    FW_SLOT(8, 4, i32, dd_header, field_count),
    FW_SLOT(12, 4, i32, dd_header, box_count),
    FW_SLOT(16, 4, i32, dd_header, spare_count),
    FW_SLOT(20, 4, bytes, dd_header, reserved1),
    FW_SLOT(24, 4, bytes, dd_header, reserved2),
    FW_SLOT(28, dd_title_size, bytes, dd_header, title),
    FW_SLOT(54, 4, i32, dd_header, kind),
    FW_SLOT(58, dd_template_size, bytes, dd_header, filename_template),
    FW_SLOT(570, dd_template_size, bytes, dd_header, wellid_template),
};

// Field body, apart from the limits whose form depends on the kind.
constexpr slot field_slots[] = {
    FW_SLOT(0, dd_code_size, bytes, dd_field, code),
    FW_SLOT(20, 4, i32, dd_field, kind),
    FW_SLOT(24, 4, i32, dd_field, has_position),
    FW_SLOT(28, 4, i32, dd_field, position),
    FW_SLOT(32, dd_label_size, bytes, dd_field, label),
    FW_SLOT(62, 4, i32, dd_field, label_row),
    FW_SLOT(66, 4, i32, dd_field, label_column),
    FW_SLOT(70, 4, i32, dd_field, width),
    FW_SLOT(74, 4, i32, dd_field, entry_row),
    FW_SLOT(78, 4, i32, dd_field, entry_column),
    FW_SLOT(82, 4, i32, dd_field, info_flag),
    FW_SLOT(86, 4, i32, dd_field, mandatory),
    FW_SLOT(90, 4, i32, dd_field, reserved),
    FW_SLOT(110, 4, i32, dd_field, decimals),
};

// The limits: integer maximum and minimum, real maximum and minimum, or the
// choice count of a text field.
constexpr int limit_offset = 94;
// The integer and real pairs share bytes, so the kind must be known before they are read: integers
// take 94 to 97 and 98 to 101, reals 94 to 101 and 102 to 109, ending where the decimals start at
// 110.
constexpr int int_min_offset = 98;
constexpr int real_min_offset = 102;

// The four slots fill all 16 bytes without a gap, which is why dd_encode_box needs no clearing
// first.
constexpr slot box_slots[] = {
    FW_SLOT(0, 4, i32, dd_index_entry, left_column),
    FW_SLOT(4, 4, i32, dd_index_entry, right_column),
    FW_SLOT(8, 4, i32, dd_index_entry, top_row),
    FW_SLOT(12, 4, i32, dd_index_entry, bottom_row),
};

#undef FW_SLOT

// Writes the slots and nothing else: bytes between or behind them keep their old content, so a
// caller whose record has gaps clears it first.
template <class S, size_t N>
void encode(const S& object, const slot (&slots)[N], unsigned char* record) {
    const auto* base = reinterpret_cast<const unsigned char*>(&object);
    for (const slot& s : slots) {
        if (s.type == slot_type::i32)
            swap_copy_int(record + s.offset, base + s.member);
        else
            std::memcpy(record + s.offset, base + s.member, static_cast<size_t>(s.width));
    }
}

// Decodes the slots that lie wholly inside the first `size` bytes.
template <class S, size_t N>
void decode(const unsigned char* record, int size, const slot (&slots)[N], S* object) {
    auto* base = reinterpret_cast<unsigned char*>(object);
    for (const slot& s : slots) {
        // Lets one table serve both header forms: with 120 bytes the kind (54 + 4 = 58) is read,
        // while the filename template (58 + 512 = 570) is skipped and its member left as it was.
        if (s.offset + s.width > size) continue;
        if (s.type == slot_type::i32)
            swap_copy_int(base + s.member, record + s.offset);
        else
            std::memcpy(base + s.member, record + s.offset, static_cast<size_t>(s.width));
    }
}

int32_t get_int(const unsigned char* at) {
    int32_t v;
    swap_copy_int(&v, at);
    return v;
}

// `length` excludes the NUL. The copy comes from malloc because free_choice_array releases it with
// std::free.
char* copy_string(const char* text, size_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Copies the NUL-terminated string at *at, which must end before `end`, and
// moves *at behind its NUL.
bool take_string(const unsigned char** at, const unsigned char* end, char** out) {
    // The search is limited to the bytes left, so at `end` it covers none and fails; a failure
    // leaves *at where it was.
    const auto* nul =
        static_cast<const unsigned char*>(std::memchr(*at, 0, static_cast<size_t>(end - *at)));
    if (!nul) return false;
    *out = copy_string(reinterpret_cast<const char*>(*at), static_cast<size_t>(nul - *at));
    if (!*out) return false;
    *at = nul + 1;
    return true;
}

// Also takes a half-filled list: entries that calloc left zero hold null strings, which std::free
// ignores.
void free_choice_array(dd_choice* choices, int count) {
    if (!choices) return;
    for (int i = 0; i < count; ++i) {
        std::free(choices[i].first);
        std::free(choices[i].second);
    }
    std::free(choices);
}

} // namespace

void dd_encode_header(const dd_header& header, unsigned char* block) {
    std::memset(block, 0, dd_header_block_size);
    encode(header, header_slots, block);
}

void dd_decode_header(const unsigned char* block, int size, dd_header* header) {
    // A short block skips the template slots, so without this the templates would keep whatever
    // the caller's structure held.
    header->filename_template[0] = '\0';
    header->wellid_template[0] = '\0';
    decode(block, size, header_slots, header);
    header->title[dd_title_size - 1] = '\0';
    header->filename_template[dd_template_size - 1] = '\0';
    header->wellid_template[dd_template_size - 1] = '\0';
}

void dd_encode_field_body(const dd_field& field, unsigned char* body) {
    std::memset(body, 0, dd_field_body_size);
    encode(field, field_slots, body);
    switch (field.kind) {
    case DD_INTEGER:
        swap_copy_int(body + limit_offset, &field.int_max);
        swap_copy_int(body + int_min_offset, &field.int_min);
        break;
    case DD_REAL:
        swap_copy_double(body + limit_offset, &field.real_max);
        swap_copy_double(body + real_min_offset, &field.real_min);
        break;
    case DD_TEXT: {
        // The count says how many packed choices follow the body.
        int32_t count = field.choices && field.choice_count > 0 ? field.choice_count : 0;
        swap_copy_int(body + limit_offset, &count);
        break;
    }
    // An unknown kind leaves the limit bytes zero from the memset.
    default:
        break;
    }
}

void dd_decode_field_body(const unsigned char* body, dd_form form, dd_field* field) {
    // Zeroing supplies the NUL after a code of 20 or a label of 30 stored characters. It also
    // drops the choices pointer without freeing it, so a field that owns a list must go through
    // dd_free_choices first.
    std::memset(field, 0, sizeof *field);
    // The short size suits every form, since the last slot ends at byte 114, inside the 186.
    decode(body, dd_old_field_body_size, field_slots, field);
    // Has to follow the decode, which fills the kind from the record, and precede the switch that
    // depends on it.
    if (form == dd_form::oldest) field->kind = DD_TEXT;
    switch (field->kind) {
    case DD_INTEGER:
        field->int_max = get_int(body + limit_offset);
        field->int_min = get_int(body + int_min_offset);
        break;
    case DD_REAL:
        swap_copy_double(&field->real_max, body + limit_offset);
        swap_copy_double(&field->real_min, body + real_min_offset);
        break;
    case DD_TEXT:
        // The count is set while `choices` is still null; the list exists once dd_unpack_choices
        // has read the packed bytes.
        if (form == dd_form::current) field->choice_count = get_int(body + limit_offset);
        break;
    default:
        break;
    }
    field->decimals = std::clamp(field->decimals, 0, 7);
}

void dd_encode_box(const dd_index_entry& box, unsigned char* record) {
    encode(box, box_slots, record);
}

void dd_decode_box(const unsigned char* record, dd_index_entry* box) {
    decode(record, dd_box_size, box_slots, box);
}

// Counts the bytes dd_pack_choices writes for the same list: the range "A" to "F" takes 2 + 2 = 4,
// the single value "SAND" 5 + 1 = 6.
int dd_choices_size(const dd_field& field) {
    if (field.kind != DD_TEXT || field.choice_count <= 0 || !field.choices) return 0;
    size_t size = 0;
    for (int i = 0; i < field.choice_count; ++i) {
        const dd_choice& c = field.choices[i];
        size += (c.first ? std::strlen(c.first) : 0) + 1;
        size += (c.second && c.second[0] ? std::strlen(c.second) + 1 : 1);
    }
    return static_cast<int>(std::min<size_t>(size, INT32_MAX));
}

// Has no bound of its own: the buffer must have room for dd_choices_size bytes. Null strings are
// written as empty ones, so a missing second string becomes a lone NUL.
int dd_pack_choices(unsigned char** position, const dd_choice* choices, int count) {
    unsigned char* at = *position;
    for (int i = 0; i < count && choices; ++i) {
        const char* first = choices[i].first ? choices[i].first : "";
        size_t n = std::strlen(first) + 1;
        std::memcpy(at, first, n);
        at += n;
        const char* second = choices[i].second ? choices[i].second : "";
        n = std::strlen(second) + 1;
        std::memcpy(at, second, n);
        at += n;
    }
    int written = static_cast<int>(at - *position);
    *position = at;
    return written;
}

const unsigned char* dd_unpack_choices(const unsigned char* position, const unsigned char* end,
                                       dd_choice** choices, int count) {
    *choices = nullptr;
    // Returning `position` rather than null keeps an empty list apart from a failure.
    if (count <= 0) return position;
    // Every choice takes at least two bytes; a count the bytes cannot hold is
    // refused before anything is allocated.
    if (end - position < 2 || (end - position) / 2 < count) return nullptr;
    auto* list =
        static_cast<dd_choice*>(std::calloc(static_cast<size_t>(count), sizeof(dd_choice)));
    if (!list) return nullptr;
    const unsigned char* at = position;
    int i = 0;
    for (; i < count; ++i) {
        // A first string that ends exactly at `end` fails too, because at least one byte for the
        // second part must follow.
        if (!take_string(&at, end, &list[i].first) || at >= end) break;
        if (*at == 0) {
            ++at; // no second string
            continue;
        }
        if (!take_string(&at, end, &list[i].second)) break;
    }
    if (i < count) {
        free_choice_array(list, count);
        return nullptr;
    }
    *choices = list;
    return at;
}

void dd_free_choices(dd_field* field) {
    if (!field) return;
    // choice_count must still be the length of the array here, so the list goes before the count
    // is reset.
    free_choice_array(field->choices, field->choice_count);
    field->choices = nullptr;
    field->choice_count = 0;
}

void dd_free_fields(int count, dd_field* fields) {
    if (!fields) return;
    // Any field that still holds a list gives it up, whatever its kind now
    // says: a field turned from text into a number keeps no stale list.
    for (int i = 0; i < count; ++i)
        if (fields[i].choices) dd_free_choices(&fields[i]);
}

// Frees the arrays, not the structure itself. field_count must still match `fields`, because it
// bounds the walk over the choice lists. The pointers are nulled, so a second call finds nothing
// to free.
void dd_free(data_dict* dict) {
    if (!dict) return;
    dd_free_fields(dict->header.field_count, dict->fields);
    std::free(dict->fields);
    std::free(dict->boxes);
    std::free(dict->display_next);
    std::free(dict->position_order);
    dict->fields = nullptr;
    dict->boxes = nullptr;
    dict->display_next = nullptr;
    dict->position_order = nullptr;
}
