#include "cli/PictureProbe.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "links/picture/PictureFetch.h"
#include "links/picture/PictureProblem.h"

namespace vantrel {
namespace {

// A picture's outcome without its body, which only its header, length and problem (whose text
// may tell the length) were needed of.
struct Probed {
    PictureOutcome picture;
    std::size_t bytes = 0;
    std::string problem;
};

std::vector<Probed> fetchInOrder(const std::vector<std::string>& addresses,
                                 const FetchOptions& fetch) {
    PictureFetchOptions options;
    options.fetch = fetch;
    options.fetch.maxBytes = std::min(fetch.maxBytes, kPictureMaxBytes);
    options.fetch.progress = nullptr;
    std::vector<Probed> outcomes(addresses.size());
    fetchPictures(addresses, options, [&](PictureOutcome&& outcome) {
        Probed& probed = outcomes[outcome.index];
        probed.bytes = outcome.fetch.body.size();
        probed.problem = pictureProblem(outcome);
        outcome.fetch.body = std::string();
        probed.picture = std::move(outcome);
    });
    return outcomes;
}

bool smallerThan(const PictureHeader& header, std::optional<MinimumSize> minimum) {
    return minimum && header.sized() &&
           (header.width < minimum->width || header.height < minimum->height);
}

}  // namespace

std::optional<MinimumSize> parseMinimumSize(std::string_view text) {
    std::size_t separator = std::string_view::npos, length = 1;
    for (const std::string_view x : {"x", "X", "\xc3\x97"}) {
        if (const std::size_t at = text.find(x); at != std::string_view::npos) {
            separator = at;
            length = x.size();
        }
    }
    if (separator == std::string_view::npos) return std::nullopt;
    MinimumSize size;
    auto whole = [](std::string_view part, std::uint32_t& value) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && error == std::errc() && end == part.data() + part.size();
    };
    if (!whole(text.substr(0, separator), size.width) ||
        !whole(text.substr(separator + length), size.height))
        return std::nullopt;
    return size;
}

std::optional<bool> runPictureOptions(std::vector<std::string>& source, const FilterList* filter,
                                      bool probe, std::optional<MinimumSize> minimum,
                                      const FetchOptions& fetch, std::ostream& out) {
    if (filter != nullptr)
        std::erase_if(source, [&](const std::string& line) { return !filter->passes(line); });
    const std::vector<Probed> pictures = fetchInOrder(source, fetch);
    if (!probe) {
        std::vector<std::string> kept;
        for (const auto& [picture, bytes, problem] : pictures) {
            if (!smallerThan(picture.header, minimum)) kept.push_back(source[picture.index]);
        }
        source = std::move(kept);
        return std::nullopt;
    }
    bool allShown = true;
    for (const auto& [picture, bytes, problem] : pictures) {
        if (smallerThan(picture.header, minimum)) continue;
        const FetchResult& result = picture.fetch;
        allShown = allShown && problem.empty();
        out << (result.opened ? std::to_string(result.httpStatus) : "-") << '\t'
            << (result.contentType.empty() ? "-" : result.contentType) << '\t' << bytes << '\t';
        if (picture.header.sized()) {
            out << picture.header.width << 'x' << picture.header.height;
        } else {
            out << '-';
        }
        out << '\t' << source[picture.index];
        if (!problem.empty()) out << '\t' << problem;
        out << '\n';
    }
    return allShown;
}

}  // namespace vantrel
