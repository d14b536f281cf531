#pragma once

#include <QStringList>

#include <string_view>

#include "app/ByteText.h"
#include "app/TextLines.h"

namespace vantrel::test {

// UTF-8 lines as the texts the window shows for them, to compare with what a test expects.
inline QStringList textsOf(const TextLines& lines) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string_view line : lines) texts.append(textFromBytes(line));
    return texts;
}

}  // namespace vantrel::test
