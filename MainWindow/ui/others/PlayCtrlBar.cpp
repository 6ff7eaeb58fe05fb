#include "PlayCtrlBar.h"

#include "AdGraphicsItem.h"
#include "CourseData.h"
#include "GetSignedUrl.h"
#include "GraphicsTextItem.h"
#include "GraphicsView.h"
#include "ItemData.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "INet.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "PlayTime.h"
#include "ReadMetaNet.h"
#include "ZrParser.h"
#include "ZrPlayer.h"
#include "playctrlbar_player.h"

#include <QDebug>
#include <QEnterEvent>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <exception>

namespace {

CourseData* courseOf(quintptr course)
{
    return reinterpret_cast<CourseData*>(course);
}

tree::ItemData* itemOf(quintptr item)
{
    return reinterpret_cast<tree::ItemData*>(item);
}

bool isOnline(const QString& url)
{
    return url.startsWith("http://", Qt::CaseInsensitive) || url.startsWith("https://", Qt::CaseInsensitive);
}

} // namespace

PlayCtrlBar::PlayCtrlBar(QWidget* parent)
    : QWidget(parent)
    , m_time(new QLabel("00:00/00:00", this))
{
    m_time->setObjectName("label_time");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_time);
    layout->addStretch(1);
    setFixedHeight(80);
}

PlayCtrlBar::~PlayCtrlBar()
{
    slot_stopPlayer();
}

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
    m_player = nullptr;
    zr::ZrPlayer::destroyLater(released);
    delete m_session;
    m_session = nullptr;
}

std::pair<int, QString> PlayCtrlBar::take_start_bit()
{
    std::pair<int, QString> bit{m_startCode, m_startText};
    m_startCode = 0;
    m_startText = "";
    return bit;
}

void PlayCtrlBar::stop()
{
    ++m_startNumber;
    if (m_metaReader)
        m_metaReader->abandon();
    qDebug() << " ---------------- stop times:" << ++m_stopCount;
    destroy_player();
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
    const int start = m_startNumber;
    m_lastUrl = url;
    m_lastCourse = lessonCourse;
    m_view->show_start_page(true, true);

    tree::ItemData* item = lessonCourse->find_item_by_url(url);
    if (!item) {
        zr::MessageBox::information(this, tr("提示"), tr("未查询到对应加密视频！"), {tr("确定")});
        return;
    }
    if (!isOnline(url))
        item->play_url = url;
    if (item->play_url.isEmpty())
        item->play_url = signed_play_url(url, lessonCourse, start);
    if (!is_current(start))
        return;

    m_metaReader = NetMgr::instance()->create<ReadMetaNet>();
    connect(m_metaReader, &ReadMetaNet::sg_meta, this, &PlayCtrlBar::slot_startMeta);
    connect(m_metaReader, &ReadMetaNet::sg_replay, this, &PlayCtrlBar::slot_replay);
    m_metaReader->start(lessonCourse, item, item->play_url, start);
}

// The request shows its own failure; an empty URL then fails the meta read.
QString PlayCtrlBar::signed_play_url(const QString& url, CourseData* course, int start)
{
    GetSignedUrl* request = NetMgr::instance()->create<GetSignedUrl>();
    request->start(url, course->student_id, course->account_id, course->token, false);
    request->wait_answer();
    return is_current(start) ? request->signed_url : QString();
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
    if (!m_adItem) {
        m_adItem = new AdGraphicsItem;
        m_scene->addItem(m_adItem);
        m_adItem->setZValue(99);
        connect(m_adItem, &AdGraphicsItem::sg_finished, this, &PlayCtrlBar::slot_startCer);
        connect(m_adItem, &AdGraphicsItem::sig_frameSizeChanged, m_view, &GraphicsView::slot_frameSizeChanged);
    }
    m_adItem->set_ad(ad);
    m_adItem->show();
    m_adItem->arm(meta, course, item, url, start);
}

void PlayCtrlBar::slot_startCer(const QString& meta, quintptr course, quintptr item, const QString& url, int start)
{
    if (!is_current(start))
        return;
    if (meta.isEmpty()) {
        zr::MessageBox::information(this, tr("提示"), tr("未读取到加密视频信息！"), {tr("确定")});
        return;
    }
    const CourseData* lessonCourse = courseOf(course);
    m_startCode = itemOf(item)->id;
    m_startText = lessonCourse->token;
    m_markText = lessonCourse->mark_content == "undefined" ? QString("") : lessonCourse->mark_content;
    m_adText = lessonCourse->course_item ? lessonCourse->course_item->remark2 : QString();
    m_markMode = lessonCourse->show_mark;
    slot_startPlayerEx(url);
}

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
    destroy_player();

    m_player = new zr::ZrPlayer;
    const QByteArray engineUrl = url.toUtf8();
    std::string meta;
    try {
        meta = zr::ZrParser::read_meta(engineUrl.constData());
    } catch (const std::exception&) {
    }
    if (meta.empty()) {
        delete m_player;
        m_player = nullptr;
        return;
    }
    m_session = new EngineSession{this, m_startNumber};
    m_player->play_old(engineUrl.toStdString(), make_ctrl_func(), resume_start_us(url), true);
    m_mainWindow->set_title(url);
    m_currentUrl = url;
    slot_refresh_ui(1);
    QTimer::singleShot(1000, this, &PlayCtrlBar::delay_textMark);
    emit sg_start();
}

void PlayCtrlBar::slot_replay()
{
    slot_startPlayerAsy(m_lastUrl, reinterpret_cast<quintptr>(m_lastCourse));
}

void PlayCtrlBar::slot_startPlayer(const QString&)
{
    slot_replay();
}

void PlayCtrlBar::slot_start_bit(int code, const QString& text)
{
    auto* net = g_mgr ? dynamic_cast<share::INet*>(g_mgr->module("Tunekit")) : nullptr;
    if (net)
        net->start_bit(code, text.toStdString());
}

void PlayCtrlBar::slot_stopPlayer()
{
    stop();
}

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

void PlayCtrlBar::slot_progress(qint64 position, qint64 duration, int start)
{
    if (!is_current(start))
        return;
    save_play_time(m_currentUrl, int(position), int(duration));
    m_time->setText(QString("%1/%2").arg(format_play_time(int(position)), format_play_time(int(duration))));
}

void PlayCtrlBar::slot_msgBox(const QString& text)
{
    zr::MessageBox::information(this, tr("提示"), text, {tr("确定")});
}

void PlayCtrlBar::slot_refresh_ui(Statu_Play state)
{
    m_state = state;
    if (state == 0)
        emit sg_stop();
}

void PlayCtrlBar::delay_textMark()
{
    slot_textMark(m_markText, m_markMode);
}

void PlayCtrlBar::slot_textMark(const QString& text, int mode)
{
    if (!m_caption)
        return;
    if (mode == 0) {
        m_caption->hide();
        return;
    }
    m_caption->show();
    m_caption->show_mark(text, mode);
}

void PlayCtrlBar::slot_mode(int) {}

void PlayCtrlBar::slot_fullscreen_change() {}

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
