/*
 * Checks the bytes of a binary CGM metafile and returns the faults found as text, an empty result
 * meaning none. The bytes are first split into elements, then the sequence of delimiters and parts
 * is checked, then each element's parameters. A fault in splitting can make the element boundaries
 * wrong, so it ends the run there. The last step goes in file order and carries state: the colour
 * limit, width mode, element list and colours taken from earlier elements decide what later ones
 * may contain. A checker therefore serves one file.
 */
#include "tests/support/cgm_check.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace fwtest {
namespace {

struct element {
    int cls = 0, id = 0;
    size_t at = 0; // offset of its header
    std::string params;
};

// Big-endian and unsigned. The uint8_t casts stop a char above 0x7F from sign-extending into the
// high byte. Neither this nor i16 checks bounds, so callers must know that at + 1 is inside the
// string.
int word(const std::string& s, size_t at) {
    return int(uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1])));
}
int i16(const std::string& s, size_t at) {
    return int(int16_t(uint16_t(word(s, at))));
}

std::string where(const element& e) {
    std::ostringstream o;
    o << e.cls << "/" << e.id << " at " << e.at << ": ";
    return o.str();
}

class checker {
  public:
    std::vector<std::string> faults;

    void run(const std::string& bytes) {
        std::vector<element> elements = split(bytes);
        if (!faults.empty()) return;
        order(elements);
        for (const element& e : elements) check(e);
    }

  private:
    int max_index_ = 63; // the standard's default
    int width_mode_ = 1; // scaled, the default
    std::set<std::pair<int, int>> listed_;
    bool have_list_ = false;
    // The first RGB defined for each index; an index missing here has not been defined yet at this
    // point of the file.
    std::map<int, std::tuple<int, int, int>> colours_;

    void fault(const element& e, const std::string& text) { faults.push_back(where(e) + text); }

    std::vector<element> split(const std::string& b) {
        std::vector<element> out;
        size_t at = 0;
        while (at < b.size()) {
            element e;
            e.at = at;
            if (at + 2 > b.size()) {
                faults.push_back("a header cut short at " + std::to_string(at));
                return out;
            }
            // The header word packs 4 bits of class, 7 of id and 5 of length: 0x1022 is class 1,
            // id 1, 2 bytes. A length of 31 means that the real one follows in a second word.
            const int head = word(b, at);
            e.cls = head >> 12;
            e.id = (head >> 5) & 0x7F;
            size_t length = size_t(head & 31);
            at += 2;
            if (length == 31) {
                if (at + 2 > b.size()) {
                    fault(e, "a long-form length cut short");
                    return out;
                }
                const int w = word(b, at);
                at += 2;
                if (w & 0x8000) fault(e, "a partitioned list (readers take one partition)");
                length = size_t(w & 0x7FFF);
            }
            // An odd length is followed by a pad byte that the length does not count: 5 bytes of
            // parameters advance by 6. The pad is part of this bounds test, so b[at + length]
            // below exists.
            if (at + length + (length % 2) > b.size()) {
                fault(e, "parameters run past the end of the file");
                return out;
            }
            e.params = b.substr(at, length);
            if (length % 2 && b[at + length] != 0) fault(e, "the pad byte is not zero");
            at += length + (length % 2);
            out.push_back(e);
        }
        return out;
    }

    // BEGIN METAFILE, descriptor, BEGIN PICTURE, picture descriptor, BEGIN
    // PICTURE BODY, body, END PICTURE, END METAFILE.
    void order(const std::vector<element>& all) {
        if (all.empty() || all.front().cls != 0 || all.front().id != 1) {
            faults.push_back("the file does not start with BEGIN METAFILE");
            return;
        }
        if (all.back().cls != 0 || all.back().id != 2)
            faults.push_back("the file does not end with END METAFILE");
        int stage = 0; // 1 descriptor, 2 picture descriptor, 3 body, 4 after the picture
        std::set<std::pair<int, int>> seen;
        for (const element& e : all) {
            seen.insert({e.cls, e.id});
            if (e.cls == 0) {
                // Indexed by the stage being entered, so the ids must come as 1, 3, 4, 5, 2. The
                // stage advances even on a wrong id, and a second picture or anything after the
                // end is a fault.
                const int expected[] = {0, 1, 3, 4, 5, 2};
                if (stage + 1 >= int(std::size(expected)) || e.id != expected[stage + 1])
                    fault(e, "a delimiter out of order");
                ++stage;
                continue;
            }
            const int allowed = e.cls == 1 ? 1 : e.cls == 2 ? 2 : 3;
            if (stage != allowed) fault(e, "an element outside its part of the file");
        }
        for (auto required : {std::pair{1, 1}, {1, 9}, {1, 11}, {2, 6}, {2, 7}})
            if (!seen.count(required))
                faults.push_back("no element " + std::to_string(required.first) + "/" +
                                 std::to_string(required.second));
    }

