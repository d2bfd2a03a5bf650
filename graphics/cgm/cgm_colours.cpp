#include "graphics/cgm/cgm_colours.h"

#include "graphics/cgm/cgm_elements.h"
#include "platform/sys/file_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

struct rgb_colour {
    int red = 0, green = 0, blue = 0;
    bool operator==(const rgb_colour&) const = default;
};

uint32_t key_of(rgb_colour c) {
    return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue);
}

// Stand-ins are the values above the table up to the largest a 16-bit
// index field holds, one for each colour met once the table was full. The
// last of them are kept for the full cube's colours: once every other one
// is taken, a new colour is drawn in its nearest cube colour.
constexpr int first_stand_in = cgm_colour_limit + 1;
constexpr int last_stand_in = 32767;
constexpr size_t ordinary_stand_ins = size_t(last_stand_in - first_stand_in + 1 - cgm_cube_colours);

struct colour_entry {
    rgb_colour colour;
    bool used = false;
    long slot = -1; // where its COLOUR TABLE element starts, -1 when not written
    int drawn = -1; // its place among the colours met while drawing, -1 for a palette's
};

// Where indexes that may move stand in the file, noted until the table is
// settled.
struct index_note {
    long offset;
    int value;
};
struct cells_note {
    long offset;
    int nx, ny, stride, width;
    size_t first, last; // its stand-ins in cell_stand_ins
};
struct cell_stand_in {
    int cell; // row * nx + column
    int value;
};

// The settled table: the colour each index ends with, and for every value
// given (index or stand-in) the index it is drawn in.
struct settled_table {
    std::array<colour_entry, cgm_colour_limit + 1> entries{};
    std::vector<int> drawn_in; // by value: the indexes, then the stand-ins as they come
    std::array<uint8_t, 256> byte_drawn_in{}; // drawn_in of the values a byte holds
    int index_of(int value) const {
        return value >= 0 && size_t(value) < drawn_in.size() ? drawn_in[size_t(value)] : value;
    }
};

// A COLOUR TABLE element written before the table was settled, as it ends.
struct definition_patch {
    long offset;
    std::string bytes; // index, red, green, blue
};

struct colour_table {
    std::array<colour_entry, cgm_colour_limit + 1> entries{}; // by index; 0 unused
    int palette = 0;           // indexes 1 .. palette hold a logical palette
    int next = cgm_palette_colours + 1;
    std::vector<int> drawn;    // the indexes of colours met while drawing, in the order given
    int fixed = -1;            // how many of the first drawn colours keep their indexes in any case
    std::unordered_map<uint32_t, int> known; // colour: its lowest index, or its stand-in
    size_t stand_ins = 0;      // how many were given
    // The last colour asked for and its value: a plot asks for the same
    // colour many times over.
    uint32_t last_key = 0;
    int last_value = 0;
    bool may_move = false;
    // Fixed when the first colour goes past the table, for the rest of the
    // file: the table as it ends, and its COLOUR TABLE elements written so far.
    std::optional<settled_table> settled;
    std::vector<definition_patch> definitions;
    // What was written before the table was settled and may move, until it
    // is rewritten; and why it could not be, for the close to say.
    std::vector<index_note> index_notes;
    std::vector<cells_note> cells_notes;
    std::vector<cell_stand_in> cell_stand_ins;
    std::string failure;
};

colour_table& table() {
    static colour_table t;
    return t;
}

// How far apart two colours are: the worst channel, then the sum of
// squares between colours equally far in their worst channel.
std::pair<int, int> distance(rgb_colour a, rgb_colour b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return {std::max({std::abs(dr), std::abs(dg), std::abs(db)}), dr * dr + dg * dg + db * db};
}

// The lowest index of the nearest colour the indexes hold.
int nearest(const std::array<colour_entry, cgm_colour_limit + 1>& entries, rgb_colour c) {
    int best = 1;
    std::pair<int, int> best_distance{INT_MAX, INT_MAX};
    for (int i = 1; i <= cgm_colour_limit; ++i) {
        if (!entries[size_t(i)].used) continue;
        const auto d = distance(entries[size_t(i)].colour, c);
        if (d < best_distance) best = i, best_distance = d;
    }
    return best;
}

// The next index no colour holds: 101 up, then from above the palette.
int free_index(colour_table& t) {
    for (; t.next <= cgm_colour_limit; ++t.next)
        if (!t.entries[size_t(t.next)].used) return t.next++;
    for (int i = t.palette + 1; i <= cgm_palette_colours; ++i)
        if (!t.entries[size_t(i)].used) return i;
    return 0;
}

