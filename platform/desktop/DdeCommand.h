// The execute requests the main frame answers, exactly in these forms:
//   [open("PATH")]
//   [print("PATH")]
//   [printto("PATH","PRINTER","DRIVER","PORT")]
// Anything else, including extra blanks or a quote inside an argument, is
// not a request and is ignored.
#pragma once

#include <optional>

#include "platform/graphics/Types.h"

struct DdeCommand {
    enum class Kind { Open, Print, PrintTo };
    Kind kind = Kind::Open;
    CString path;
    CString printer;  // PrintTo only
    CString driver;
    CString port;
};

std::optional<DdeCommand> ParseDdeCommand(const CString& text);
