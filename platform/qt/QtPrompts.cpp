/*
 * Answers the framework's requests for message boxes and file choices with Qt dialogs.
 * InstallQtPrompts registers the two handlers; from then on a request builds a dialog over the
 * main window, runs it modally and turns the outcome back into framework terms: an ID code, or a
 * folder and a list of UTF-8 paths. Nothing is kept between requests.
 */
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "platform/framework/CommandIds.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Resources.h"
#include "platform/framework/WinApp.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtString.h"
#include "platform/qt/QtWindows.h"

namespace {

QWidget* MainWidget() {
    CWnd* main = AfxGetMainWnd();
    return main ? WidgetOf(main->GetImpl()) : nullptr;
}

// The application's own name comes first, then the title in the resources, then a fixed name, so a
// box has a title even without an application object.
QString AppTitle() {
    if (CWinApp* app = AfxGetApp(); app && !app->m_pszAppName.empty()) return Q(app->m_pszAppName);
    CString title;
    if (AfxLoadString(AFX_IDS_APP_TITLE, title)) return Q(title);
    return QStringLiteral("ZEBkit");
}

int QtMessageBox(const CString& text, UINT type) {
    QMessageBox box(MainWidget());
    box.setWindowTitle(AppTitle());
    box.setText(Q(text));
    // The type packs two choices: MB_YESNO | MB_ICONQUESTION is 0x24, where 0x20 picks the icon
    // here and 0x04 the buttons below.
    switch (type & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    if (type & MB_SYSTEMMODAL) box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    // Reached when no listed button was the answer; a box with only OK has nothing to cancel, so
    // it still counts as OK.
    default: return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
    }
}

// "ZEBkit Files (*.zeb)" with "*.zeb" stays; "All Files (*.*)" matches every
// file here, where names need not have a dot.
QString QtFilter(const CString& name, const CString& pattern) {
    QString patterns = Q(pattern).replace(';', ' ');
    // Only a whole "*.*" is replaced, with the spaces around it kept: "*.bmp *.*" becomes "*.bmp
    // *".
    patterns.replace(QRegularExpression(QStringLiteral("(^| )\\*\\.\\*( |$)")), QStringLiteral("\\1*\\2"));
    QString label = Q(name);
    const qsizetype open = label.lastIndexOf('(');
    const QString base = (open > 0 ? label.left(open) : label).trimmed();
    // "Pictures (*.bmp;*.png)" with "*.bmp;*.png" already lists its patterns and stays; "All Files
    // (*.*)" with "*.*" does not match "*" and becomes "All Files (*)".
    if (open > 0 && label.mid(open + 1).chopped(1).replace(';', ' ') == patterns) return label;
    return base + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

FileDialogResult QtFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(MainWidget(), Q(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (request.open)
        dialog.setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles
                                                 : request.fileMustExist ? QFileDialog::ExistingFile
                                                                         : QFileDialog::AnyFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& [name, pattern] : request.filters) filters << QtFilter(name, pattern);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An index outside the list leaves the choice to Qt.
        if (request.selectedFilter >= 0 && request.selectedFilter < filters.size())
            dialog.selectNameFilter(filters[request.selectedFilter]);
    }
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(Q(request.defaultExtension));
    // The framework has decided where the dialog starts.
    if (!request.initialFolder.empty()) dialog.setDirectory(Q(request.initialFolder));
    // A name with a star is a pattern, not a file to preselect.
    if (!request.initialName.empty() && request.initialName.find('*') == CString::npos)
        dialog.selectFile(Q(request.initialName));
    FileDialogResult result;
    const int answer = dialog.exec();
    // Read before the answer is looked at, so the caller learns the last folder even after Cancel.
    result.folder = dialog.directory().absolutePath().toStdString();
    if (answer != QDialog::Accepted) return result;
    for (const QString& path : dialog.selectedFiles()) result.paths.push_back(path.toStdString());
    result.ok = !result.paths.empty();
    return result;
}

}  // namespace

void InstallQtPrompts() {
    SetMessageBoxHandler(QtMessageBox);
    SetFileDialogHandler(QtFileDialog);
}
