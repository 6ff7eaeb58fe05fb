#pragma once

#include <QGraphicsView>

class QLayout;

// The video view: the engine's picture in the scene, with the overlay of the full-screen layout.
class GraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit GraphicsView(QWidget* parent = nullptr);

    void set_scene(QGraphicsScene* scene);
    void set_splitter_visible(bool visible);
    void set_open_visible(bool visible);
    bool start_page_hidden() const;
    void show_start_page(bool show, bool loading);
    void set_ad_text(const QString& json);
    // A new overlay layout, which replaces the view's current one.
    QLayout* overlay_layout();

signals:
    void sg_mouseMove();
    void sg_frameSizeChanged(int width, int height);
    void sg_list(bool hide);
    void sg_pre_next(bool next);
    void sg_screenChange();
    void sg_open();
    void sg_dropUrl(const QString& url);

public slots:
    void slot_stop();
    void slot_start();
    void slot_list_hide(bool hide);
    // A picture of a new size: fitted in the view, and announced to the window.
    void slot_frameSizeChanged(QGraphicsItem* item, int width, int height);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QGraphicsItem* m_picture = nullptr;
};
