#pragma once

#include <QGraphicsView>
#include <QStringList>

class AdLabel;
class QAction;
class QActionGroup;
class QMenu;
class QMimeData;
class QVBoxLayout;
class SplitterButton;
class StartForm;

// The video view: the scene with the video, the pre-roll advertisement and the caption, fitted to
// the view or at native size, under an overlay of the start page, the splitter button and the
// text advertisement strip. It accepts media files dragged over it; a drop plays nothing.
class GraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit GraphicsView(QWidget* parent = nullptr);

    // A new overlay layout; it replaces the view's current one and is installed by the caller.
    QVBoxLayout* overlay_layout();
    void set_scene(QGraphicsScene* scene);
    void reset_view(bool loading);
    void show_start_page(bool show, bool loading);
    void set_open_visible(bool visible);
    void set_ad_text(const QString& json);
    void set_splitter_visible(bool visible);
    bool start_page_hidden() const;
    void refit();
    static QStringList accepted_files(const QMimeData* mime);

signals:
    void sg_mouseMove();
    void sg_screenChange();
    void sg_dropUrl(const QString& url);
    void sg_open();
    void sg_list(bool hide);
    void sg_pre_next(bool next);
    void sg_frameSizeChanged(int width, int height);

public slots:
    void zoomToFitItem(QGraphicsItem* item);
    void slot_list_hide(bool hide);
    // Fit mode only: the new picture is fitted and its size announced.
    void slot_frameSizeChanged(QGraphicsItem* item, int width, int height);
    void slot_stop();
    void slot_scale_action(QAction* action);
    void slot_start();
    void slot_delay_resize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fit_top_picture();

    bool m_fit = true;
    StartForm* m_startPage = nullptr;
    QGraphicsScene* m_scene = nullptr;
    SplitterButton* m_splitter = nullptr;
    AdLabel* m_adStrip = nullptr;
    QActionGroup* m_scaleGroup;
    QAction* m_addAccountAction;
    QAction* m_previousAction;
    QAction* m_nextAction;
    QAction* m_fitAction;
    QAction* m_nativeSizeAction;
    QMenu* m_frameSizeMenu = nullptr;
};
