/*
 * Recognises the three execute requests and turns them into a DdeCommand. ParseDdeCommand tries
 * each name in turn; QuotedArguments checks the frame and splits out the arguments, and their
 * number must then fit the command. Any mismatch ends in nullopt, never in a partly filled
 * command.
 */
#include "platform/desktop/DdeCommand.h"

#include <vector>

namespace {

// Splits the text between "[name(" and ")]" into quoted arguments separated
// by commas; nullopt unless that is all there is.
std::optional<std::vector<CString>> QuotedArguments(const CString& text, const CString& name) {
    const CString head = "[" + name + "(";
    const CString tail = ")]";
    // The length test comes first, so that head and tail cannot overlap and the subtraction below
    // cannot wrap.
    if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    const CString inner = text.substr(head.size(), text.size() - head.size() - tail.size());
    std::vector<CString> args;
    std::size_t pos = 0;
    while (true) {
        // Also refuses an empty list and a trailing comma, where no quote follows.
        if (pos >= inner.size() || inner[pos] != '"') return std::nullopt;
        const auto close = inner.find('"', pos + 1);
        if (close == CString::npos) return std::nullopt;
        // For "a","b" the first close is 2, the comma is at 3 and the next argument starts at 4.
        args.push_back(inner.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        if (pos == inner.size()) break;
        if (inner[pos] != ',') return std::nullopt;
        ++pos;
    }
    for (const CString& arg : args)
        if (arg.empty() || arg.find('\0') != CString::npos) return std::nullopt;
    return args;
}

}  // namespace

std::optional<DdeCommand> ParseDdeCommand(const CString& text) {
    // The name is matched together with its "(", so "print" does not accept a printto request.
    if (auto args = QuotedArguments(text, "open"); args && args->size() == 1)
        return DdeCommand{DdeCommand::Kind::Open, (*args)[0], {}, {}, {}};
    if (auto args = QuotedArguments(text, "print"); args && args->size() == 1)
        return DdeCommand{DdeCommand::Kind::Print, (*args)[0], {}, {}, {}};
    if (auto args = QuotedArguments(text, "printto"); args && args->size() == 4)
        return DdeCommand{DdeCommand::Kind::PrintTo, (*args)[0], (*args)[1], (*args)[2], (*args)[3]};
    return std::nullopt;
}