void define(FILE* out, colour_table& t, int index, rgb_colour c) {
    colour_entry& e = t.entries[size_t(index)];
    e.colour = c;
    e.used = true;
    e.slot = out ? std::ftell(out) : -1;
    cgm_colour_table(out, index, c.red, c.green, c.blue);
    const auto [at, added] = t.known.emplace(key_of(c), index);
    if (!added && index < at->second) at->second = index;
    t.last_value = 0;
}

// A colour met while drawing takes the next free index. The first of them
// keep it whatever comes after: as many as leave the cube its room.
int define_drawn(FILE* out, colour_table& t, int index, rgb_colour c) {
    define(out, t, index, c);
    if (t.fixed < 0) t.fixed = std::max(0, cgm_colour_limit - t.palette - cgm_cube_colours);
    t.entries[size_t(index)].drawn = int(t.drawn.size());
    t.may_move = t.may_move || int(t.drawn.size()) >= t.fixed;
    t.drawn.push_back(index);
    return index;
}

rgb_colour nearest_cube_colour(rgb_colour c) {
    auto level = [](int v) { return cgm_cube_level(cgm_cube_levels, (v * (cgm_cube_levels - 1) + 127) / 255); };
    return {level(c.red), level(c.green), level(c.blue)};
}

bool on_cube(int levels, rgb_colour c) {
    auto on = [levels](int v) { return cgm_cube_level(levels, (v * (levels - 1) + 127) / 255) == v; };
    return on(c.red) && on(c.green) && on(c.blue);
}

std::vector<rgb_colour> cube_colours(int levels) {
    std::vector<rgb_colour> cube;
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                cube.push_back({cgm_cube_level(levels, r), cgm_cube_level(levels, g), cgm_cube_level(levels, b)});
    return cube;
}

// Which drawn colours keep their indexes and which indexes become the
// cube's colours, and the index each index is drawn in. It asks only what
// the indexes hold, which no colour changes once one has gone past them:
// the stand-ins are each drawn in their nearest colour of the result. The
// fixed colours (and any never written) keep theirs; the cube has the most
// levels (up to five) that the other indexes hold with them; then the
// later colours keep theirs in the order met while the cube keeps its
// room, a colour of the cube always.
settled_table settle(const colour_table& t) {
    settled_table s;
    s.entries = t.entries;
    const int room = int(t.drawn.size());
    std::vector<bool> keep(cgm_colour_limit + 1, false);
    std::unordered_set<uint32_t> held;
    int kept = 0;
    for (int i = 1; i <= cgm_colour_limit; ++i) {
        const colour_entry& e = t.entries[size_t(i)];
        if (!e.used) continue;
        const bool forced = e.drawn < 0 || e.drawn < t.fixed || e.slot < 0;
        if (!forced) continue;
        held.insert(key_of(e.colour));
        if (e.drawn >= 0) keep[size_t(i)] = true, ++kept;
    }
    int levels = cgm_cube_levels;
    auto missing_of = [&](int l) {
        int missing = 0;
        for (rgb_colour c : cube_colours(l)) missing += !held.count(key_of(c));
        return missing;
    };
    while (levels > 2 && kept + missing_of(levels) > room) --levels;
    int missing = missing_of(levels);
    for (int index : t.drawn) {
        if (keep[size_t(index)]) continue;
        const rgb_colour c = t.entries[size_t(index)].colour;
        if (on_cube(levels, c) && held.insert(key_of(c)).second) {
            keep[size_t(index)] = true, ++kept, --missing;
        } else if (kept + 1 + missing <= room) {
            keep[size_t(index)] = true, ++kept;
            held.insert(key_of(c));
        }
    }
    std::vector<rgb_colour> cube;
    for (rgb_colour c : cube_colours(levels))
        if (!held.count(key_of(c))) cube.push_back(c);
    size_t next = 0;
    for (int index : t.drawn)
        if (!keep[size_t(index)] && next < cube.size()) s.entries[size_t(index)].colour = cube[next++];

    s.drawn_in.resize(size_t(first_stand_in));
    for (size_t v = 0; v < s.drawn_in.size(); ++v) s.drawn_in[v] = int(v);
    for (int index : t.drawn)
        if (!(s.entries[size_t(index)].colour == t.entries[size_t(index)].colour))
            s.drawn_in[size_t(index)] = nearest(s.entries, t.entries[size_t(index)].colour);
    for (size_t v = 0; v < s.byte_drawn_in.size(); ++v) s.byte_drawn_in[v] = uint8_t(s.drawn_in[v]);
    return s;
}

