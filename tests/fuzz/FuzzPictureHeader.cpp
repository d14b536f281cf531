// Any bytes as a picture's first bytes: no read past them, and a size only with a type, never
// one without the other.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "links/picture/PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vantrel::PictureHeader header = vantrel::readPictureHeader(bytes);
    if ((header.width == 0) != (header.height == 0)) std::abort();
    if (header.sized() && header.type == vantrel::PictureType::Unknown) std::abort();
    // Cut one byte short, a sized header either stays the same or loses its size.
    if (size > 0) {
        const auto shorter = vantrel::readPictureHeader(bytes.substr(0, size - 1));
        if (shorter.sized() && shorter != header) std::abort();
    }
    return 0;
}
