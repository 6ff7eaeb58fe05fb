/*
 * Links the engine's callback table to the control bar: makes and releases the video item and the
 * audio output, and turns progress and state reports into slot calls on the bar. Progress and stop
 * reports carry the session's start number through the event queue, so a late one can still be
 * told apart by its start. An open failure leaves a flag in the session that the next stop report
 * reads and clears.
 */
#include "playctrlbar_player.h"

#include "GraphicsView.h"
#include "PlayCtrlBar.h"
#include "win_audioimpl.h"
#include "win_renderimpl.h"

#include <QGraphicsScene>

#include <cstdio>

namespace {

PlayCtrlBar* barOf(zr::CtrlFunc* table)
{
    return static_cast<PlayCtrlBar*>(table->user);
}

} // namespace

zr::RenderImpl* create_render(zr::CtrlFunc* table)
{
    PlayCtrlBar* bar = barOf(table);
    if (!bar || !bar->view())
        return nullptr;
    const auto [code, text] = bar->take_start_bit();
    auto* item = new zr::WinRenderImpl(code, text);
    // Queued to the item, so that a report still waiting when the item is released dies with it.
    GraphicsView* view = bar->view();
    QObject::connect(item, &zr::WinRenderImpl::sig_frameSizeChanged, item,
                     [view](QGraphicsItem* shown, int width, int height) { view->slot_frameSizeChanged(shown, width, height); });
    QObject::connect(item, &zr::WinRenderImpl::sig_bit, bar, &PlayCtrlBar::slot_start_bit);
    QObject::connect(bar, &PlayCtrlBar::sg_shot, item, &zr::WinRenderImpl::slot_shot);
    bar->scene()->addItem(item);
    return item;
}

void destroy_render(zr::CtrlFunc* table, zr::RenderImpl* render)
{
    // The cast gives null for a null pointer or another implementation, and then nothing is
    // released.
    auto* item = dynamic_cast<zr::WinRenderImpl*>(render);
    if (!item)
        return;
    // The item disappears at once but is freed only when its event loop reaches the deferred
    // delete; the disconnect keeps a later sg_shot from reaching it in between.
    item->hide();
    QObject::disconnect(barOf(table), &PlayCtrlBar::sg_shot, item, &zr::WinRenderImpl::slot_shot);
    item->deleteLater();
}

zr::AudioImpl* create_audio()
{
    return new zr::WinAudioImpl;
}

void destroy_audio(zr::CtrlFunc*, zr::AudioImpl* audio)
{
    delete audio;
}

void on_progress(zr::CtrlFunc* table, long long position, long long duration)
{
    const auto* session = static_cast<PlayCtrlBar::EngineSession*>(table->state_user);
    // The slot is looked up by name and argument types at run time, so a change to its signature
    // must be repeated here.
    QMetaObject::invokeMethod(barOf(table), "slot_progress", Qt::QueuedConnection, Q_ARG(qint64, position),
                              Q_ARG(qint64, duration), Q_ARG(int, session->start));
}

// The box for a video that cannot be opened blocks the engine until the user has closed it;
// the end report that follows then stops quietly, so the list does not move on.
void on_state(void* user, int state, int, const char* text)
{
    auto* session = static_cast<PlayCtrlBar::EngineSession*>(user);
    std::fprintf(stderr, "##state=%d, err_des=%s\n", state, text ? text : "");
    std::fflush(stderr);
    PlayCtrlBar* bar = session->bar;
    switch (state) {
    case 0:
    case 5:
    case 15:
        return;
    case 1:
        QMetaObject::invokeMethod(bar, session->openFailed ? "slot_failedStop" : "slot_callBackStop",
                                  Qt::QueuedConnection, Q_ARG(int, session->start));
        session->openFailed = false;
        return;
    case 17:
        // The flag is set before the call, which returns only after the slot has finished. A
        // blocking queued call deadlocks if made on the bar's own thread, so this callback must
        // run on another.
        session->openFailed = true;
        QMetaObject::invokeMethod(bar, "slot_msgBox", Qt::BlockingQueuedConnection,
                                  Q_ARG(QString, QString::fromUtf8("打开视频失败，视频不完整或已经损坏。")));
        return;
    default:
        QMetaObject::invokeMethod(bar, "slot_msgBox", Qt::QueuedConnection, Q_ARG(QString, QString::fromUtf8(text)));
    }
}

void on_stats(void*, int quality, int, double fps, double kbps)
{
    std::fprintf(stderr, "##quality=%d, fps=%lf, kbps=%lf\n", quality, fps, kbps);
    std::fflush(stderr);
}
