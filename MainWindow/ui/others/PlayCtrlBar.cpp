/*
 * Takes a lesson from its URL to a running engine player and back to the stopped state.
 * slot_startPlayerAsy stops the current play, settles the play URL and starts a meta read;
 * slot_startMeta puts an advertisement in between if the course has one; slot_startCer collects
 * the lesson's texts and slot_startPlayerEx creates the player. These steps are joined by signals,
 * so m_startNumber, which stop() advances, tells each whether its start still counts. During play
 * slot_progress feeds the slider, the time label and the resume writer, while buttons and keys act
 * on m_player or emit signals.
 */
#include "PlayCtrlBar.h"

#include "AdGraphicsItem.h"
#include "AppData.h"
#include "AppExit.h"
#include "Common.h"
#include "Config.h"
#include "CourseData.h"
#include "GetSignedUrl.h"
#include "GraphicsView.h"
#include "ItemData.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "INet.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "PlayTime.h"
#include "ReadMetaNet.h"
#include "ResumeWriter.h"
#include "ZrPlayer.h"
#include "graphicstextitem.h"
#include "playctrlbar_player.h"
#include "ui_PlayCtrlBar.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDebug>
#include <QEnterEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

// Course and item pointers travel through the signals as integers. The cast back checks nothing,
// so the object must still exist when the slot runs; 0 comes back as null.
CourseData* courseOf(quintptr course)
{
    return reinterpret_cast<CourseData*>(course);
}

tree::ItemData* itemOf(quintptr item)
{
    return reinterpret_cast<tree::ItemData*>(item);
}

// Speed steps of 10 from 0.8x to 2.0x.
constexpr int kSlowestSpeed = -20;
// Speeds are percent above or below normal, with 0 as 1.0x: -20 is 0.8x and 100 is 2.0x.
constexpr int kFastestSpeed = 100;
constexpr int kSpeedStep = 10;
constexpr int kSeekStepSeconds = 10;

} // namespace

PlayCtrlBar::PlayCtrlBar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_PlayCtrlBar)
    , m_resume(std::make_shared<ResumeWriter>())
{
    // setupUi also connects the on_<object>_<signal> slots by name. Renaming a widget or such a
    // slot cuts the connection without a compile error.
    ui->setupUi(this);
    init_ui();
    // The settings store syncs in an exit handler registered before this one, so this one
    // syncs the position it writes itself.
    zr::AppExit::addHandler([resume = m_resume] {
        resume->write_now();
        g_mgr->config->sync();
    });
    const QString version = g_mgr->appData->version();
    ui->label_test->setText(g_mgr->externalConfig() ? tr("测试%1").arg(version) : tr("v%1").arg(version));
    ui->toolButton_open->hide();
}

// The player has to stop while ui still exists, because stop() reaches the slider and the buttons
// through it.
PlayCtrlBar::~PlayCtrlBar()
{
    slot_stopPlayer();
    delete ui;
}

// The segment loop keeps its slots but has no visible control.
void PlayCtrlBar::init_ui()
{
    m_mouseInside = false;
    slot_refresh_ui(0);
    setFixedHeight(80);
    ui->pushButton_play->setCheckable(true);
    ui->pushButton_full->setCheckable(true);
    ui->toolButton_shot->show();
    ui->toolButton_start->setCheckable(true);
    ui->toolButton_end->setCheckable(true);
    connect(ui->toolButton_start, &QToolButton::toggled, ui->horizontalSlider_seek, &JXSliderSeekPos::slot_setStart);
    connect(ui->toolButton_end, &QToolButton::toggled, ui->horizontalSlider_seek, &JXSliderSeekPos::slot_setEnd);
    // Only the wish to write is passed on here; the position itself reaches the writer with the
    // next report from slot_progress.
    connect(ui->horizontalSlider_seek, &JXSliderSeekPos::sg_seek_done, this, [this] { m_resume->write_next_report(); });
    ui->label_start_end->hide();
    ui->toolButton_start->hide();
    ui->toolButton_end->hide();
}

// Has to run before the first start and before key events are filtered: those paths use the
// window, view and scene without a null check.
void PlayCtrlBar::set_view(MainWindow* window, GraphicsView* view, QGraphicsScene* scene)
{
    m_mainWindow = window;
    m_view = view;
    m_scene = scene;
    connect(view, &GraphicsView::sg_dropUrl, this, &PlayCtrlBar::slot_startPlayer);
}

