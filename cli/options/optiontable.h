#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

// The option table every command line of the programs is read by: the
// klv7306 tool's commands and `tarvik --render`. No Qt here: both link it.
namespace cli {

// Exit codes: the run failed; the arguments were wrong.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown by the parsers; the front end prints "<program>: <text>" and exits 2.
struct UsageError {
    std::string text;
};

// The option's value at argv[i + 1]; throws when there is none.
std::string OptionValue(int argc, char** argv, int& i);

// One option of a command: its name (and short alias), whether it takes the
// next argument as its value, and what it sets. Every command lists its
// options in such a table and reads them with ReadOptions.
template <class Options>
struct OptionEntry {
    std::string_view name;   // "--port"
    std::string_view alias;  // "-h", or empty
    bool takesValue = false;
    // option: as written; value: the next argument, empty without one.
    void (*apply)(Options& options, const std::string& option, const std::string& value) = nullptr;
    bool endsReading = false;  // --help: the rest of the line is not read
    // An option of two values (--link COMn DEVICE) is read by this in place
    // of apply; pairNeeds names them when the line ends before both.
    void (*applyPair)(Options& options, const std::string& first,
                      const std::string& second) = nullptr;
    std::string_view pairNeeds = {};
};

// The --help entry of every command's table: it sets options.help, and the
// rest of the line is not read.
template <class Options>
constexpr OptionEntry<Options> kHelpEntry{
    "--help", "-h", false,
    [](Options& options, const std::string&, const std::string&) { options.help = true; }, true};

// When asked, prints the command's help on standard output and says so.
bool ShowHelp(bool asked, std::string_view text);

// An option the table does not name. What follows a '=' may be a secret
// ("--mqtt-password=..."), so it is never repeated; an option of the table
// written with '=' is told how to give its value, or refused as the table's
// entry refuses it.
template <class Options>
[[noreturn]] void RefuseUnknown(std::span<const OptionEntry<Options>> table, Options& options,
                                const std::string& argument) {
    const auto equals = argument.find('=');
    if (argument.size() < 2 || argument[0] != '-' || equals == std::string::npos)
        throw UsageError{"unknown argument '" + argument + "'"};
    const std::string name = argument.substr(0, equals);
    const auto entry =
        std::find_if(table.begin(), table.end(), [&](const auto& e) { return name == e.name; });
    if (entry == table.end()) throw UsageError{"unknown argument '" + name + "=...'"};
    if (entry->takesValue)
        throw UsageError{name + "=...: give the value as the next argument (" + name + " VALUE)"};
    // A refusing entry throws its own reason here; any other sets what a
    // flag sets, on options the caller never sees.
    entry->apply(options, name, std::string());
    throw UsageError{name + " takes no value"};
}

// Reads argv[first..] by the table. An argument no entry names is an
// operand for the given reader (one not starting with '-', or "-" alone)
// or, without one, an unknown argument. Throws UsageError.
template <class Options>
void ReadOptions(int argc, char** argv, std::span<const OptionEntry<Options>> table,
                 Options& options,
                 void (*operand)(Options& options, const std::string& word) = nullptr,
                 int first = 1) {
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) {
            return argument == e.name || (!e.alias.empty() && argument == e.alias);
        });
        if (entry == table.end()) {
            if (operand == nullptr || (argument.size() > 1 && argument[0] == '-'))
                RefuseUnknown(table, options, argument);
            operand(options, argument);
            continue;
        }
        if (entry->applyPair != nullptr) {
            if (i + 2 >= argc)
                throw UsageError{argument + " needs " + std::string(entry->pairNeeds)};
            i += 2;
            entry->applyPair(options, argv[i - 1], argv[i]);
            continue;
        }
        const std::string value = entry->takesValue ? OptionValue(argc, argv, i) : std::string();
        entry->apply(options, argument, value);
        if (entry->endsReading) return;
    }
}

}  // namespace cli
