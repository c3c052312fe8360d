// The system clipboard through Qt. A bitmap is offered in two forms: the
// private form (exact, with its colours, for other editor processes) and
// image/png in real colours for every other program; several bitmaps add
// the private list of all of them to the two forms of the first. Paste
// prefers the list, then the private form; another program's PNG or BMP image is handed on as the
// file's bytes, any other image becomes a device bitmap in its own colours.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>

#include "platform/framework/Clipboard.h"

class QtClipboard : public QObject, public ClipboardBackend {
    Q_OBJECT
public:
    // Needs the QGuiApplication; installs itself as the clipboard's backend.
    explicit QtClipboard(QObject* parent = nullptr);
    ~QtClipboard() override;

    bool Open() override;
    void Clear() override;
    bool Publish(std::span<const gdi::HBITMAP> bitmaps, const ClipboardColours* colours) override;
    bool StillOwner() const override;
    bool OffersForeignBitmap() const override;
    ForeignClipboardData FetchForeignData() override;

private:
    void OnDataChanged();
    quint64 m_serial = 0;  // of what was published last; 0: nothing
};

// Creates the clipboard backend once, owned by the application object. Call
// it after the QApplication exists.
void InstallQtClipboard();

// Real colours of a device bitmap: 8 bits an indexed image in the given
// colours (without them, the display's table now), 1 bit black and white, 32
// bits RGB. Null image for a dead handle.
QImage ImageFromBitmap(gdi::HBITMAP bitmap, const ClipboardColours* colours = nullptr);
// A new device bitmap (the caller's) from another program's encoded image
// (PNG, BMP or any format Qt reads): 1 bit when every pixel is black or white,
// else 32 bits, transparency laid over white. Null for data that does not
// decode, and for an image wider or taller than 65535 or of more than 256 MiB
// of true-colour pixels, which is refused from its header, never decoded.
gdi::HBITMAP BitmapFromImageData(const QByteArray& data);
// The same for an image in memory.
gdi::HBITMAP BitmapFromImage(const QImage& image);