    // Only reports; the caller goes on, which is why cases in check() test p.size() again before
    // reading a value.
    void length(const element& e, size_t n) {
        if (e.params.size() != n)
            fault(e, "parameters of " + std::to_string(e.params.size()) + " bytes, not " +
                         std::to_string(n));
    }

    // Walks strings of one count byte and that many characters. The walk must stop exactly at the
    // element's end: a count of 3 and "abc" stop at 4, while a count of 4 there would give 5 and a
    // fault. An empty range passes.
    void string_list(const element& e, size_t from) {
        size_t at = from;
        while (at < e.params.size()) {
            const size_t n = uint8_t(e.params[at]);
            if (n == 255) return fault(e, "a long string");
            at += 1 + n;
        }
        if (at != e.params.size()) fault(e, "a string runs past its element");
    }

    void colour_used(const element& e, int index) {
        if (index < 0 || index > max_index_)
            fault(e, "colour index " + std::to_string(index) + " above the declared " +
                         std::to_string(max_index_));
        else if (!colours_.count(index))
            fault(e, "colour index " + std::to_string(index) + " used before it is defined");
    }

    // A point is two 16-bit coordinates, 4 bytes: 12 bytes are three points, 10 are a fault.
    void points(const element& e, size_t least) {
        if (e.params.size() % 4 || e.params.size() / 4 < least)
            fault(e, "a point list of " + std::to_string(e.params.size()) + " bytes");
    }