std::string be16(int v) {
    return {char(uint16_t(v) >> 8), char(uint16_t(v) & 0xFF)};
}

// The COLOUR TABLE elements written while drawing, rewritten in place: each
// index that moved is defined where the first colour drawn in it was met,
// at the latest. Taken in the order they stand, the elements define the
// indexes in the order of those first uses: a colour met first was given
// its element first, so no index comes too late. The patches come in the
// order the elements stand.
std::vector<definition_patch> definition_patches(const colour_table& t, const settled_table& s) {
    std::vector<int> written; // drawn indexes whose elements stand in this file, in file order
    for (int index : t.drawn)
        if (t.entries[size_t(index)].slot >= 0) written.push_back(index);
    std::vector<long> first_use(cgm_colour_limit + 1, LONG_MAX);
    for (int index : written) {
        const int drawn_in = s.index_of(index);
        long& use = first_use[size_t(drawn_in)];
        use = std::min(use, t.entries[size_t(index)].slot);
    }
    std::vector<int> order = written;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return first_use[size_t(a)] < first_use[size_t(b)]; });
    std::vector<definition_patch> patches;
    for (size_t k = 0; k < written.size(); ++k) {
        const colour_entry& was = t.entries[size_t(written[k])];
        const int index = order[k];
        const rgb_colour c = s.entries[size_t(index)].colour;
        if (index == written[k] && c == was.colour) continue;
        // The element's header is one word; its parameters follow.
        patches.push_back({was.slot + 2, be16(index) + be16(c.red) + be16(c.green) + be16(c.blue)});
    }
    std::sort(patches.begin(), patches.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    return patches;
}

int value_of(FILE* out, rgb_colour c);

bool rewrite(FILE* out, const colour_table& t, const settled_table& s, bool send_on, std::string* why);

// What was written before the table was settled rewritten in place, and
// its notes let go; a failure's reason is kept for the close.
void rewrite_noted(FILE* out, colour_table& t, bool send_on) {
    if (std::fflush(out) != 0) t.failure = std::strerror(errno);
    else rewrite(out, t, *t.settled, send_on, &t.failure);
    t.definitions = {};
    t.index_notes = {};
    t.cells_notes = {};
    t.cell_stand_ins = {};
}

// The first colour past the table settles it: what was written so far is
// rewritten at once, while it is all the file holds, and from then on
// every value goes out as the index it is drawn in, noted nowhere. A
// lookup with no file leaves the rewrite to the close.
void settle_now(FILE* out, colour_table& t, rgb_colour first) {
    t.settled = settle(t);
    t.settled->drawn_in.push_back(nearest(t.settled->entries, first));
    t.definitions = definition_patches(t, *t.settled);
    t.may_move = false;
    if (out) rewrite_noted(out, t, false);
}

int new_stand_in(FILE* out, colour_table& t, rgb_colour c) {
    if (t.stand_ins >= ordinary_stand_ins) {
        const rgb_colour cube = nearest_cube_colour(c);
        if (!(cube == c)) return value_of(out, cube);
    }
    if (!t.settled) settle_now(out, t, c);
    else t.settled->drawn_in.push_back(nearest(t.settled->entries, c));
    return first_stand_in + int(t.stand_ins++);
}

int value_of(FILE* out, rgb_colour c) {
    colour_table& t = table();
    c = {std::clamp(c.red, 0, 255), std::clamp(c.green, 0, 255), std::clamp(c.blue, 0, 255)};
    const uint32_t key = key_of(c);
    if (t.last_value && t.last_key == key) return t.last_value;
    int value = 0;
    if (const auto at = t.known.find(key); at != t.known.end()) {
        value = at->second;
    } else if (const int index = free_index(t)) {
        value = define_drawn(out, t, index, c);
    } else {
        value = new_stand_in(out, t, c);
        t.known.emplace(key, value);
    }
    t.last_key = key, t.last_value = value;
    return value;
}

} // namespace

void cgm_clear_colours() {
    table() = colour_table{};
}

int cgm_colour_count() {
    // Indexes 1 to 100 count as held whether a palette or a colour of the
    // plot took them.
    const colour_table& t = table();
    int n = cgm_palette_colours;
    for (int i = cgm_palette_colours + 1; i <= cgm_colour_limit; ++i)
        if (t.entries[size_t(i)].used) ++n;
    return n;
}

int cgm_cube_level(int levels, int k) {
    return (255 * k + (levels - 1) / 2) / (levels - 1);
}

