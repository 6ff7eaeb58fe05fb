#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "AppData.h"
#include "AppExit.h"
#include "Common.h"
#include "Config.h"
#include "DialogAbout.h"
#include "GData.h"
#include "GraphicsView.h"
#include "HttpDownload.h"
#include "ListForm.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "PlayCtrlBar.h"
#include "Renewlib.h"
#include "SettingForm.h"
#include "SkinWidget.h"
#include "StudentForm.h"
#include "TitleBar.h"
#include "WinTools.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

// A dialog's frame: resizable, with neither maximise, minimise nor menu button, modal.
void decorateDialogFrame(zr::SkinWidget* frame)
{
    frame->setResizable(true);
    frame->setMaxVisible(false);
    frame->setMinVisible(false);
    frame->setOtherVisible(false);
    frame->setWindowModality(Qt::ApplicationModal);
}

zr::SkinWidget* dialogFrame(QWidget* content)
{
    zr::SkinWidget* frame = g_mgr->createSkinForm(content, false, false);
    decorateDialogFrame(frame);
    return frame;
}

// A signed URL is a credential: the title shows an online lesson without its query.
QString displayedTitle(const QString& pathOrUrl)
{
    if (!zr::Common::isOnlineUrl(pathOrUrl))
        return pathOrUrl;
    return QUrl(pathOrUrl).toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

} // namespace

void save_update_ignore(void* user, bool ignore)
{
    static_cast<zr::Config*>(user)->setValue("cfg_update_ignore", ignore);
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    init_view();

    idleTimerId = startTimer(2000);
    keepAwakeTimerId = startTimer(50000);
    setWindowIcon(QIcon(tr(":/different/%1/logo.png").arg(g_mgr->appData->appname())));
    // The settings page, the account window and the updater are not part of the first window:
    // they are built at the first turn of the event loop, once the window has been shown.
    QTimer::singleShot(0, this, &MainWindow::init_dialogs);
    // Running downloads write out and close their part files before the program ends.
    zr::AppExit::addHandler([] { HttpDownload::stop_all(); });
}

void MainWindow::init_dialogs()
{
    settings_page();
    account_window();
    init_updater();
}

SettingForm* MainWindow::settings_page()
{
    if (settingForm)
        return settingForm;
    settingForm = new SettingForm(nullptr);
    settingForm->setMinimumSize(520, 180);
    settingForm->setWindowTitle(tr("下载设置"));
    dialogFrame(settingForm);
    connect(settingForm, &SettingForm::sg_refresh, ui->widget_playlist, &ListForm::slot_refresh);
    return settingForm;
}

StudentForm* MainWindow::account_window()
{
    if (studentForm)
        return studentForm;
    studentForm = new StudentForm(nullptr);
    dialogFrame(studentForm);
    connect(studentForm, &StudentForm::sg_userText, this, &MainWindow::sg_userText);
    connect(studentForm, &StudentForm::sg_student, ui->widget_playlist, &ListForm::slot_student);
    connect(ui->widget_playlist, &ListForm::sg_update_student, studentForm, &StudentForm::slot_update_student);
    connect(view, &GraphicsView::sg_open, studentForm, &StudentForm::on_pushButton_addaccount_clicked);
    return studentForm;
}

MainWindow::~MainWindow()
{
    delete updater;
    delete ui;
}

void MainWindow::init_view()
{
    view = ui->graphicsView;
    scene = new QGraphicsScene;
    view->set_scene(scene);
    connect(view, &GraphicsView::sg_mouseMove, this, &MainWindow::slot_mouse_move);
    connect(view, &GraphicsView::sg_frameSizeChanged, this, &MainWindow::slot_update_scene_size);
    connect(view, &GraphicsView::sg_list, this, &MainWindow::slot_hide_list);
    view->setFrameShape(QFrame::NoFrame);

    titleBar = new TitleBar(nullptr);
    bar = ui->playctrlbar;
    bar->set_view(this, view, scene);
    wire();
    // The player's keys reach the bar wherever the focus is in this window.
    qApp->installEventFilter(bar);
    setWindowTitle(g_mgr->appData->app_chinese_name());
    bar->setFixedHeight(bar->height());
    QTimer::singleShot(10, this, &MainWindow::slot_delay_splitter);
}