    void cell_array(const element& e) {
        if (e.params.size() < 20) return fault(e, "a cell array header cut short");
        const int nx = i16(e.params, 12), ny = i16(e.params, 14), precision = i16(e.params, 16);
        if (nx <= 0 || ny <= 0) return fault(e, "a cell array without cells");
        if (precision != 8 && precision != 16) return fault(e, "a local colour precision of " + std::to_string(precision));
        if (i16(e.params, 18) != 1) return fault(e, "not a packed list");
        // Each row is padded to an even byte count: five 8-bit cells take (5 + 1) / 2 * 2 = 6
        // bytes. The exact size test that follows keeps the cell loop inside the parameters.
        const size_t row = (size_t(nx) * size_t(precision) / 8 + 1) / 2 * 2;
        if (e.params.size() != 20 + row * size_t(ny))
            return fault(e, "cells of " + std::to_string(e.params.size() - 20) + " bytes for " +
                                std::to_string(nx) + " x " + std::to_string(ny));
        // A set, so a bad index is reported once per array and not once per cell.
        std::set<int> used;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const size_t at = 20 + size_t(y) * row + size_t(x) * size_t(precision / 8);
                used.insert(precision == 8 ? int(uint8_t(e.params[at])) : word(e.params, at));
            }
        for (int index : used) colour_used(e, index);
    }

    void colour_table(const element& e) {
        // The size is tested against 8 first because size - 2 would wrap for an empty element.
        if (e.params.size() < 8 || (e.params.size() - 2) % 6) return fault(e, "a colour table of odd size");
        const int start = i16(e.params, 0);
        for (size_t at = 2, k = 0; at < e.params.size(); at += 6, ++k) {
            const int index = start + int(k);
            const auto rgb = std::make_tuple(i16(e.params, at), i16(e.params, at + 2), i16(e.params, at + 4));
            if (index < 0 || index > max_index_)
                fault(e, "colour index " + std::to_string(index) + " defined above the declared maximum");
            // emplace leaves an existing entry alone, so later definitions are compared with the
            // first; repeating the same colour is allowed.
            auto [it, fresh] = colours_.emplace(index, rgb);
            if (!fresh && it->second != rgb)
                fault(e, "colour index " + std::to_string(index) + " defined again with another colour");
        }
    }

    void pattern_table(const element& e) {
        if (e.params.size() < 8) return fault(e, "a pattern table header cut short");
        const int nx = i16(e.params, 2), ny = i16(e.params, 4), precision = i16(e.params, 6);
        if (precision != 16) return fault(e, "a pattern precision of " + std::to_string(precision));
        if (nx <= 0 || ny <= 0) return fault(e, "a pattern without cells");
        length(e, 8 + size_t(nx) * size_t(ny) * 2);
        // length() has already reported the mismatch; stopping here keeps the loop from reading a
        // partial cell.
        if (e.params.size() != 8 + size_t(nx) * size_t(ny) * 2) return;
        for (size_t at = 8; at < e.params.size(); at += 2) colour_used(e, i16(e.params, at));
    }

    void check(const element& e) {
        // Applies once the list (1/11) has been read, so elements before it pass, and after it the
        // delimiters must be listed too.
        if (have_list_ && !listed_.count({e.cls, e.id}) && !(e.cls == 1 && e.id == 11))
            fault(e, "an element the element list does not name");
        const std::string& p = e.params;
        switch (e.cls * 100 + e.id) {
        case 1: case 3: string_list(e, 0); if (p.empty()) fault(e, "no name"); break;
        case 2: case 4: case 5: length(e, 0); break;
        case 101: case 103: case 107: case 108: length(e, 2); break;
        // i16 and the 4-byte points assume 16-bit values, so another precision here or in 301 is a
        // fault.
        case 104: length(e, 2); if (p.size() == 2 && i16(p, 0) != 16) fault(e, "integer precision other than 16"); break;
        case 105: length(e, 6); break;
        case 109:
            length(e, 2);
            if (p.size() == 2) max_index_ = i16(p, 0);
            break;
        case 110: length(e, 12); break;
        case 111: {
            if (p.size() < 2) return fault(e, "no count");
            const int n = i16(p, 0);
            length(e, 2 + 4 * size_t(n));
            // Bounded by the real size, not by n, so a wrong count is reported above without
            // reading past the end. For n = 2 the length is 2 + 4 * 2 = 10.
            for (size_t at = 2; at + 4 <= p.size(); at += 4) listed_.insert({i16(p, at), i16(p, at + 2)});
            have_list_ = true;
            break;
        }
        case 113: string_list(e, 0); break;
        case 201: length(e, 6); break;
        case 202: length(e, 2); if (p.size() == 2 && i16(p, 0) != 0) fault(e, "not indexed colour"); break;
        case 203: length(e, 2); if (p.size() == 2) width_mode_ = i16(p, 0); break;
        case 206: length(e, 8); break;
        case 207: length(e, 6); break;
        case 301: length(e, 2); if (p.size() == 2 && i16(p, 0) != 16) fault(e, "VDC precision other than 16"); break;
        case 401: points(e, 2); break;
        case 407: points(e, 3); break;
        case 404: if (p.size() < 7) fault(e, "a text cut short"); else string_list(e, 6); break;
        case 405: if (p.size() < 11) fault(e, "a text cut short"); else string_list(e, 10); break;
        case 409: cell_array(e); break;
        case 413: length(e, 12); break;
        case 503:
            // Absolute mode: a VDC value; scaled mode: a real.
            length(e, width_mode_ == 0 ? 2 : 4);
            if (width_mode_ == 0 && p.size() == 2 && i16(p, 0) < 0) fault(e, "a negative width");
            break;
        case 504: case 514: case 523:
            length(e, 2);
            if (p.size() == 2) colour_used(e, i16(p, 0));
            break;
        case 501: case 502: case 510: case 511: case 515: case 517: case 519: case 520: case 521:
        case 522: case 525: case 530: length(e, 2); break;
        case 512: case 513: length(e, 4); break;
        case 516: length(e, 8); break;
        case 518: length(e, 12); break;
        case 532: pattern_table(e); break;
        case 533: length(e, 8); break;
        case 534: colour_table(e); break;
        // A writer that starts to use another element needs a case here first.
        default: fault(e, "an element this checker does not know"); break;
        }
    }
};

} // namespace

std::vector<std::string> cgm_faults(const std::string& bytes) {
    checker c;
    c.run(bytes);
    return c.faults;
}

// Returns the faults joined by newlines, empty when there are none. A file that cannot be opened
// is reported the same way, so it does not pass as faultless.
std::string cgm_file_faults(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string joined;
    for (const std::string& f : cgm_faults(bytes)) {
        if (!joined.empty()) joined += "\n";
        joined += f;
    }
    return joined;
}

} // namespace fwtest