int cgm_colour_index(FILE* out, int red, int green, int blue) {
    return value_of(out, {red, green, blue});
}

int cgm_shade_of(FILE* out, plat::colorref colour) {
    return cgm_colour_of(out, colour);
}

int cgm_colour_of(FILE* out, plat::colorref colour) {
    return cgm_colour_index(out, int(plat::get_r(colour)), int(plat::get_g(colour)), int(plat::get_b(colour)));
}

void cgm_palsetup(FILE* out, const plat::colorref* palette, int n) {
    if (!palette || n <= 0) return;
    colour_table& t = table();
    n = std::min(n, cgm_palette_colours);
    for (int i = 0; i < n; ++i) {
        colour_entry& e = t.entries[size_t(i + 1)];
        if (e.used && e.drawn >= 0) {
            // A colour of the plot had the index: it is looked up afresh.
            std::erase(t.drawn, i + 1);
            if (const auto at = t.known.find(key_of(e.colour)); at != t.known.end() && at->second == i + 1)
                t.known.erase(at);
            e.drawn = -1;
        }
        define(out, t, i + 1,
               {int(plat::get_r(palette[i])), int(plat::get_g(palette[i])), int(plat::get_b(palette[i]))});
    }
    t.palette = std::max(t.palette, n);
}

bool cgm_colours_may_move() {
    return table().may_move;
}

bool cgm_colours_settled() {
    return table().settled.has_value();
}

bool cgm_index_moves(int index) {
    const colour_table& t = table();
    if (!t.may_move || index < 1 || index > cgm_colour_limit) return false;
    const colour_entry& e = t.entries[size_t(index)];
    return e.used && e.drawn >= t.fixed;
}

int cgm_index_standing(int index) {
    const colour_table& t = table();
    return t.settled ? t.settled->index_of(index) : index;
}

void cgm_note_index(long offset, int index) {
    if (offset >= 0) table().index_notes.push_back({offset, index});
}

void cgm_note_cells(long offset, int nx, int ny, int stride, int width, const int16_t* cells) {
    colour_table& t = table();
    if (offset < 0) return;
    const size_t first = t.cell_stand_ins.size();
    if (cells)
        for (int i = 0; i < nx * ny; ++i)
            if (cells[i] >= first_stand_in) t.cell_stand_ins.push_back({i, cells[i]});
    t.cells_notes.push_back({offset, nx, ny, stride, width, first, t.cell_stand_ins.size()});
}

namespace {

// The file in stretches taken in order, each read once, patched in memory
// and written back when a patch changed it: a few large transfers for the
// whole file, however many places were noted. Transfers go through the
// platform's file layer on the stream's handle, positional, so the stream's
// own position and buffer are left alone.
class stretch_patcher {
  public:
    // send_on: each stretch written back is sent on to the disk.
    stretch_patcher(FILE* out, bool send_on) : fh_(::fileno(out)), send_on_(send_on), bytes_(stretch) {}
    // The bytes [offset, offset + size) in hand, the stretch before written
    // back and the one from offset read when they are not; null with the
    // reason kept when they cannot be.
    char* at(long offset, size_t size) {
        if (offset >= start_ && size_t(offset - start_) + size <= length_) return bytes_.data() + (offset - start_);
        if (!write_changes()) return nullptr;
        if (size > bytes_.size()) bytes_.resize(size);
        start_ = offset;
        length_ = 0;
        while (length_ < bytes_.size()) {
            const long n = plat::file_layer().read_at(fh_, bytes_.data() + length_, bytes_.size() - length_,
                                                      offset + long(length_));
            if (n < 0) return failed(std::strerror(errno)), nullptr;
            if (n == 0) break;
            length_ += size_t(n);
        }
        if (length_ < size) return failed("the file ends before a place to rewrite"), nullptr;
        return bytes_.data();
    }
    void changed() { dirty_ = true; }
    // The stretch in hand written back when a patch changed it.
    bool write_changes() {
        if (!dirty_) return true;
        dirty_ = false;
        for (size_t put = 0; put < length_;) {
            const long n = plat::file_layer().write_at(fh_, bytes_.data() + put, length_ - put, start_ + long(put));
            if (n < 0) return failed(std::strerror(errno)), false;
            if (n == 0) return failed("the file takes no more bytes"), false;
            put += size_t(n);
        }
        // On its way to the disk while the next stretch is patched: the
        // sync that publishes the file then finds it written.
        if (send_on_) plat::file_layer().write_back(fh_, start_, long(length_));
        return true;
    }
    const std::string& why() const { return why_; }

