// The second editor process of the cross-process tests (cross_process.h).
#include "tests/clipboard/cross_process.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/fake_clipboard.h"
#include "library/LibraryColours.h"
#include "platform/framework/CommandIds.h"
#include "platform/qt/QtClipboard.h"
#include "tests/support/strip_view.h"

namespace {

// Sends the command through the view's own routing, so copy and paste run the editor's handlers.
// CopyAndServe checks the result; Paste ignores it and judges by the entries in the library
// afterwards.
BOOL RunCommand(CZEBkitView& view, UINT id) { return view.OnCmdMsg(id, CN_COMMAND, nullptr); }

// Gives the library the named palette (cross_process.h).
void GivePalette(CZEBkitDoc& doc, const std::string& name) {
    // Any other name, "none" included, leaves the library without a palette.
    if (name != "a" && name != "b") return;
    gdi::LOGPALETTE description;
    description.palNumEntries = 256;
    for (int k = 0; k < 256; ++k) {
        // For "b" slot k takes the colour before it: slot 1 gets colour 0, and slot 0 gets (0 +
        // 255) % 256 = 255. Adding 255 instead of subtracting 1 keeps the index from going
        // negative.
        const std::uint32_t c = zebtest::HelperColour(name == "a" ? k : (k + 255) % 256);
        description.palPalEntry[k] = {gdi::BYTE(c >> 16), gdi::BYTE(c >> 8), gdi::BYTE(c), 0};
    }
    doc.m_palette.CreatePalette(&description);
}

// Copies what is selected and serves the clipboard until standard input closes.
int CopyAndServe(QApplication& app, zebtest::Strip& strip) {
    // Leaving before "ready" is printed lets the waiting test fail as soon as this process ends,
    // not at its timeout.
    if (!RunCommand(strip.view, ID_EDIT_COPY) || !IsClipboardFormatAvailable(CF_BITMAP)) return 2;
    std::printf("ready\n");
    // Standard output is a pipe here and so is buffered; without the flush the test would not see
    // the line while the event loop runs.
    std::fflush(stdout);

    // The owner of an X selection answers every request from its event loop.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        // Bytes that arrive are dropped; 0 (end of input) or -1 (an error) ends the loop.
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);  // never outlive a broken test
    app.exec();
    return 0;
}

int Copy(QApplication& app, int depth, int width, int height, int seed, const std::string& palette) {
    zebtest::Strip strip({});
    GivePalette(strip.doc, palette);
    strip.doc.AddBitmap(zebtest::MakeBitmap(width, height, depth, seed));
    strip.view.m_nSelected = 0;
    return CopyAndServe(app, strip);
}

int CopyEntries(QApplication& app, const std::string& palette, const std::vector<std::string>& sizes) {
    zebtest::Strip strip({});
    GivePalette(strip.doc, palette);
    std::vector<int> all;
    for (const std::string& size : sizes) {
        // The count so far is both the seed and the index to select, so three sizes give 0, 1, 2.
        const int seed = int(all.size());
        // For "9x4" the first atoi stops at the 'x' and gives 9; the second starts just after it
        // and gives 4.
        strip.doc.AddBitmap(zebtest::MakeBitmap(std::atoi(size.c_str()), std::atoi(size.c_str() + size.find('x') + 1), 8, seed));
        all.push_back(seed);
    }
    strip.view.SetSelection(all);
    return CopyAndServe(app, strip);
}

int Paste(const char* path, const std::string& palette, bool several) {
    zebtest::Strip strip({});
    GivePalette(strip.doc, palette);
    // Each failure has its own exit code: 3 no bitmap offered, 4 a wrong number of entries pasted,
    // 5 the file did not open.
    if (!IsClipboardFormatAvailable(CF_BITMAP)) return 3;
    RunCommand(strip.view, ID_EDIT_PASTE);
    if (strip.doc.m_bitmaps.GetSize() == 0 || (!several && strip.doc.m_bitmaps.GetSize() != 1)) return 4;
    const LibraryColours library(strip.doc);
    transfer::Colours colours;
    // Read after the paste, so that colours the paste brought into a library without palette are
    // the ones written.
    for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = library.Packed(k);
    std::vector<gdi::HBITMAP> entries;
    for (int k = 0; k < strip.doc.m_bitmaps.GetSize(); ++k) entries.push_back(strip.doc.m_bitmaps[k]->GetSafeHandle());
    std::vector<std::uint8_t> form =
        several ? transfer::EncodeEntryBitmaps(entries, colours) : transfer::EncodeBitmap(entries[0], &colours);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return 5;
    out.write(reinterpret_cast<const char*>(form.data()), qint64(form.size()));
    return 0;
}

}  // namespace

int zebtest::RunClipboardHelper(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallQtClipboard();
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "copy" && (argc == 7 || argc == 8))
        return Copy(app, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                    argc == 8 ? argv[7] : "none");
    // An argc of 5 means at least one size follows the palette, which is required here.
    if (mode == "copy-entries" && argc >= 5) return CopyEntries(app, argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if ((mode == "paste" || mode == "paste-entries") && (argc == 4 || argc == 5))
        return Paste(argv[3], argc == 5 ? argv[4] : "none", mode == "paste-entries");
    std::fprintf(stderr,
                 "usage: %s copy <depth> <w> <h> <seed> [<palette>] | copy-entries <palette> <w>x<h>... | "
                 "paste[-entries] <file> [<palette>]\n",
                 kHelperFlag);
    return 1;
}
