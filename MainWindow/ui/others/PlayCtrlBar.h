#pragma once

#include "CtrlFunc.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AdGraphicsItem;
class GraphicsTextItem;
class GraphicsView;
class MainWindow;
class QGraphicsScene;
class ReadMetaNet;
class ResumeWriter;
class Ui_PlayCtrlBar;
struct CourseData;

namespace zr {
class ZrPlayer;
}

// Play state: 0 stopped, 1 playing, 2 paused.
using Statu_Play = int;

// The bar of playback controls below the video. It owns the engine player of the current play.
// Every start takes a number; whatever arrives later for an older number (a meta read, an
// advertisement's end, a signed URL, an engine report) is dropped.
// Installed as event filter on the main window, it also serves the playback keys.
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
    void toggle_pause();
    void seek_step(bool back);
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    void slot_startFailed(int start);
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
    void slot_textMark(const QString& text, int mode);

protected slots:
    void on_toolButton_stop_clicked();
    void on_toolButton_seek_pre_clicked();
    void on_toolButton_seek_next_clicked();
    void on_toolButton_silence_clicked(bool checked);
    void on_horizontalSlider_volume_valueChanged(int value);

private slots:
    void on_toolButton_fast_clicked();
    void on_toolButton_slow_clicked();
    void on_toolButton_mode_toggled(bool checked);
    void on_pushButton_play_clicked();
    void on_pushButton_full_clicked(bool checked);
    void on_toolButton_shot_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void init_ui();
    void handle_key(const QKeyEvent* event);
    bool is_player_key(const QKeyEvent* event) const;
    void apply_speed();
    void stop();
    bool is_current(int start) const { return start == m_startNumber; }
    QString signed_play_url(const QString& url, CourseData* course);

    Ui_PlayCtrlBar* ui;
    zr::ZrPlayer* m_player = nullptr;
    EngineSession* m_session = nullptr;
    MainWindow* m_mainWindow = nullptr;
    GraphicsView* m_view = nullptr;
    QGraphicsScene* m_scene = nullptr;
    GraphicsTextItem* m_caption = nullptr;
    AdGraphicsItem* m_adItem = nullptr;
    // The reader goes by itself once it has answered.
    QPointer<ReadMetaNet> m_metaReader;
    // Shared with the exit handler, which may run after the bar is gone.
    std::shared_ptr<ResumeWriter> m_resume;
    bool m_mouseInside = false;
    QString m_currentUrl;
    Statu_Play m_state = 0;
    int m_speed = 0;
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
