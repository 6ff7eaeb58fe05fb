#pragma once

#include "CtrlFunc.h"

#include <QString>
#include <QWidget>

class AdGraphicsItem;
class GraphicsTextItem;
class GraphicsView;
class MainWindow;
class QGraphicsScene;
class QLabel;
class ReadMetaNet;
struct CourseData;

namespace zr {
class ZrPlayer;
}

// Play state: 0 stopped, 1 playing, 2 paused.
using Statu_Play = int;

// The bar of playback controls below the video. It owns the engine player of the current play.
// Every start takes a number; whatever arrives later for an older number (a meta read, an
// advertisement's end, a signed URL, an engine report) is dropped.
class PlayCtrlBar : public QWidget
{
    Q_OBJECT

public:
    // One play of the engine, as the engine's reports see it.
    struct EngineSession
    {
        PlayCtrlBar* bar;
        int start;
        bool openFailed = false;
    };

    explicit PlayCtrlBar(QWidget* parent = nullptr);
    ~PlayCtrlBar() override;

    void set_view(MainWindow* window, GraphicsView* view, QGraphicsScene* scene);
    bool mouse_inside() const { return m_mouseInside; }
    Statu_Play state() const { return m_state; }
    QString current_url() const { return m_currentUrl; }

    zr::CtrlFunc make_ctrl_func();
    void destroy_player();

    // What the engine callbacks need of the bar.
    GraphicsView* view() const { return m_view; }
    QGraphicsScene* scene() const { return m_scene; }
    // The lesson id and the course token go to the first video item of a start only.
    std::pair<int, QString> take_start_bit();

signals:
    void sg_stop();
    void sg_callback_stop();
    void sg_start();
    void sg_mode(int mode);
    void sg_play_next(bool next);
    void sg_shot();

public slots:
    void slot_startPlayer(const QString& url);
    void slot_startMeta(const QString& meta, quintptr course, quintptr item, const QString& url, int start);
    void slot_startCer(const QString& meta, quintptr course, quintptr item, const QString& url, int start);
    void slot_startPlayerAsy(const QString& url, quintptr course);
    void slot_startPlayerEx(const QString& url);
    void slot_replay();
    void slot_start_bit(int code, const QString& text);
    void slot_stopPlayer();
    void slot_mode(int mode);
    void slot_fullscreen_change();

private slots:
    void slot_progress(qint64 position, qint64 duration, int start);
    void slot_msgBox(const QString& text);
    void slot_refresh_ui(Statu_Play state);
    void slot_callBackStop(int start);
    void slot_failedStop(int start);
    void delay_textMark();
    void slot_textMark(const QString& text, int mode);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void stop();
    bool is_current(int start) const { return start == m_startNumber; }
    QString signed_play_url(const QString& url, CourseData* course, int start);

    zr::ZrPlayer* m_player = nullptr;
    EngineSession* m_session = nullptr;
    MainWindow* m_mainWindow = nullptr;
    GraphicsView* m_view = nullptr;
    QGraphicsScene* m_scene = nullptr;
    GraphicsTextItem* m_caption = nullptr;
    AdGraphicsItem* m_adItem = nullptr;
    ReadMetaNet* m_metaReader = nullptr;
    QLabel* m_time = nullptr;
    bool m_mouseInside = false;
    QString m_currentUrl;
    Statu_Play m_state = 0;
    QString m_markText;
    QString m_adText;
    int m_markMode = 0;
    QString m_lastUrl;
    CourseData* m_lastCourse = nullptr;
    int m_startCode = 0;
    QString m_startText;
    int m_startNumber = 0;
    int m_stopCount = 0;
};
