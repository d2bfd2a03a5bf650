// SEG-Y references: codec, readers and writer.
#include "store/well/well_segy_refs.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"
#include "store/records/xsec_codecs.h"

#include <cstdlib>

namespace {

// Moves a segy_ref between memory and its stored header, and reads, writes and lists such records
// through the shared record helpers. This template names the fields once and serves both
// directions, with a layout writer in segy_encode and a layout reader in segy_decode. Colour and
// flag differ between memory and store, so those two functions treat them apart. well_putsegy
// encodes before it writes, and well_getallsegy finds the keys and fetches each reference through
// well_getsegy, which decodes.
template <class Io, class R> void segy_fields(Io& io, R& r) {
    using namespace segy_rec;
    io(path, r.path);
    io(curve_name, r.curve_name);
    io(text1, r.text1);
    io(text2, r.text2);
    io(key, r.key);
    io(first_trace, r.first_trace);
    io(last_trace, r.last_trace);
    io(start_time, r.start_time);
    io(end_time, r.end_time);
    io(float3, r.float3);
    io(amplitude, r.amplitude);
    io(float5, r.float5);
    io(variable_area, r.variable_area);
    io(sample_type, r.sample_type);
    io(int5, r.int5);
    io(int6, r.int6);
    io(int7, r.int7);
    io(int8, r.int8);
    io(depth_flag, r.depth_flag);
    io(depth_unit, r.depth_unit);
    io(int11, r.int11);
    io(float6, r.float6);
    io(int12, r.int12);
    io(int13, r.int13);
    io(int14, r.int14);
    io(float7, r.float7);
    io(float8, r.float8);
    io(float9, r.float9);
    io(datum_elevation, r.datum_elevation);
    io(start_depth, r.start_depth);
    io(own_step, r.own_step);
    io(step, r.step);
    io(int16, r.int16);
    io(time_flag_word, r.time_flag_word);
    io(int18, r.int18);
}

} // namespace

void segy_encode(segy_ref* ref, record_bytes* out) {
    using namespace segy_rec;
    // Zeroed at full size first, so the bytes after the flag, 1446 to 1495, which belong to no
    // field, are stored as zero.
    out->header.assign(header_size, 0);
    out->data.clear();
    layout::writer w(out->header);
    segy_fields(w, *ref);
    put_rgb16(out->header.data() + segy_rec::colour.offset, ref->colour);
    // The cast to int8_t extends the sign: 200 (0xC8) is stored as -56. ref->flag itself keeps its
    // value, so the caller meets the narrowed one after reading back.
    w(flag, static_cast<int32_t>(static_cast<int8_t>(ref->flag & 0xff)));
}

int segy_decode(std::span<const uint8_t> header, segy_ref* ref) {
    using namespace segy_rec;
    *ref = segy_ref{};
    layout::reader r(header);
    segy_fields(r, *ref);
    r(flag, ref->flag);
    // Must come before the colour is taken: get_rgb16 gets a bare pointer without a length. The
    // colour ends at byte 1390 and the flag at 1446, so a header that held the flag holds the
    // colour too.
    if (r.overran()) return ERR_CONTENT;
    ref->colour = get_rgb16(header.data() + segy_rec::colour.offset);
    return 0;
}

std::unique_ptr<segy_ref> well_getsegy(r3_handle handle, int instance, int subkey) {
    constexpr const char* name = "well_getsegy";
    return well_io::guarded(name, std::unique_ptr<segy_ref>{}, [&] {
        return well_io::read_decoded<segy_ref>(
            handle, SEGY_REF_KIND, instance, subkey, name, "Damaged SEGY record",
            [](const well_io::parts& p, segy_ref* r) { return segy_decode(p.header, r); });
    });
}

int well_putsegy(r3_handle handle, segy_ref* ref, int subkey) {
    constexpr const char* name = "well_putsegy";
    if (!ref) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    return well_io::guarded(name, -1, [&] {
        record_bytes bytes;
        // May shorten the texts in the caller's reference, and that change stays even when the
        // write below fails.
        segy_encode(ref, &bytes);
        int rc = well_io::write(handle, SEGY_REF_KIND, ref->key, subkey, bytes.header, bytes.data,
                                name, "Error writing SEGY record");
        return rc == 0 ? 0 : -1;
    });
}

int well_getallsegy(r3_handle handle, std::vector<segy_ref>* refs, int subkey) {
    constexpr const char* name = "well_getallsegy";
    if (!refs) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    // Emptied before the search, so a failed search leaves no old references behind.
    refs->clear();
    return well_io::guarded(name, -1, [&] {
        r3_index_entry* list = nullptr;
        int n = R3FIND(handle, SEGY_REF_KIND, r3_any, subkey, &list);
        // The index list is released with free on each way out, also when push_back throws.
        std::unique_ptr<r3_index_entry, decltype(&std::free)> owned(list, &std::free);
        if (err_code()) {
            err_trace(name, nullptr);
            return -1;
        }
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<segy_ref> ref = well_getsegy(handle, list[i].key, subkey);
            if (!ref) {
                err_trace(name, nullptr);
                break;
            }
            refs->push_back(*ref);
        }
        return static_cast<int>(refs->size());
    });
}
