#pragma once

#include "RenderImpl.h"

#include <QGraphicsObject>
#include <QImage>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

namespace zr {

// The engine's video output and, at the same time, the scene item that shows the picture.
// Frames arrive on engine threads; the item itself lives on the GUI thread, so its signals
// reach the view and the item's own slots queued.
class WinRenderImpl final : public QGraphicsObject, public RenderImpl
{
    Q_OBJECT

public:
    using FileChooser = std::function<QString(QWidget* parent, const QString& title,
                                              const QString& proposed, const QString& filter)>;

    WinRenderImpl(int startCode, const QString& startText);

    void prepare() override;
    int draw_frame(VideoFrame* frame, int plane) override;
    void release() override;
    void set_viewport(int x, int y, int width, int height) override;
    void present() override;
    void clear() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Tests answer the save dialog through this; an empty chooser restores the dialog.
    static void setFileChooser(FileChooser chooser);

signals:
    void sig_frameSizeChanged(QGraphicsItem* item, int width, int height);
    void sig_renderPresent();
    void sig_prepareGeometryChange();
    void sig_bit(int code, QString text);

public slots:
    void slot_shot();

protected slots:
    void slot_renderPresent();
    void slot_prepareGeometryChange();

private:
    bool store(const uchar* pixels, int stride, int width, int height);
    QImage pictureCopy();

    // Written under the mutex, read without it by boundingRect.
    std::atomic<int> m_width{100};
    std::atomic<int> m_height{100};
    QImage m_image;
    bool m_cleared = false;
    QMutex m_mutex;
    const int m_startCode;
    const QString m_startText;
    std::atomic<bool> m_firstFrameSeen{false};
};

} // namespace zr
