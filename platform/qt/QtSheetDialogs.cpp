/*
 * Builds two modal dialogs from plain Qt widgets and copies the choices back into the caller's
 * structs only once OK has closed them. Both follow one order: fill the widgets from the fields,
 * connect the signals to a local follow lambda, call it once by hand, then run exec. For export,
 * follow only enables or disables boxes. For import it passes the current values to the caller's
 * preview function and shows the answer as a picture, a text and the state of OK.
 */
#include "platform/qt/QtSheetDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The range has to be set before the value: a new QSpinBox covers 0 to 99, so a value of 300 set
// first would be cut to 99. A value outside low to high is clamped without notice.
QSpinBox* NumberBox(QWidget* parent, const char* name, int low, int high, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

}  // namespace

bool AskSheetExport(QWidget* owner, SheetExportFields& fields, int mostColumns, int mostPadding) {
    QDialog dialog(owner);
    dialog.setWindowTitle("Export Sheet");
    auto* form = new QFormLayout;

    auto* arrangement = new QComboBox(&dialog);
    arrangement->setObjectName("arrangement");
    arrangement->addItems({"One row", "Rows of N columns", "Packed"});
    // The combo box index is used directly as the Arrangement value, here and when reading back,
    // so the items must stay in the enum's order: Row 0, Columns 1, Packed 2.
    arrangement->setCurrentIndex(fields.arrangement);
    form->addRow("&Arrangement:", arrangement);

    QSpinBox* columns = NumberBox(&dialog, "columns", 1, mostColumns, fields.columns);
    form->addRow("&Columns:", columns);
    QSpinBox* padding = NumberBox(&dialog, "padding", 0, mostPadding, fields.padding);
    padding->setSuffix(" px");
    form->addRow("&Padding:", padding);

    auto* useTransparent = new QCheckBox("&Transparent index:", &dialog);
    useTransparent->setObjectName("useTransparent");
    useTransparent->setChecked(fields.transparent >= 0);
    // With no transparent index (-1) the box starts at 0, and the unchecked check box carries the
    // "none".
    QSpinBox* transparent = NumberBox(&dialog, "transparent", 0, 255, fields.transparent >= 0 ? fields.transparent : 0);
    form->addRow(useTransparent, transparent);

    auto follow = [&] {
        columns->setEnabled(arrangement->currentIndex() == SheetExportFields::Columns);
        transparent->setEnabled(useTransparent->isChecked());
    };
    QObject::connect(arrangement, &QComboBox::currentIndexChanged, &dialog, follow);
    QObject::connect(useTransparent, &QCheckBox::toggled, &dialog, follow);
    // The starting values were set before the connections existed, so the enabled states need this
    // first call.
    follow();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted) return false;
    fields.arrangement = arrangement->currentIndex();
    // A disabled box keeps its number, so the column count is returned for the other arrangements
    // too.
    fields.columns = columns->value();
    fields.padding = padding->value();
    fields.transparent = useTransparent->isChecked() ? transparent->value() : -1;
    return true;
}

