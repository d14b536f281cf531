#include "app/FirstLineValidator.h"

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {

// The breaks of Unicode's line breaking rules that always end a line.
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The field's text never holds a break, so any break in `input` came with the insertion that
// ends at `position`: the insertion's rest from its first break on is dropped.
QValidator::State FirstLineValidator::validate(QString& input, int& position) const {
    const auto end = std::min<qsizetype>(position, input.size());
    for (qsizetype i = 0; i < end; ++i) {
        if (!isLineBreak(input[i])) continue;
        input.remove(i, end - i);
        position = static_cast<int>(i);
        break;
    }
    if (input.size() <= m_maximum) return Acceptable;
    if (m_refused) m_refused();
    return Invalid;
}

}  // namespace vantrel
