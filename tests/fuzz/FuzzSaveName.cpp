// Any bytes as the name wanted for a saved picture (the first byte picks the picture's type):
// the name made of it is never empty, within the length limit, UTF-8, and holds nothing a Linux
// or Windows folder would take as a path, a hidden file or a device. The same bytes as a
// thumbnail's address go through the full-size rules without harm.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "links/charset/TextDecoder.h"
#include "links/fullsize/FullSizeRules.h"
#include "links/save/SafeFileName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto type = static_cast<vantrel::PictureType>(data[0] % 7);
    const std::string_view wanted(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string name = vantrel::safeFileName(wanted, type);
    if (name.empty() || name.size() > vantrel::kFileNameMaxBytes) std::abort();
    if (!vantrel::isValidUtf8(name)) std::abort();
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            std::abort();
    }
    if (name.front() == '.' || name.front() == ' ' || name.back() == '.' || name.back() == ' ')
        std::abort();
    if (const auto guess = vantrel::guessFullSize(wanted); guess && guess->rules.empty())
        std::abort();
    return 0;
}