zr::CtrlFunc PlayCtrlBar::make_ctrl_func()
{
    zr::CtrlFunc table;
    table.create_render = create_render;
    table.destroy_render = destroy_render;
    table.create_audio = create_audio;
    table.destroy_audio = destroy_audio;
    table.on_progress = on_progress;
    table.user = this;
    table.on_state = on_state;
    table.on_stats = on_stats;
    // The table takes the pointer as it is now, so the session must be created before this
    // function is called.
    table.state_user = m_session;
    return table;
}

// The engine calls nothing of a released player once destroyLater has returned, so its session
// goes with it.
void PlayCtrlBar::destroy_player()
{
    if (!m_player)
        return;
    zr::ZrPlayer* released = m_player;
    // The member and the slider let go of the player before it is released, so neither can call it
    // afterwards. Detaching the slider also clears its segment marks.
    m_player = nullptr;
    ui->horizontalSlider_seek->set_player(nullptr);
    zr::ZrPlayer::destroyLater(released);
    delete m_session;
    m_session = nullptr;
}

// Hands the pair out once: until slot_startCer fills it again, a further call returns 0 and an
// empty text.
std::pair<int, QString> PlayCtrlBar::take_start_bit()
{
    std::pair<int, QString> bit{m_startCode, m_startText};
    m_startCode = 0;
    m_startText = "";
    return bit;
}

// Also runs when nothing is playing, as the first step of a start. The position is written while
// the old play is still in place. Raising the number then outdates whatever is under way: if start
// 4 was reading its meta, the number is now 5 and the answer tagged 4 is dropped. Abandoning the
// reader additionally keeps its retry box from appearing.
void PlayCtrlBar::stop()
{
    m_resume->write_now();
    ++m_startNumber;
    if (m_metaReader)
        m_metaReader->abandon();
    qDebug() << " ---------------- stop times:" << ++m_stopCount;
    destroy_player();
    if (m_adItem) {
        m_adItem->disarm();
        m_adItem->hide();
    }
    if (m_caption)
        m_caption->hide_mark(false);
    slot_refresh_ui(0);
}

void PlayCtrlBar::slot_startPlayerAsy(const QString& url, quintptr course)
{
    stop();
    CourseData* lessonCourse = courseOf(course);
    if (!lessonCourse)
        return;
    // Taken after stop() has raised the number; every later step of this start carries this value.
    // A null course returns above, with the old play stopped but the last lesson still remembered
    // for a replay.
    const int start = m_startNumber;
    m_lastUrl = url;
    m_lastCourse = lessonCourse;
    m_view->show_start_page(true, true);

    tree::ItemData* item = lessonCourse->find_item_by_url(url);
    if (!item) {
        zr::MessageBox::information(this, tr("提示"), tr("未查询到对应加密视频！"), {tr("确定")});
        slot_startFailed(start);
        return;
    }
    // A local file is played from its own path. An online lesson keeps the signed URL in its item,
    // so a later start skips the request until ReadMetaNet::retry empties it.
    if (!zr::Common::isOnlineUrl(url))
        item->play_url = url;
    if (item->play_url.isEmpty()) {
        const QString signedUrl = signed_play_url(url, lessonCourse);
        // The wait runs the event loop: the user may have started another lesson or stopped.
        if (!is_current(start))
            return;
        item->play_url = signedUrl;
    }

    m_metaReader = NetMgr::instance()->create<ReadMetaNet>();
    connect(m_metaReader, &ReadMetaNet::sg_meta, this, &PlayCtrlBar::slot_startMeta);
    connect(m_metaReader, &ReadMetaNet::sg_replay, this, &PlayCtrlBar::slot_replay);
    connect(m_metaReader, &ReadMetaNet::sg_given_up, this, &PlayCtrlBar::slot_startFailed);
    m_metaReader->start(lessonCourse, item, item->play_url, start);
}

// The request shows its own failure; an empty URL then fails the meta read.
QString PlayCtrlBar::signed_play_url(const QString& url, CourseData* course)
{
    GetSignedUrl* request = NetMgr::instance()->create<GetSignedUrl>();
    request->start(url, course->student_id, course->account_id, course->token, false);
    return request->take_signed_url();
}

void PlayCtrlBar::slot_startMeta(const QString& meta, quintptr course, quintptr item, const QString& url, int start)
{
    if (!is_current(start))
        return;
    tree::ItemData* ad = courseOf(course)->ad;
    if (!ad) {
        slot_startCer(meta, course, item, url, start);
        return;
    }
    // Created and connected once, then reused. Connecting on each start would make one finished
    // advertisement call slot_startCer several times.
    if (!m_adItem) {
        m_adItem = new AdGraphicsItem;
        m_scene->addItem(m_adItem);
        // One below the caption's 100, so the caption is drawn over the advertisement.
        m_adItem->setZValue(99);
        connect(m_adItem, &AdGraphicsItem::sg_finished, this, &PlayCtrlBar::slot_startCer);
        connect(m_adItem, &AdGraphicsItem::sig_frameSizeChanged, m_view, &GraphicsView::slot_frameSizeChanged);
    }
    m_adItem->set_ad(ad);
    m_adItem->show();
    // The item carries the values of this start through the advertisement, and sg_finished brings
    // them to slot_startCer.
    m_adItem->arm(meta, course, item, url, start);
}

