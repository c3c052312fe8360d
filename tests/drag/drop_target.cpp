/*
 * Runs a Qt window that receives one drag and reports it through files and stdout. RunDropTarget
 * shows the window and enters the event loop; dropEvent then saves the data, prints its line and
 * schedules the quit that ends the loop. Each line is flushed at once, as piped output would
 * otherwise sit in a buffer.
 */
#include "tests/drag/drop_target.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

class DropTarget : public QWidget {
public:
    explicit DropTarget(QString folder) : m_folder(std::move(folder)) { setAcceptDrops(true); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(40, 120, 200)); }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // A drag refused here brings no move or drop events, so dragMoveEvent can accept without
        // looking again.
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override {
        const QDir out(m_folder);
        QByteArray list;
        for (const QUrl& url : e->mimeData()->urls()) {
            const QString path = url.toLocalFile();
            list += path.toUtf8() + '\n';
            QFile in(path);
            // A path that can't be opened gets no copy but stays in the list.
            if (in.open(QIODevice::ReadOnly)) WriteFile(out.filePath(QFileInfo(path).fileName()), in.readAll());
        }
        WriteFile(out.filePath("files"), list);
        WriteFile(out.filePath("image.png"), e->mimeData()->data("image/png"));
        // The flags are summed: copy (1) and move (2) offered together give "3".
        WriteFile(out.filePath("actions"), QByteArray::number(int(e->possibleActions())));
        // Answers copy whatever was proposed, so the source isn't told its files were moved.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        std::printf("dropped\n");
        std::fflush(stdout);
        QTimer::singleShot(200, qApp, &QApplication::quit);  // after the drop is answered
    }

private:
    QString m_folder;
};

}  // namespace

int zebtest::RunDropTarget(int argc, char** argv) {
    QApplication app(argc, argv);
    // Counts program, flag, folder, x and y, after QApplication has taken out the options it
    // knows.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <folder> <x> <y>\n", kDropTargetFlag);
        return 1;
    }
    DropTarget target(QString::fromLocal8Bit(argv[2]));
    target.setWindowTitle("drop target");
    target.setGeometry(std::atoi(argv[3]), std::atoi(argv[4]), kDropTargetSide, kDropTargetSide);
    target.show();
    if (!QTest::qWaitForWindowExposed(&target, 20000)) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QApplication::quit);  // never outlive a broken test
    return app.exec();
}
