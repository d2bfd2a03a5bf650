// Lithology models of a well: mixed-lithology models (record 80, 1720 bytes
// each) and shaly-sand models (record 81, 1672 bytes each), under key 1 and
// the data set's subkey. A set's header part holds a value and a text.
//
// A model is a name, two floats, block A (a run of names and then runs of
// ints and doubles at fixed places), block B (five entries of a name, an int
// and two doubles) and two ints. In memory block A's ints and doubles are
// held in two arrays in stored order; the run tables below say where each
// run lies. The meaning of the values belongs to the modelling programs;
// this layer carries them between memory and file unchanged.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct lith_block_b {
    char names[5][40];
    int32_t ints[5];
    double first[5];
    double second[5];
};

struct mixlith_model {
    char name[28]; // at most 27 characters
    float a, b;
    char names[16][40];
    int32_t ints[26];   // block A's int runs in stored order
    double doubles[60]; // block A's double runs in stored order
    lith_block_b block_b;
    int32_t int_a, int_b;
};

struct shsand_model {
    char name[28];
    float a, b;
    char names[13][40];
    int32_t ints[20];
    double doubles[72];
    lith_block_b block_b;
    int32_t int_a, int_b;
};

template <class Model> struct lith_model_set {
    std::vector<Model> models; // the count is models.size()
    int32_t value = 0;
    char text[80] = {}; // at most 79 characters
};
using mixlith_set = lith_model_set<mixlith_model>;
using shsand_set = lith_model_set<shsand_model>;

namespace lith_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 84;
inline constexpr field value{0, 4, ftype::i32, "value"};
inline constexpr field text{4, 80, ftype::text, "text"};
inline constexpr field header[] = {value, text};
static_assert(layout::table_fits(header, header_size));

inline constexpr int block_a = 36; // block A starts here in both kinds
inline constexpr int name_size = 40;
inline constexpr field name{0, 28, ftype::text, "name"};
inline constexpr field float_a{28, 4, ftype::f32, "float A"};
inline constexpr field float_b{32, 4, ftype::f32, "float B"};
inline constexpr int block_b_entry = 60; // name, int at 40, doubles at 44 and 52

// Mixed lithology: block A's names, then its runs (offsets in the model).
inline constexpr int mix_size = 1720;
inline constexpr int mix_names = 16;
inline constexpr int mix_block_b = 1388;
inline constexpr field mix_int_a{1688, 4, ftype::i32, "int A"};
inline constexpr field mix_int_b{1692, 4, ftype::i32, "int B"};
inline constexpr field mix_runs[] = {
    {block_a + 640, 4, ftype::i32, "int"},
    {block_a + 644, 56, ftype::f64, "7 doubles"},
    {block_a + 700, 20, ftype::i32, "5 ints"},
    {block_a + 720, 80, ftype::f64, "10 doubles"},
    {block_a + 800, 12, ftype::i32, "3 ints"},
    {block_a + 812, 16, ftype::f64, "2 doubles"},
    {block_a + 828, 20, ftype::i32, "5 ints"},
    {block_a + 848, 80, ftype::f64, "10 doubles"},
    {block_a + 928, 8, ftype::i32, "2 ints"},
    {block_a + 936, 16, ftype::f64, "2 doubles"},
    {block_a + 952, 8, ftype::i32, "2 ints"},
    {block_a + 960, 40, ftype::f64, "5 doubles"},
    {block_a + 1000, 8, ftype::i32, "2 ints"},
    {block_a + 1008, 64, ftype::f64, "8 doubles"},
    {block_a + 1072, 40, ftype::f64, "5 doubles"},
    {block_a + 1112, 4, ftype::i32, "int"},
    {block_a + 1116, 40, ftype::f64, "5 doubles"},
    {block_a + 1156, 4, ftype::i32, "pair 1 int"},
    {block_a + 1160, 8, ftype::f64, "pair 1 double"},
    {block_a + 1168, 4, ftype::i32, "pair 2 int"},
    {block_a + 1172, 8, ftype::f64, "pair 2 double"},
    {block_a + 1180, 4, ftype::i32, "pair 3 int"},
    {block_a + 1184, 8, ftype::f64, "pair 3 double"},
    {block_a + 1192, 8, ftype::f64, "double"},
    {block_a + 1200, 4, ftype::i32, "int"},
    {block_a + 1204, 8, ftype::f64, "double"},
    {block_a + 1212, 4, ftype::i32, "int"},
    {block_a + 1216, 8, ftype::f64, "double"},
};
static_assert(layout::table_fits(mix_runs, block_a + 1352));
static_assert(mix_runs[0].offset >= block_a + mix_names * name_size);
static_assert(block_a + 1352 == mix_block_b && mix_block_b + 5 * block_b_entry == mix_int_a.offset);

// Shaly sand.
inline constexpr int sh_size = 1672;
inline constexpr int sh_names = 13;
inline constexpr int sh_block_b = 1340;
inline constexpr field sh_int_a{1640, 4, ftype::i32, "int A"};
inline constexpr field sh_int_b{1644, 4, ftype::i32, "int B"};
inline constexpr field sh_runs[] = {
    {block_a + 520, 20, ftype::i32, "5 ints"}, {block_a + 540, 80, ftype::f64, "10 doubles"},
    {block_a + 620, 16, ftype::i32, "4 ints"}, {block_a + 636, 120, ftype::f64, "15 doubles"},
    {block_a + 756, 20, ftype::i32, "5 ints"}, {block_a + 776, 16, ftype::f64, "2 doubles"},
    {block_a + 792, 8, ftype::i32, "2 ints"},  {block_a + 800, 96, ftype::f64, "12 doubles"},
    {block_a + 896, 8, ftype::i32, "2 ints"},  {block_a + 904, 48, ftype::f64, "6 doubles"},
    {block_a + 952, 4, ftype::i32, "int"},     {block_a + 956, 8, ftype::f64, "double"},
    {block_a + 964, 4, ftype::i32, "int"},     {block_a + 968, 208, ftype::f64, "26 doubles"},
};
static_assert(layout::table_fits(sh_runs, block_a + 1304));
static_assert(sh_runs[0].offset >= block_a + sh_names * name_size);
static_assert(block_a + 1304 == sh_block_b && sh_block_b + 5 * block_b_entry == sh_int_a.offset);
} // namespace lith_rec

// Model converters over one model's bytes (1720 or 1672). Pack cuts the
// name to 27 characters in the caller's model.
void mixlith_pack(mixlith_model* model, std::span<uint8_t> bytes);
void mixlith_unpack(std::span<const uint8_t> bytes, mixlith_model* model);
void shsand_pack(shsand_model* model, std::span<uint8_t> bytes);
void shsand_unpack(std::span<const uint8_t> bytes, shsand_model* model);

void mixlith_set_encode(mixlith_set* set, record_bytes* out);
int mixlith_set_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                       mixlith_set* set);
void shsand_set_encode(shsand_set* set, record_bytes* out);
int shsand_set_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                      shsand_set* set);

std::unique_ptr<mixlith_set> well_getmixlith(r3_handle handle, int subkey);
// An empty set deletes the record.
void well_putmixlith(r3_handle handle, mixlith_set* set, int subkey);
std::unique_ptr<shsand_set> well_getshsand(r3_handle handle, int subkey);
void well_putshsand(r3_handle handle, shsand_set* set, int subkey);