namespace {

// The most room the preview takes on the screen.
constexpr int kPreviewWidth = 480, kPreviewHeight = 360;

// The picture enlarged by a whole factor (up to 8) or reduced to fit the
// preview's room, with the cells drawn over it: kept cells outlined, the
// ones left out greyed and dashed.
QPixmap PreviewPixmap(const QImage& image, int step, const SheetImportPreview& preview) {
    // A 100 x 50 image gives fit = min(4.8, 7.2) = 4.8 and is enlarged 4 times; 960 x 360 gives
    // 0.5 and becomes 480 x 180.
    const double fit = std::min(double(kPreviewWidth) / image.width(), double(kPreviewHeight) / image.height());
    const double zoom = fit >= 1 ? std::min(8.0, std::floor(fit)) : fit;
    // A very thin picture could round down to 0 pixels: 4800 x 5 at zoom 0.1 would have height 0.
    const QSize size(std::max(1, int(image.width() * zoom)), std::max(1, int(image.height() * zoom)));
    QPixmap pixmap = QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    QPainter painter(&pixmap);
    // Cells are in sheet pixels, while one image pixel stands for step of them. With zoom 4 and
    // step 2 the scale is 2, so a cell at x = 16 is drawn at 32.
    const double scale = zoom / step;
    const QPen kept(QColor(255, 0, 255), 1), leftOut(QColor(64, 64, 64), 1, Qt::DashLine);
    const QBrush greyed(QColor(160, 160, 160, 170));
    for (const SheetImportPreview::Cell& c : preview.cells) {
        // The half pixel centres the one-pixel pen on a pixel, and the 1 taken off keeps the
        // outline inside its own cell: x 16, width 16 at scale 2 runs from 32.5 to 63.5, and an
        // adjoining cell starts at 64.5.
        const QRectF cell(c.x * scale + 0.5, c.y * scale + 0.5, std::max(1.0, c.w * scale - 1),
                          std::max(1.0, c.h * scale - 1));
        painter.setPen(c.leftOut ? leftOut : kept);
        painter.setBrush(c.leftOut ? greyed : Qt::NoBrush);
        painter.drawRect(cell);
    }
    return pixmap;
}

}  // namespace

bool AskSheetImport(QWidget* owner, const SheetImportPicture& picture, SheetImportFields& fields,
                    const std::function<SheetImportPreview(const SheetImportFields&)>& preview) {
    QDialog dialog(owner);
    dialog.setWindowTitle("Import Sheet");
    auto* form = new QFormLayout;
    auto pixels = [&](const char* name, const char* label, int low, int value) {
        QSpinBox* box = NumberBox(&dialog, name, low, 65535, value);
        box->setSuffix(" px");
        form->addRow(label, box);
        return box;
    };
    QSpinBox* cellWidth = pixels("cellWidth", "Cell &width:", 1, fields.cellWidth);
    QSpinBox* cellHeight = pixels("cellHeight", "Cell &height:", 1, fields.cellHeight);
    QSpinBox* spacing = pixels("spacing", "&Spacing:", 0, fields.spacing);
    QSpinBox* margin = pixels("margin", "&Margin:", 0, fields.margin);
    auto* keepEmpty = new QCheckBox("&Keep empty cells", &dialog);
    keepEmpty->setObjectName("keepEmpty");
    keepEmpty->setChecked(fields.keepEmpty);
    form->addRow(keepEmpty);

    // RGB32 has the component order of 0x00RRGGBB, so rows are copied unconverted. picture.rgb
    // must hold at least width x height values.
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.rgb.data() + std::size_t(y) * std::size_t(picture.width), picture.width,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    auto* shown = new QLabel(&dialog);
    shown->setObjectName("preview");
    shown->setAlignment(Qt::AlignCenter);
    shown->setMinimumSize(160, 120);
    auto* count = new QLabel(&dialog);
    count->setObjectName("count");
    count->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto current = [&] {
        // The values are matched by position, so their order must be that of the members of
        // SheetImportFields.
        return SheetImportFields{cellWidth->value(), cellHeight->value(), spacing->value(), margin->value(),
                                 keepEmpty->isChecked()};
    };
    // Runs at every change and needs the OK button to exist already. A step below 1 counts as 1,
    // since the scale is divided by it.
    auto follow = [&] {
        const SheetImportPreview now = preview(current());
        shown->setPixmap(PreviewPixmap(image, std::max(picture.step, 1), now));
        count->setText(QString::fromStdString(now.text));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(now.acceptable);
    };
    for (QSpinBox* box : {cellWidth, cellHeight, spacing, margin})
        QObject::connect(box, &QSpinBox::valueChanged, &dialog, follow);
    QObject::connect(keepEmpty, &QCheckBox::toggled, &dialog, follow);
    follow();

    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(shown, 1);
    layout->addWidget(count);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted) return false;
    // Read through the same lambda that feeds the preview, so the caller gets the values last
    // previewed.
    fields = current();
    return true;
}
