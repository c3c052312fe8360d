/*
 * Runs a modal form whose fields start from the caller's values and are copied back only after OK.
 * One lambda keeps the enabled state of two number boxes in step with the arrangement and the
 * check box. The widgets end up as children of the dialog, which lives on the stack, so they go
 * with it at return.
 */
#include "platform/qt/QtSheetDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* NumberBox(QWidget* parent, const char* name, int low, int high, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range comes first because a spin box clamps its value to it: 8 columns with a limit of 4
    // starts as 4, and OK then returns 4.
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
    // In the order of SheetExportFields::Arrangement, since the index is used as that value both
    // ways.
    arrangement->addItems({"One row", "Rows of N columns", "Packed"});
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
    QSpinBox* transparent = NumberBox(&dialog, "transparent", 0, 255, fields.transparent >= 0 ? fields.transparent : 0);
    form->addRow(useTransparent, transparent);

    auto follow = [&] {
        columns->setEnabled(arrangement->currentIndex() == SheetExportFields::Columns);
        transparent->setEnabled(useTransparent->isChecked());
    };
    QObject::connect(arrangement, &QComboBox::currentIndexChanged, &dialog, follow);
    QObject::connect(useTransparent, &QCheckBox::toggled, &dialog, follow);
    // The signals tell of changes only, so the starting state needs a call of its own.
    follow();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted) return false;
    fields.arrangement = arrangement->currentIndex();
    fields.columns = columns->value();
    fields.padding = padding->value();
    // An unchecked box gives -1 whatever number is still in the spin box.
    fields.transparent = useTransparent->isChecked() ? transparent->value() : -1;
    return true;
}
