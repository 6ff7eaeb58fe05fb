#pragma once

#include <QGraphicsObject>

namespace tree {
struct ItemData;
}

// The pre-roll advertisement of a course: shown before the lesson, then hands the start on.
class AdGraphicsItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit AdGraphicsItem(QGraphicsItem* parent = nullptr);

    void set_ad(tree::ItemData* ad);
    // Hands the start's values back through sg_finished once the advertisement is over.
    void arm(const QString& meta, quintptr course, quintptr item, const QString& url, int start);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void sg_finished(const QString& meta, quintptr course, quintptr item, const QString& url, int start);
    void sig_frameSizeChanged(QGraphicsItem* item, int width, int height);

private:
    tree::ItemData* m_ad = nullptr;
};