  private:
    static constexpr size_t stretch = size_t(1) << 18;
    void failed(const char* why) { why_ = why; }
    int fh_;
    bool send_on_;
    std::vector<char> bytes_; // the stretch in hand: length_ bytes from start_
    long start_ = 0;
    size_t length_ = 0;
    bool dirty_ = false;
    std::string why_;
};

// Puts bytes at offset.
bool put(stretch_patcher& file, long offset, const std::string& bytes) {
    char* at = file.at(offset, bytes.size());
    if (!at) return false;
    if (!std::equal(bytes.begin(), bytes.end(), at)) {
        std::copy(bytes.begin(), bytes.end(), at);
        file.changed();
    }
    return true;
}

void put16(uint8_t* at, int index) {
    at[0] = uint8_t(uint16_t(index) >> 8);
    at[1] = uint8_t(index);
}

// A colour index attribute: the index its value is drawn in.
bool patch_index(stretch_patcher& file, const index_note& n, const settled_table& s) {
    const int index = s.index_of(n.value);
    if (index == n.value) return true;
    char* at = file.at(n.offset, 2);
    if (!at) return false;
    put16(reinterpret_cast<uint8_t*>(at), index);
    file.changed();
    return true;
}

// A block of cells: each the index its value is drawn in, the value read
// where it stands, or for a stand-in the value given.
bool patch_cells(stretch_patcher& file, const colour_table& t, const cells_note& n, const settled_table& s) {
    char* bytes = file.at(n.offset, size_t(n.stride) * size_t(n.ny));
    if (!bytes) return false;
    bool changed = false;
    for (int y = 0; y < n.ny; ++y) {
        uint8_t* row = reinterpret_cast<uint8_t*>(bytes) + size_t(y) * size_t(n.stride);
        if (n.width == 1) {
            uint8_t moved = 0;
            for (int x = 0; x < n.nx; ++x) {
                const uint8_t index = s.byte_drawn_in[row[x]];
                moved |= uint8_t(index ^ row[x]);
                row[x] = index;
            }
            changed = changed || moved;
            continue;
        }
        for (int x = 0; x < n.nx; ++x) {
            uint8_t* at = row + 2 * size_t(x);
            const int standing = at[0] << 8 | at[1];
            const int index = s.index_of(standing);
            if (index == standing) continue;
            changed = true;
            put16(at, index);
        }
    }
    for (size_t k = n.first; k < n.last; ++k) {
        const cell_stand_in& c = t.cell_stand_ins[k];
        uint8_t* at = reinterpret_cast<uint8_t*>(bytes) + size_t(c.cell / n.nx) * size_t(n.stride) +
                      size_t(c.cell % n.nx) * size_t(n.width);
        const int index = s.index_of(c.value);
        changed = true;
        if (n.width == 1) at[0] = uint8_t(index);
        else put16(at, index);
    }
    if (changed) file.changed();
    return true;
}

// Every noted place rewritten in one pass over the file in order: the
// definitions, the index attributes and the cells, each noted in the order
// written, merged by where they stand.
bool rewrite(FILE* out, const colour_table& t, const settled_table& s, bool send_on, std::string* why) {
    const std::vector<definition_patch>& definitions = t.definitions;
    stretch_patcher file(out, send_on);
    size_t d = 0, i = 0, c = 0;
    bool ok = true;
    while (ok) {
        const long at_d = d < definitions.size() ? definitions[d].offset : LONG_MAX;
        const long at_i = i < t.index_notes.size() ? t.index_notes[i].offset : LONG_MAX;
        const long at_c = c < t.cells_notes.size() ? t.cells_notes[c].offset : LONG_MAX;
        const long next = std::min({at_d, at_i, at_c});
        if (next == LONG_MAX) break;
        if (next == at_d) ok = put(file, next, definitions[d++].bytes);
        else if (next == at_i) ok = patch_index(file, t.index_notes[i++], s);
        else ok = patch_cells(file, t, t.cells_notes[c++], s);
    }
    ok = ok && file.write_changes();
    if (!ok) *why = file.why();
    return ok;
}

} // namespace

int cgm_settle_colours(FILE* out, std::string* why) {
    colour_table& t = table();
    // Without stand-ins every colour has an index of its own already.
    if (!out || !t.settled) return 0;
    const bool pending = !t.definitions.empty() || !t.index_notes.empty() || !t.cells_notes.empty();
    if (pending && t.failure.empty()) rewrite_noted(out, t, true);
    *why = t.failure;
    return t.failure.empty() ? 0 : -1;
}
