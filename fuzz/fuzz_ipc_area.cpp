// Arbitrary bytes as what another process puts before the link: the first
// byte chooses the reader. Even: a shared area (the rest, repeated to fill
// it) with a message's offset and length, read back and written into. Odd:
// a packet file (the rest), read through the file layer.
#include "fuzz/memory_file.h"
#include "import/ipc/ipc_area.h"
#include "import/ipc/ipc_link.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint64_t word(const uint8_t* data, size_t size, size_t at, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        if (at + static_cast<size_t>(i) < size)
            v |= uint64_t(data[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

void area_case(const uint8_t* data, size_t size) {
    auto offset = static_cast<uintptr_t>(word(data, size, 1, 4));
    auto length = static_cast<intptr_t>(static_cast<int32_t>(word(data, size, 5, 4)));
    std::vector<uint8_t> area(ipc_area::size, 0);
    if (size > 9)
        for (size_t i = 0; i < area.size(); ++i)
            area[i] = data[9 + i % (size - 9)];

    std::vector<uint8_t> out(ipc_area::payload_max);
    bool read = ipc_area::get(area, offset, length, out.data());
    if (read != ipc_area::valid_payload(offset, length)) std::abort();

    int put_length = static_cast<int>(length & 0x3FFF);
    std::vector<uint8_t> payload(static_cast<size_t>(put_length) + 1, 0x5A);
    int32_t at = ipc_area::put(area, payload.data(), put_length);
    int32_t next = ipc_area::get_write_offset(area);
    if (at >= 0 && (at > ipc_area::data_size || next < 0 || next > ipc_area::data_size))
        std::abort();
    if (at >= 0 && !ipc_area::get(area, static_cast<uintptr_t>(at), put_length, out.data()))
        std::abort();
}

void packet_case(const uint8_t* data, size_t size) {
    fwfuzz::memory_file file("packet.ipc", data, size);
    plat::scoped_file_layer use(file);
    char* payload = nullptr;
    int length = -1;
    int rc = ipc_read_packet_file("packet.ipc", &payload, &length);
    if (rc == ipc_ok) {
        if (length < 0 || static_cast<size_t>(length) + 4 > size ||
            (length > 0) != (payload != nullptr))
            std::abort();
        if (length > 0 && std::memcmp(payload, data + 4, static_cast<size_t>(length)) != 0)
            std::abort();
    } else if (payload || length != 0) {
        std::abort();
    }
    std::free(payload);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0)
        area_case(data, size);
    else
        packet_case(data + 1, size - 1);
    return 0;
}
