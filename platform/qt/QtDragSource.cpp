#include "platform/qt/QtDragSource.h"

#include <QDrag>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include "platform/qt/QtString.h"

namespace {

// The picture under the pointer while dragging: the image, made smaller
// when large, so it never hides where it is dropped.
QPixmap DragPicture(const QByteArray& png) {
    constexpr int kLargest = 96;
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull()) return QPixmap();
    if (image.width() > kLargest || image.height() > kLargest)
        image = image.scaled(kLargest, kLargest, Qt::KeepAspectRatio, Qt::FastTransformation);
    return QPixmap::fromImage(image);
}

}  // namespace

bool DragFilesOut(QWidget* source, const std::vector<CString>& files, const std::vector<std::uint8_t>& png) {
    if (!source || files.empty()) return false;
    auto* mime = new QMimeData;  // the drag owns it
    QList<QUrl> urls;
    for (const CString& file : files) urls.push_back(QUrl::fromLocalFile(Q(file)));
    mime->setUrls(urls);
    QPixmap picture;
    if (!png.empty()) {
        const QByteArray bytes(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
        mime->setData("image/png", bytes);
        picture = DragPicture(bytes);
    }
    // Qt deletes the drag itself once the target is done with its data,
    // which on X can be well after the drop.
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    if (!picture.isNull()) drag->setPixmap(picture);
    return drag->exec(Qt::CopyAction, Qt::CopyAction) == Qt::CopyAction;
}
