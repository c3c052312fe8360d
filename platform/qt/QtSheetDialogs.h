// The sheet dialogs: File > Export Sheet... asks how the frames go on the
// picture, File > Import Sheet... how a picture is cut into cells. The fields
// are plain numbers so the dialogs know nothing of the library; the caller
// turns them into the sheet's options and works out what they give.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

struct SheetExportFields {
    enum Arrangement { Row = 0, Columns = 1, Packed = 2 };
    int arrangement = Row;
    int columns = 8;       // with Columns, 1 or more
    int padding = 0;       // pixels
    int transparent = -1;  // -1: none
};

// Shows the export dialog over owner with fields as its starting choices;
// true with the user's choices in fields after OK, false (fields unchanged)
// after Cancel. The widgets are named for tests: "arrangement" (a combo box:
// one row, columns, packed), "columns", "padding", "useTransparent" (a check
// box) and "transparent". The columns and padding go up to the limits given.
bool AskSheetExport(QWidget* owner, SheetExportFields& fields, int mostColumns, int mostPadding);

struct SheetImportFields {
    int cellWidth = 16, cellHeight = 16;  // pixels, 1 or more
    int spacing = 0, margin = 0;          // pixels
    bool keepEmpty = false;
};

// What the fields give, for the preview: the cells on the picture (each
// x, y, w, h and whether it is left out as empty), the line under it ("11
// entries", or why there are none) and whether OK may be pressed.
struct SheetImportPreview {
    struct Cell {
        int x = 0, y = 0, w = 0, h = 0;
        bool leftOut = false;
    };
    std::vector<Cell> cells;
    std::string text;
    bool acceptable = false;
};

// The picture: width x height colours 0x00RRGGBB, top row first, each
// standing for step x step pixels of the sheet (a large sheet is shown
// from every step-th pixel).
struct SheetImportPicture {
    int width = 0, height = 0, step = 1;
    std::vector<std::uint32_t> rgb;
};

// Shows the import dialog over owner with fields as its starting choices
// and the picture with the cells of preview(fields) drawn on it, again at
// every change of a field; true with the user's choices in fields after OK,
// false (fields unchanged) after Cancel. The widgets are named for tests:
// "cellWidth", "cellHeight", "spacing", "margin" (spin boxes), "keepEmpty"
// (a check box), "preview" (the picture) and "count" (the line under it).
bool AskSheetImport(QWidget* owner, const SheetImportPicture& picture, SheetImportFields& fields,
                    const std::function<SheetImportPreview(const SheetImportFields&)>& preview);
