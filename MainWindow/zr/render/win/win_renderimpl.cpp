/*
 * Takes video frames from the engine, keeps a copy of the latest one and paints it as a scene
 * item. draw_frame locks a frame, checks it and hands the pixels to store; a new size is
 * signalled, and present asks for a repaint through a signal, so the scene is updated in a slot on
 * the item's thread. The picture and the cleared flag are shared under one mutex, while the size
 * is also kept in atomics that boundingRect reads without it. A screenshot works on a deep copy,
 * so the mutex is not held while its dialogs are open.
 */
#include "win_renderimpl.h"

#include "MessageBox.h"
#include "VideoFrame.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QMutexLocker>
#include <QPainter>
#include <QStandardPaths>

#include <cstring>

namespace zr {

namespace {

constexpr int kBytesPerPixel = 4;
// Position of the save-as entry in the button list that slot_shot passes.
constexpr int kSaveAsButton = 1;

WinRenderImpl::FileChooser& fileChooser()
{
    static WinRenderImpl::FileChooser installed;
    return installed;
}

QString chooseFile(QWidget* parent, const QString& title, const QString& proposed,
                   const QString& filter)
{
    if (fileChooser())
        return fileChooser()(parent, title, proposed, filter);
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

// Where a screenshot is proposed: the user's pictures folder, or the home folder when there is
// none; never the folder the program happened to be started in.
QString screenshotFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

// The engine's word is all we have about the buffer, so a frame is only read when its
// rows and stride cover width x height packed pixels.
bool isReadable(const uchar* pixels, int stride, int rows, int width, int height)
{
    // Widened to 64 bits, so a huge width cannot overflow the product. At 1920 pixels the stride
    // must be at least 7680 bytes.
    return pixels && width > 0 && height > 0 && rows >= height
        && qint64(stride) >= qint64(kBytesPerPixel) * width;
}

void copyRows(QImage& image, const uchar* pixels, int stride)
{
    // Without padding the picture is one run of bytes. Otherwise, say with a stride of 7744 for
    // rows of 7680 bytes, each row is copied by itself and the padding skipped.
    if (stride == image.bytesPerLine()) {
        std::memcpy(image.bits(), pixels, size_t(image.sizeInBytes()));
        return;
    }
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(image.scanLine(row), pixels + qsizetype(row) * stride,
                    size_t(image.bytesPerLine()));
}

} // namespace

WinRenderImpl::WinRenderImpl(int startCode, const QString& startText)
    : m_startCode(startCode)
    , m_startText(startText)
{
    // A queued signal stores its arguments, which needs the item type of sig_frameSizeChanged
    // registered.
    qRegisterMetaType<QGraphicsItem*>();
    connect(this, &WinRenderImpl::sig_renderPresent, this, &WinRenderImpl::slot_renderPresent);
    connect(this, &WinRenderImpl::sig_prepareGeometryChange, this,
            &WinRenderImpl::slot_prepareGeometryChange);
}

void WinRenderImpl::prepare() {}

int WinRenderImpl::draw_frame(VideoFrame* frame, int plane)
{
    // The exchange lets one call through even if several come at once; later frames skip the
    // signal.
    if (!m_firstFrameSeen.exchange(true))
        emit sig_bit(m_startCode, m_startText);
    Q_ASSERT_X(frame, "WinRenderImpl::draw_frame", "bmp");

    unsigned char* pixels = nullptr;
    int stride = 0;
    int rows = 0;
    const int locked = frame->lock(plane, &pixels, &stride, &rows);
    if (locked != 0)
        return locked;

    int width = 0;
    int height = 0;
    frame->size(nullptr, &width, &height);
    if (!isReadable(pixels, stride, rows, width, height)) {
        // The lock succeeded, so this way out has to release it as well.
        frame->unlock();
        return -1;
    }
    if (store(pixels, stride, width, height)) {
        emit sig_prepareGeometryChange();
        emit sig_frameSizeChanged(this, width, height);
    }
    return frame->unlock();
}

void WinRenderImpl::release() {}

void WinRenderImpl::set_viewport(int, int, int, int) {}

void WinRenderImpl::present()
{
    emit sig_renderPresent();
}

void WinRenderImpl::clear()
{
    QMutexLocker locker(&m_mutex);
    m_cleared = true;
}

QRectF WinRenderImpl::boundingRect() const
{
    const int width = m_width;
    const int height = m_height;
    // Centred on the item's origin with integer halves: 1920 x 1080 starts at (-960, -540), and a
    // width of 101 runs from -50 to 51.
    return QRectF(-(width / 2), -(height / 2), width, height);
}

void WinRenderImpl::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QMutexLocker locker(&m_mutex);
    if (m_cleared)
        return;
    // Possible under the mutex because boundingRect does not lock it.
    const QRectF area = boundingRect();
    if (m_image.isNull())
        painter->fillRect(area, Qt::black);
    else
        painter->drawImage(area.topLeft(), m_image);
}

void WinRenderImpl::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void WinRenderImpl::slot_shot()
{
    // Copied before the first dialog, so the file holds this picture even if frames keep arriving.
    const QImage picture = pictureCopy();
    if (picture.isNull())
        return;
    if (MessageBox::information(nullptr, tr("提示"), tr("截图成功!"), {tr("取消"), tr("另存为")}, 0)
        != kSaveAsButton)
        return;

    const QString name = QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss") + ".png";
    const QString proposed = QDir(screenshotFolder()).filePath(name);
    const QString path = chooseFile(nullptr, tr("另存为"), proposed, tr("images (*.png)"));
    if (path.isEmpty())
        return;
    if (!picture.save(path))
        MessageBox::information(nullptr, tr("提示"), tr("截图保存失败: %1").arg(path), {tr("确定")});
}

void WinRenderImpl::slot_renderPresent()
{
    if (scene())
        scene()->update(sceneBoundingRect());
}

void WinRenderImpl::slot_prepareGeometryChange()
{
    prepareGeometryChange();
}

// A new size replaces the picture and fills it in one step, so paint never shows a
// picture that has not been filled yet. True when the size changed.
bool WinRenderImpl::store(const uchar* pixels, int stride, int width, int height)
{
    QMutexLocker locker(&m_mutex);
    const bool resized = m_image.size() != QSize(width, height);
    if (resized) {
        QImage replacement(width, height, QImage::Format_ARGB32);
        // When the image cannot be allocated the old picture and size stay, and false keeps the
        // size signals from being sent.
        if (replacement.isNull())
            return false;
        m_image = std::move(replacement);
        m_width = width;
        m_height = height;
    }
    copyRows(m_image, pixels, stride);
    return resized;
}

QImage WinRenderImpl::pictureCopy()
{
    QMutexLocker locker(&m_mutex);
    return m_image.copy();
}

} // namespace zr
