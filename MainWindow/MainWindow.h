#pragma once

#include <QMainWindow>

class DialogAbout;
class GraphicsView;
class PlayCtrlBar;
class QGraphicsScene;
class QMenu;
class QVBoxLayout;
class Renewlib;
class SettingForm;
class StudentForm;
class TitleBar;

namespace Ui {
class MainWindow;
}

namespace zr {
class SkinWidget;
}

// The player's main window: the video view and the list panel in a splitter above the control
// bar, the windowed and full-screen layouts, the main menu and the dialogs.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void post_switch_window();
    bool is_full_screen() const;
    void set_title(const QString& pathOrUrl);
    void show_open_button(bool visible);
    QString download_dir();
    bool check_first_init();
    void connect_skin(zr::SkinWidget* frame);
    void show_controls(bool show);
    void show_cursor(bool show);
    QMenu* main_menu();

signals:
    void sg_active();
    void sg_resize(int width, int height);
    void sg_userText(const QString& user);

public slots:
    void slot_switch_window();
    void slot_mouse_move();
    void slot_hide_list(bool hide);
    void slot_play_ex(const QString& url, quintptr course);
    void slot_active_play(const QString& message);
    void slot_about(const QPoint& pos);
    void slot_show_about();
    void slot_new_version();
    void slot_setting();
    void slot_UserLogin(bool);

private slots:
    void slot_update_scene_size(int width, int height);
    void slot_delay_resize();
    void slot_error(const QString& text, bool quit);
    void slot_delay_splitter();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void init_view();
    void wire();
    void init_dialogs();
    SettingForm* settings_page();
    StudentForm* account_window();
    void init_updater();
    void switch_layout(bool enter);
    void set_window_full_screen(bool on);
    void append_row(QWidget* widget);
    void idle_tick();

    Ui::MainWindow* ui;
    GraphicsView* view = nullptr;
    QGraphicsScene* scene = nullptr;
    PlayCtrlBar* bar = nullptr;
    TitleBar* titleBar = nullptr;
    StudentForm* studentForm = nullptr;
    SettingForm* settingForm = nullptr;
    Renewlib* updater = nullptr;
    int idleTimerId = 0;
    QVBoxLayout* overlayLayout = nullptr;
    bool shownByMouse = false;
    bool fullScreen = false;
    int keepAwakeTimerId = 0;
    bool resizeOnNextFrame = false;
    int pendingWidth = 0;
    int pendingHeight = 0;
};

// The updater's callback: keeps the user's choice to ignore updates in the settings store.
void save_update_ignore(void* user, bool ignore);