void PlayCtrlBar::slot_startCer(const QString& meta, quintptr course, quintptr item, const QString& url, int start)
{
    // Checked again because an advertisement may have run since slot_startMeta, and the user may
    // have stopped or changed the lesson meanwhile.
    if (!is_current(start))
        return;
    if (meta.isEmpty()) {
        zr::MessageBox::information(this, tr("提示"), tr("未读取到加密视频信息！"), {tr("确定")});
        slot_startFailed(start);
        return;
    }
    const CourseData* lessonCourse = courseOf(course);
    // Kept in members because the player does not exist yet; take_start_bit hands out the first
    // two later.
    m_startCode = itemOf(item)->id;
    m_startText = lessonCourse->token;
    // The literal text "undefined" counts as no mark text.
    m_markText = lessonCourse->mark_content == "undefined" ? QString("") : lessonCourse->mark_content;
    m_adText = lessonCourse->course_item ? lessonCourse->course_item->remark2 : QString();
    m_markMode = lessonCourse->show_mark;
    slot_startPlayerEx(url);
}

// Reached from slot_startCer once the meta reader found the lesson playable. The engine is not
// asked to read the meta text again here: for an online lesson that read waits on the network.
void PlayCtrlBar::slot_startPlayerEx(const QString& url)
{
    if (url.isEmpty()) {
        m_view->show_start_page(true, false);
        return;
    }
    if (m_adItem)
        m_adItem->hide();
    m_view->set_ad_text(m_adText);
    if (!m_caption) {
        m_caption = new GraphicsTextItem;
        m_scene->addItem(m_caption);
        m_caption->setZValue(100);
        connect(m_view, &GraphicsView::sg_frameSizeChanged, m_caption, &GraphicsTextItem::movie_item_changed);
    }
    m_caption->hide_mark(false);
    m_caption->forget_video();
    // This slot does not go through stop(), so a player that still exists must be released here,
    // or the assignment below would lose it together with its session.
    destroy_player();

    m_player = new zr::ZrPlayer;
    // The order is fixed: make_ctrl_func copies m_session into the table, so the session comes
    // before play_old. It keeps the start number, by which reports of this play can be told from
    // those of a later one.
    m_session = new EngineSession{this, m_startNumber};
    m_player->play_old(url.toStdString(), make_ctrl_func(), resume_start_us(url), true);
    ui->horizontalSlider_seek->set_player(m_player);
    m_mainWindow->set_title(url);
    m_currentUrl = url;
    // Needs m_player to be set already, since state 1 also hands the chosen speed to the new
    // player.
    slot_refresh_ui(1);
    // Text and mode are captured by value with the start number. If another lesson starts within
    // the second, the number no longer matches and the old mark is not shown over the new video.
    QTimer::singleShot(1000, this, [this, start = m_startNumber, text = m_markText, mode = m_markMode] {
        if (is_current(start))
            slot_textMark(text, mode);
    });
    emit sg_start();
}

// A start that ends before the engine plays leaves the start page without its loading animation.
void PlayCtrlBar::slot_startFailed(int start)
{
    // The callers may have waited on a message box; if a newer start has begun meanwhile, its
    // loading page stays untouched.
    if (is_current(start))
        m_view->show_start_page(true, false);
}

void PlayCtrlBar::slot_replay()
{
    slot_startPlayerAsy(m_lastUrl, reinterpret_cast<quintptr>(m_lastCourse));
}

// The argument is not used: the lesson started is the one slot_startPlayerAsy remembered last,
// together with its course.
void PlayCtrlBar::slot_startPlayer(const QString&)
{
    slot_replay();
}

void PlayCtrlBar::slot_start_bit(int code, const QString& text)
{
    // dynamic_cast of a null pointer gives null, so a missing manager, a missing module and a
    // module without this interface all end here quietly.
    auto* net = g_mgr ? dynamic_cast<share::INet*>(g_mgr->module("Tunekit")) : nullptr;
    if (net)
        net->start_bit(code, text.toStdString());
}

void PlayCtrlBar::slot_stopPlayer()
{
    stop();
}

