// Any Content-Type (the first line) and page (the rest): no crash, and every text decoded from
// it, in the set the page is found to have and in each multi-byte set, is valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "links/charset/Charset.h"
#include "links/charset/PageCharset.h"
#include "links/charset/TextDecoder.h"
#include "links/scan/ImageLinkScan.h"

namespace {

// Opened once: opening an iconv decoder costs far more than one run.
const std::vector<std::unique_ptr<vantrel::TextDecoder>>& multiByteDecoders() {
    static const auto decoders = [] {
        std::vector<std::unique_ptr<vantrel::TextDecoder>> list;
        for (const char* name : {"UTF-8", "GBK", "Big5", "Shift_JIS", "EUC-JP", "ISO-2022-JP",
                                 "EUC-KR", "UTF-16LE", "windows-1252", "windows-1253"}) {
            list.push_back(std::make_unique<vantrel::TextDecoder>(vantrel::charsetNamed(name)));
        }
        return list;
    }();
    return decoders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string_view contentType = input.substr(0, lineEnd);
    const std::string_view page = input.substr(std::min(lineEnd + 1, input.size()));

    const vantrel::PageCharset found = vantrel::detectPageCharset(contentType, page, "zh_CN");
    const auto links = vantrel::scanImageLinks("http://fuzz.example/dir/page.html", page);
    vantrel::TextDecoder decoder(*found.charset);
    std::string scratch;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (!vantrel::isValidUtf8(decoder.decode(links[i], scratch))) std::abort();
    }
    for (const auto& each : multiByteDecoders()) {
        if (!vantrel::isValidUtf8(each->decode(page, scratch))) std::abort();
    }
    return 0;
}
