#pragma once

#include <QGraphicsTextItem>

// The caption text that the vendor sets for a course, shown over the video.
class GraphicsTextItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    explicit GraphicsTextItem(QGraphicsItem* parent = nullptr);

    void show_mark(const QString& text, int mode);
    void hide_mark(bool hide);

public slots:
    void movie_item_changed(int width, int height);
};