// Differs from slot_failedStop by the signal at the end. It comes after stop(), so a listener may
// start the next lesson at once without that start being outdated by this stop.
void PlayCtrlBar::slot_callBackStop(int start)
{
    if (!is_current(start))
        return;
    stop();
    emit sg_callback_stop();
}

void PlayCtrlBar::slot_failedStop(int start)
{
    if (is_current(start))
        stop();
}

// The slider gets the raw milliseconds and scales them itself, while the label converts to int,
// which holds about 24 days.
void PlayCtrlBar::slot_progress(qint64 position, qint64 duration, int start)
{
    if (!is_current(start))
        return;
    ui->horizontalSlider_seek->set_progress(position, duration);
    ui->label_time->setText(QString("%1/%2").arg(format_play_time(int(position)), format_play_time(int(duration))));
    m_resume->report(m_currentUrl, position, duration);
}

void PlayCtrlBar::slot_msgBox(const QString& text)
{
    zr::MessageBox::information(this, tr("提示"), text, {tr("确定")});
}

void PlayCtrlBar::slot_refresh_ui(Statu_Play state)
{
    m_state = state;
    if (state < 0 || state > 2)
        return;
    const bool active = state != 0;
    ui->toolButton_stop->setEnabled(active);
    ui->toolButton_seek_next->setEnabled(active);
    ui->toolButton_seek_pre->setEnabled(active);
    ui->pushButton_play->setChecked(state == 1);
    if (state == 1) {
        ui->horizontalSlider_seek->setValue(0);
        if (m_player)
            m_player->speed(m_speed);
    }
    // Goes out on every change to state 0, even if nothing was playing. Each start begins with
    // stop(), so listeners hear sg_stop before the sg_start of a new lesson.
    if (state == 0)
        emit sg_stop();
}

void PlayCtrlBar::toggle_pause()
{
    if (!m_player)
        return;
    // The engine is asked rather than m_state, so the button follows what the player really does.
    if (m_player->isPaused()) {
        m_player->resume();
        slot_refresh_ui(1);
    } else {
        m_player->pause();
        // A pause may be the last thing before the program ends, so the position is written now.
        m_resume->write_now();
        slot_refresh_ui(2);
    }
}

void PlayCtrlBar::seek_step(bool back)
{
    if (!m_player)
        return;
    // A relative step of 10 s either way; the bar does not know the resulting position, so the
    // writer waits for the next report.
    m_player->seekIncrement(back ? -kSeekStepSeconds : kSeekStepSeconds);
    m_resume->write_next_report();
}

void PlayCtrlBar::slot_textMark(const QString& text, int mode)
{
    if (!m_caption)
        return;
    if (mode == 0) {
        m_caption->hide();
        return;
    }
    m_caption->show_mark(text, unsigned(mode));
    m_caption->hide_mark(true);
}

void PlayCtrlBar::slot_mode(int mode)
{
    // setChecked emits toggled only when the state changes. A real change therefore comes back out
    // as sg_mode, and setting the same mode again ends here.
    if (mode == 0 || mode == 1)
        ui->toolButton_mode->setChecked(mode == 1);
}

void PlayCtrlBar::slot_fullscreen_change()
{
    // The handler expects the state after the click. No click has flipped the button here, so the
    // opposite of its present state is passed.
    on_pushButton_full_clicked(!ui->pushButton_full->isChecked());
}

// The button checks itself on a click; with nothing to play or pause it shows the state again.
void PlayCtrlBar::on_pushButton_play_clicked()
{
    // stop() leaves m_currentUrl as it is, so after a stop this button starts the lesson again; it
    // is empty only until the first player has been created.
    if (m_currentUrl.isEmpty())
        ui->pushButton_play->setChecked(m_state == 1);
    else if (m_state != 0)
        toggle_pause();
    else
        slot_startPlayer(m_currentUrl);
}

// The next start of this lesson begins at its beginning.
void PlayCtrlBar::on_toolButton_stop_clicked()
{
    ui->horizontalSlider_seek->slot_doSeek(0, false);
    slot_stopPlayer();
    // Must follow the stop, whose write_now may store the last played position and would overwrite
    // this one. Position 0 with duration 0 is saved as "0|0", which resumes at 0.
    save_play_time(m_currentUrl, 0, 0);
    ui->horizontalSlider_seek->setValue(0);
}

// Does not seek within the lesson: it only emits sg_play_next, with false where the next button
// sends true.
void PlayCtrlBar::on_toolButton_seek_pre_clicked()
{
    emit sg_play_next(false);
}

void PlayCtrlBar::on_toolButton_seek_next_clicked()
{
    emit sg_play_next(true);
}

