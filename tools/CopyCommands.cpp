// zebtool copy IN OUT: a library loaded and saved again, as the editor's
// Open and Save would.
#include "library/ZEBkitDoc.h"
#include "tools/Commands.h"
#include "tools/ToolSupport.h"

int RunCopy(int argc, char** argv) {
    if (argc != 3) return CommandUsage(argv[0]);
    CZEBkitDoc doc;
    if (!OpenLibrary(doc, argv[1])) return kExitFailed;
    const bool saved = SaveLibrary(doc, argv[2]);
    return EndWith(doc, saved ? kExitOk : kExitFailed);
}
