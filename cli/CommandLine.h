#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// What the user typed, checked only for form: values stay text until the command reads them.
struct CommandLine {
    std::vector<std::string> addresses;
    std::optional<std::string> pageFile, listFile, inputFile, outputFile;
    std::optional<std::string> filter, format, codeTemplate, title, link;
    std::optional<std::string> maxFileSize, maxTime, connectTimeout, parallel;
    std::optional<std::string> userAgent, referer, cookieFile, proxy, minSize;
    std::optional<std::string> saveFolder, saveName;
    bool help = false, version = false, raw = false, verbose = false, quiet = false;
    bool thorough = false, json = false, failOnHttpError = false, probe = false;
    bool fullSize = false;
};

// A command line the tool cannot take; the message names the option.
struct UsageError {
    std::string message;
};

// Parses `args` (without the program name) as GNU tools do: short options bundled (-qv), a short
// option's value attached or apart (-ofile, -o file), long options as --name value or
// --name=value, unambiguous abbreviations of long names, options and addresses in any order,
// and `--` ending the options. Throws UsageError. Not reentrant: the C library's getopt_long
// keeps its state in globals.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The --help text: every option of the table parseCommandLine reads, under its group, with its
// value's name and help; then examples.
const std::string& usageText();

}  // namespace vantrel