void MainWindow::wire()
{
    ListForm* list = ui->widget_playlist;
    connect(view, &GraphicsView::sg_pre_next, list, &ListForm::slot_play_next);
    connect(bar, &PlayCtrlBar::sg_callback_stop, list, &ListForm::slot_play_stop);
    connect(bar, &PlayCtrlBar::sg_mode, list, &ListForm::slot_mode);
    connect(list, &ListForm::sg_mode, bar, &PlayCtrlBar::slot_mode);
    connect(list, &ListForm::sg_play, this, &MainWindow::slot_play_ex);
    connect(bar, &PlayCtrlBar::sg_play_next, list, &ListForm::slot_play_next);
    connect(view, &GraphicsView::sg_screenChange, bar, &PlayCtrlBar::slot_fullscreen_change);
    connect(bar, &PlayCtrlBar::sg_stop, view, &GraphicsView::slot_stop);
    connect(bar, &PlayCtrlBar::sg_start, view, &GraphicsView::slot_start);
}

void MainWindow::init_updater()
{
    const zr::AppData* edition = g_mgr->appData;
    if (!edition->update())
        return;
    const bool ignore = g_mgr->config->value("cfg_update_ignore").toBool();
    updater = new Renewlib;
    // Esc confirms: only the ignore button changes anything.
    updater->setPrompt([](const QString& title, const QString& text, const QStringList& buttons) {
        return zr::MessageBox::information(nullptr, title, text, buttons, 0);
    });
    updater->init(edition->appname(), edition->version(), edition->others("cer_addr"), ignore,
                  save_update_ignore, g_mgr->config);
}

void MainWindow::connect_skin(zr::SkinWidget* frame)
{
    connect(frame, &zr::SkinWidget::sg_about, this, &MainWindow::slot_about);
    connect(frame, &zr::SkinWidget::sg_user, this, &MainWindow::slot_UserLogin);
    connect(this, &MainWindow::sg_active, frame, &zr::SkinWidget::slot_showNormal);
    connect(this, &MainWindow::sg_resize, frame, &zr::SkinWidget::slot_resize);
    connect(this, &MainWindow::sg_userText, frame, &zr::SkinWidget::slot_UserText);
}

void MainWindow::post_switch_window()
{
    QMetaObject::invokeMethod(this, "slot_switch_window", Qt::QueuedConnection);
}

bool MainWindow::is_full_screen() const
{
    return fullScreen;
}

void MainWindow::set_title(const QString& pathOrUrl)
{
    titleBar->set_title(displayedTitle(pathOrUrl));
}

void MainWindow::show_open_button(bool visible)
{
    view->set_open_visible(visible);
}

QString MainWindow::download_dir()
{
    return settings_page()->download_dir();
}

bool MainWindow::check_first_init()
{
    const bool initialised = settings_page()->first_init();
    if (!initialised)
        slot_setting();
    return initialised;
}

void MainWindow::show_cursor(bool show)
{
    if (show) {
        QApplication::restoreOverrideCursor();
        return;
    }
    if (!QApplication::overrideCursor() && !ui->widget_playlist->isVisible())
        QApplication::setOverrideCursor(Qt::BlankCursor);
}

// In full screen the title strip comes and goes with the bar.
void MainWindow::show_controls(bool show)
{
    show_cursor(show);
    if (fullScreen) {
        shownByMouse = show;
        bar->setVisible(show);
        titleBar->setVisible(show);
    } else {
        bar->show();
        titleBar->hide();
    }
}

QMenu* MainWindow::main_menu()
{
    static QMenu* menu = nullptr;
    if (menu)
        return menu;
    const Language& texts = g_gdata->language;
    menu = new QMenu(texts.text(204));
    QAction* settings = menu->addAction(tr("下载设置"));
    connect(settings, &QAction::triggered, this, &MainWindow::slot_setting);
    const zr::AppData* edition = g_mgr->appData;
    if (!edition->company_name().isEmpty()) {
        QAction* about = menu->addAction(texts.text(12));
        connect(about, &QAction::triggered, this, &MainWindow::slot_show_about);
    }
    if (edition->update()) {
        QAction* version = menu->addAction(texts.text(13));
        connect(version, &QAction::triggered, this, &MainWindow::slot_new_version);
    }
    return menu;
}

// Full screen shows the video alone. The list is folded away through the view, so that the
// splitter button shows it folded and opens it again with one click; leaving keeps it folded.
void MainWindow::slot_switch_window()
{
    if (fullScreen) {
        switch_layout(false);
        show_controls(true);
        titleBar->hide();
    } else {
        switch_layout(true);
        view->slot_list_hide(true);
    }
    fullScreen = !fullScreen;
}

void MainWindow::switch_layout(bool enter)
{
    if (enter) {
        set_window_full_screen(true);
        if (!overlayLayout) {
            overlayLayout = new QVBoxLayout;
            overlayLayout->setContentsMargins(0, 0, 0, 0);
            overlayLayout->setSpacing(0);
            overlayLayout->addWidget(titleBar);
            overlayLayout->addLayout(view->overlay_layout());
        }
        overlayLayout->addWidget(bar);
        if (view->layout() != overlayLayout)
            view->setLayout(overlayLayout);
        return;
    }
    titleBar->hide();
    bar->show();
    set_window_full_screen(false);
    append_row(bar);
}

