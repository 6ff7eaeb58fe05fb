#pragma once

#include "CachedPicture.h"

#include <QGraphicsObject>
#include <QImage>
#include <QString>

namespace tree {
struct ItemData;
}

// The pre-roll advertisement of a course: its picture, centred on the scene's origin, with the
// seconds left counting down in a circle at its top right corner; then it hands the start on.
// The picture comes from the user's cache folder when its MD5 matches, else it is downloaded.
// GUI thread only.
class AdGraphicsItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit AdGraphicsItem(QGraphicsItem* parent = nullptr);
    ~AdGraphicsItem() override;

    // The advertisement of the next countdown: its seconds and its picture.
    void set_ad(tree::ItemData* ad);
    // Starts the countdown; when it reaches 0 the start's values come back through sg_finished.
    void arm(const QString& meta, quintptr course, quintptr item, const QString& url, int start);
    // Stops a running countdown, which then hands nothing on.
    void disarm();

    int seconds_left() const { return m_seconds; }
    bool counting() const { return m_timer != 0; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    // Shows the cached picture or downloads it; false only without an advertisement.
    bool download_image();
    // The picture of `item` (a tree::ItemData) is on disk.
    void slot_update(quintptr item);
    void slot_finished();

signals:
    void sg_finished(const QString& meta, quintptr course, quintptr item, const QString& url, int start);
    void sig_frameSizeChanged(QGraphicsItem* item, int width, int height);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void show_picture(const QImage& image);

    QString m_meta;
    quintptr m_course = 0;
    quintptr m_item = 0;
    QString m_url;
    int m_start = 0;
    QImage m_image;
    CachedPicture m_picture;
    tree::ItemData* m_ad = nullptr;
    int m_timer = 0;
    int m_seconds = 0;
};
