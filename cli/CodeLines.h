#pragma once

#include <optional>
#include <string>
#include <vector>

#include "listing/CodeList.h"
#include "listing/CodeTemplate.h"
#include "listing/FilterList.h"

namespace vantrel {

// The code the command writes for each picture: a filter, then a format or a template of the
// user's, numbered across the whole run.
class CodeLines {
public:
    CodeLines(std::optional<FilterList> filter, CodeFormat format,
              std::optional<CodeTemplate> codeTemplate, std::string title, std::string link);

    // The code lines of `addresses`, in order. Addresses from a page have their square brackets
    // encoded for the formats and templates whose tags a bracket could end; those the user
    // listed stay as they are. `filtered` says the filter has already been applied (to the
    // addresses as listed, before --full-size replaced some).
    std::vector<std::string> of(const std::vector<std::string>& addresses, bool fromPage,
                                bool filtered = false);

private:
    FilterList m_filter;
    CodeStyle m_style;
    std::size_t m_written = 0;
};

}  // namespace vantrel