// The frame follows every window-state change of its content. Qt drops a child widget's
// full-screen flag whenever the frame's layout resizes it, so leaving full screen could change
// nothing and the frame would stay full screen: the change is then announced explicitly.
void MainWindow::set_window_full_screen(bool on)
{
    const Qt::WindowStates before = windowState();
    const Qt::WindowStates wanted = on ? (before | Qt::WindowFullScreen) : (before & ~Qt::WindowFullScreen);
    if (wanted != before) {
        setWindowState(wanted);
    } else {
        QWindowStateChangeEvent change(before);
        QCoreApplication::sendEvent(this, &change);
    }
    show();
}

void MainWindow::append_row(QWidget* widget)
{
    auto* layout = static_cast<QGridLayout*>(ui->centralWidget->layout());
    layout->addWidget(widget, layout->rowCount(), 0);
}

void MainWindow::slot_mouse_move()
{
    show_controls(true);
    view->set_splitter_visible(true);
}

void MainWindow::slot_hide_list(bool hide)
{
    ui->widget_playlist->setVisible(!hide);
}

void MainWindow::slot_play_ex(const QString& url, quintptr course)
{
    bar->slot_startPlayerAsy(url, course);
}

void MainWindow::slot_active_play(const QString&)
{
    resizeOnNextFrame = true;
    emit sg_active();
}

void MainWindow::slot_about(const QPoint& pos)
{
    main_menu()->exec(pos);
}

void MainWindow::slot_show_about()
{
    static DialogAbout* dialog = nullptr;
    static zr::SkinWidget* frame = nullptr;
    if (!dialog) {
        dialog = new DialogAbout(nullptr);
        const zr::AppData* edition = g_mgr->appData;
        dialog->set_version(edition->app_chinese_name(), edition->version(), edition->time());
        frame = dialogFrame(dialog);
    }
    frame->setMinimumSize(690, 470);
    decorateDialogFrame(frame);
    dialog->hide();
    dialog->show();
}

void MainWindow::slot_new_version()
{
    if (!g_mgr->appData->update()) {
        zr::MessageBox::information(this, tr("提示"), tr("当前已经是最新版本！"), {tr("确认")});
        return;
    }
    if (updater)
        updater->checkUpdate();
}

void MainWindow::slot_setting()
{
    SettingForm* page = settings_page();
    page->hide();
    page->showNormal();
}

void MainWindow::slot_UserLogin(bool)
{
    StudentForm* accounts = account_window();
    accounts->update_page();
    accounts->hide();
    accounts->show();
}

void MainWindow::slot_update_scene_size(int width, int height)
{
    scene->setSceneRect(-(width / 2), -(height / 2), width, height);
    if (!resizeOnNextFrame)
        return;
    view->slot_list_hide(true);
    pendingWidth = width;
    pendingHeight = height + bar->height();
    resizeOnNextFrame = false;
    QTimer::singleShot(300, this, &MainWindow::slot_delay_resize);
}

void MainWindow::slot_delay_resize()
{
    emit sg_resize(pendingWidth, pendingHeight);
}

void MainWindow::slot_error(const QString& text, bool quit)
{
    QTimer::singleShot(2000, bar, &PlayCtrlBar::slot_stopPlayer);
    zr::MessageBox::information(this, tr("提示"), text, {tr("确定")});
    if (quit)
        QCoreApplication::exit(0);
}

void MainWindow::slot_delay_splitter()
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(ui->graphicsView);
    splitter->addWidget(ui->widget_playlist);
    splitter->setHandleWidth(1);
    splitter->setChildrenCollapsible(false);
    append_row(splitter);
    append_row(bar);
    ui->centralWidget->layout()->setContentsMargins(0, 0, 0, 0);
    ui->centralWidget->layout()->setSpacing(0);
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == idleTimerId)
        idle_tick();
    else if (event->timerId() == keepAwakeTimerId)
        WinTools::instance()->keep_awake();
}

// In full screen the controls go after a tick of grace once the mouse rests outside the bar.
void MainWindow::idle_tick()
{
    bool show = true;
    if (fullScreen && !bar->mouse_inside() && view->start_page_hidden()) {
        if (shownByMouse) {
            shownByMouse = false;
            return;
        }
        show = false;
    }
    show_controls(show);
    view->set_splitter_visible(show);
}
