#pragma once

#include <QWidget>

#include <memory>

class HttpDownload;
class QAction;
struct CourseData;

namespace Ui {
class PlayItemWidget;
}

namespace tree {
struct ItemData;
}

// One row of a course's lessons: the name, the download button and the download progress,
// as text and as a bar painted behind the row. It owns the lesson's download and runs its
// states; a downloaded lesson plays from the button. Only lessons of a course watched from
// downloaded files have a download.
class PlayItemWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayItemWidget)

public:
    enum State { NotDownloaded = 0, Downloading = 1, Paused = 2, Downloaded = 4, Failed = 5 };

    PlayItemWidget(CourseData* course, tree::ItemData* item, QWidget* parent = nullptr);
    ~PlayItemWidget() override;

    void refresh_button();
    void set_current(bool on);
    // Not downloaded again, after the lesson's file was deleted; the caller refreshes the button.
    void reset_state();
    QString path() const;
    int state() const { return m_state; }
    bool queued() const;
    HttpDownload* download() const { return m_download.get(); }
    int take_slot();
    void release_slot();

    // The row of the lesson played last; null before the first.
    static PlayItemWidget* current_row();

signals:
    // Play the downloaded lesson; `item` carries its tree::ItemData.
    void sg_play(const QString& path, quintptr item);

public slots:
    void on_toolButton_download_clicked();
    void slot_progress(int done, int total);
    void slot_finished();
    void slot_failed();
    void slot_del();
    void slot_open_dir();
    void slot_timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool is_file() const;
    bool is_downloadable() const;
    bool has_lesson_file() const;
    void show_part_progress();
    void begin_download();
    void leave_queue();
    // Opens the folder on the desktop; tells the user when nothing opens it.
    void open_folder(const QString& folder);

    std::unique_ptr<Ui::PlayItemWidget> ui;
    int m_state = NotDownloaded;
    tree::ItemData* m_item = nullptr;
    int m_percent = 0;
    std::unique_ptr<HttpDownload> m_download;
    int m_slot = -1;
    bool m_current = false;
    QAction* m_deleteAction = nullptr;
    QAction* m_openAction = nullptr;
    bool m_clickLock = false;
};

// Whether this is the program's first start with its settings.
bool check_first_init();
