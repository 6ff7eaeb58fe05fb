#pragma once

#include <QWidget>

class GraphicsView;
class MainWindow;
class QGraphicsScene;

// The bar of playback controls below the video.
class PlayCtrlBar : public QWidget
{
    Q_OBJECT

public:
    explicit PlayCtrlBar(QWidget* parent = nullptr);

    void set_view(MainWindow* window, GraphicsView* view, QGraphicsScene* scene);
    bool mouse_inside() const { return m_mouseInside; }

signals:
    void sg_stop();
    void sg_callback_stop();
    void sg_start();
    void sg_mode(int mode);
    void sg_play_next(bool next);

public slots:
    void slot_startPlayerAsy(const QString& url, quintptr course);
    void slot_stopPlayer();
    void slot_mode(int mode);
    void slot_fullscreen_change();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MainWindow* m_mainWindow = nullptr;
    GraphicsView* m_view = nullptr;
    QGraphicsScene* m_scene = nullptr;
    bool m_mouseInside = false;
};
