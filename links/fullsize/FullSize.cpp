#include "links/fullsize/FullSize.h"

#include <utility>

#include "links/fullsize/FullSizeRules.h"
#include "links/picture/PictureProblem.h"

namespace vantrel {

bool provesFullSize(const PictureOutcome& original, const PictureHeader& thumbnail) {
    const PictureHeader& header = original.header;
    return original.fetch.httpStatus == 200 && pictureFailure(original) == PictureFailure::None &&
           header.type != PictureType::Unknown && header.sized() && thumbnail.sized() &&
           header.width >= thumbnail.width && header.height >= thumbnail.height;
}

std::vector<FullSizeChoice> chooseFullSize(const std::vector<std::string>& addresses,
                                           const PictureFetchOptions& options) {
    std::vector<FullSizeChoice> choices(addresses.size());
    // Two fetches per guessed address: the thumbnail at 2k, its original at 2k + 1.
    std::vector<std::string> fetched;
    std::vector<std::size_t> guessed;  // the address index of each pair
    std::vector<std::vector<std::string_view>> rules;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        choices[i].index = i;
        choices[i].address = addresses[i];
        if (auto guess = guessFullSize(addresses[i])) {
            fetched.push_back(addresses[i]);
            fetched.push_back(std::move(guess->address));
            guessed.push_back(i);
            rules.push_back(std::move(guess->rules));
        }
    }
    std::vector<PictureOutcome> outcomes(fetched.size());
    PictureFetchOptions plain = options;
    plain.foreignReferer.clear();
    fetchPictures(fetched, plain, [&](PictureOutcome&& outcome) {
        outcome.fetch.body = std::string();
        outcomes[outcome.index] = std::move(outcome);
    });
    for (std::size_t pair = 0; pair < guessed.size(); ++pair) {
        FullSizeChoice& choice = choices[guessed[pair]];
        const PictureOutcome& thumbnail = outcomes[2 * pair];
        const PictureOutcome& original = outcomes[2 * pair + 1];
        choice.header = thumbnail.header;
        if (!provesFullSize(original, thumbnail.header)) continue;
        choice.thumbnail = std::move(choice.address);
        choice.address = fetched[2 * pair + 1];
        choice.header = original.header;
        choice.rules = std::move(rules[pair]);
    }
    return choices;
}

}  // namespace vantrel