// The engine's volume and mute are process-wide, so a choice made while nothing plays holds for
// the next player too.
void PlayCtrlBar::on_toolButton_silence_clicked(bool checked)
{
    if (m_player)
        m_player->muteSound(checked, 100);
    else
        zr::ZrPlayer::S_muteSound(checked);
}

void PlayCtrlBar::on_horizontalSlider_volume_valueChanged(int value)
{
    if (m_player)
        m_player->setVolume(value, 100);
    else
        zr::ZrPlayer::S_setVolume(value);
}

void PlayCtrlBar::on_toolButton_fast_clicked()
{
    // Two clicks from 0 give 20, shown as 1.2x; at 100 a further click computes 110 and is held at
    // 100.
    m_speed = std::min(m_speed + kSpeedStep, kFastestSpeed);
    apply_speed();
}

void PlayCtrlBar::on_toolButton_slow_clicked()
{
    m_speed = std::max(m_speed - kSpeedStep, kSlowestSpeed);
    apply_speed();
}

// Without a player the step waits for the next start, which applies it.
void PlayCtrlBar::apply_speed()
{
    if (m_player)
        m_player->speed(m_speed);
    // The division must be in floating point: -20 / 100.0 gives 0.8x, while -20 / 100 would be 0
    // and show 1.0x.
    const QString rate = QString("%1x").arg(QString::asprintf("%0.1f", 1 + m_speed / 100.0));
    ui->label_speed_left->setText(rate);
    ui->label_speed_right->setText(rate);
}

void PlayCtrlBar::on_toolButton_mode_toggled(bool checked)
{
    emit sg_mode(checked ? 1 : 0);
}

// The keys call this too, so the button is set here; setChecked does not emit clicked and cannot
// call back. The window is told only to switch, not which state to take, so callers must want a
// change.
void PlayCtrlBar::on_pushButton_full_clicked(bool checked)
{
    ui->pushButton_full->setChecked(checked);
    m_mainWindow->post_switch_window();
}

void PlayCtrlBar::on_toolButton_shot_clicked()
{
    emit sg_shot();
}

namespace {

bool is_text_field(const QWidget* widget)
{
    // A combo box without an editable field is no text field, so the player's keys work over it.
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || (combo && combo->isEditable());
}

} // namespace

// Sees the key events of the whole program. The player's keys are the main window's wherever its
// focus is, except in a text field; a widget that has the focus does not also take them (Space
// would click a button, the arrows move in a tree). The main window itself still gets every event.
bool PlayCtrlBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    // Receivers that are not widgets give null and let the event pass.
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf is false for the window itself, hence the separate comparison, and false for
    // widgets in other windows, so dialogs keep their keys.
    const bool inMainWindow = widget == m_mainWindow || (widget && m_mainWindow->isAncestorOf(widget));
    if (!inMainWindow || is_text_field(widget))
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!is_player_key(key))
        return false;
    handle_key(key);
    // Returning true ends the event at the focused widget. Otherwise it could climb to the
    // parents, and this filter would handle the same key again.
    return watched != m_mainWindow;
}

// Decides which keys the focused widget loses, so it must accept whatever handle_key acts on.
// Escape outside full screen and Return without Ctrl stay with the widget.
bool PlayCtrlBar::is_player_key(const QKeyEvent* event) const
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    case Qt::Key_Escape:
        return m_mainWindow->is_full_screen();
    case Qt::Key_Return:
        return event->modifiers().testFlag(Qt::ControlModifier);
    default:
        return false;
    }
}

void PlayCtrlBar::handle_key(const QKeyEvent* event)
{
    const int key = event->key();
    if (event->type() == QEvent::KeyRelease) {
        // The arrows act on release; their press is still taken by the filter but does nothing.
        // The other keys act on press.
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            seek_step(key == Qt::Key_Left);
        return;
    }
    if (key == Qt::Key_Escape && m_mainWindow->is_full_screen())
        on_pushButton_full_clicked(false);
    else if (key == Qt::Key_Return && event->modifiers().testFlag(Qt::ControlModifier))
        on_pushButton_full_clicked(!m_mainWindow->is_full_screen());
    else if (key == Qt::Key_Space)
        toggle_pause();
}

// A press on the bar's background stays here, away from the video view beneath it in full screen.
void PlayCtrlBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void PlayCtrlBar::enterEvent(QEnterEvent* event)
{
    m_mouseInside = true;
    QWidget::enterEvent(event);
}

void PlayCtrlBar::leaveEvent(QEvent* event)
{
    m_mouseInside = false;
    QWidget::leaveEvent(event);
}
