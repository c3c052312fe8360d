// The sheet dialogs: File > Export Sheet... asks how the frames go on the
// picture. The fields are plain numbers so the dialog knows nothing of the
// library; the caller turns them into the sheet's options.
#pragma once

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
