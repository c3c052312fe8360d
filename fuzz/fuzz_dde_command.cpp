// The execute-request parser (requests arrive over the local socket from any
// program of the user). A request is accepted only in its exact form: what is
// parsed, written out again, gives back the very text received.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/desktop/DdeCommand.h"

namespace {

CString Quoted(const CString& s) { return '"' + s + '"'; }

CString Format(const DdeCommand& command) {
    switch (command.kind) {
    case DdeCommand::Kind::Open: return "[open(" + Quoted(command.path) + ")]";
    case DdeCommand::Kind::Print: return "[print(" + Quoted(command.path) + ")]";
    case DdeCommand::Kind::PrintTo:
        return "[printto(" + Quoted(command.path) + "," + Quoted(command.printer) + "," + Quoted(command.driver) +
               "," + Quoted(command.port) + ")]";
    }
    return {};
}

bool Plain(const CString& s) { return !s.empty() && s.find('"') == CString::npos && s.find('\0') == CString::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString text(reinterpret_cast<const char*>(data), size);
    const auto command = ParseDdeCommand(text);
    if (!command) return 0;
    FUZZ_CHECK(Format(*command) == text);
    FUZZ_CHECK(Plain(command->path));
    if (command->kind == DdeCommand::Kind::PrintTo) {
        FUZZ_CHECK(Plain(command->printer) && Plain(command->driver) && Plain(command->port));
    } else {
        FUZZ_CHECK(command->printer.empty() && command->driver.empty() && command->port.empty());
    }
    return 0;
}
