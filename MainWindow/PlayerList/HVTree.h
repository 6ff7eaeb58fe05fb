#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>

#include <functional>

class PlayItemWidget;
class QUrl;
struct CourseData;

namespace tree {
struct ItemData;
}

// The folders and lessons of one course, up to three levels below it, each row a lesson row
// with its download. It decides how a chosen lesson plays: online, from its downloaded file,
// or, for an attachment, opened on the desktop. A double click plays 500 ms later, so that a
// quick second choice replaces the first; next, previous and replay start from the row played
// last.
class HVTree final : public QTreeWidget
{
    Q_OBJECT

public:
    // What opens attachments on the desktop; tests put a recorder in its place.
    using Opener = std::function<bool(const QUrl&)>;

    explicit HVTree(QWidget* parent = nullptr);

    void set_course(CourseData* course);
    // Whether a double-clicked lesson waits to be played.
    bool play_pending() const { return m_timerId != 0; }

    // An empty opener restores the desktop's.
    static void set_opener(Opener opener);

signals:
    // `url`: the download URL of an online lesson or the path of a downloaded one; `course`
    // carries the lesson's CourseData.
    void sg_play(const QString& url, quintptr course, HVTree* tree);

public slots:
    void slot_itemDoubleClicked(QTreeWidgetItem* row, int column);
    // Plays at once; `item` carries the lesson's tree::ItemData, whose own path is played.
    void slot_play(const QString& path, quintptr item);
    // true: the row below the current one; false: the one above.
    void slot_play_next(bool next);
    void slot_replay();
    // A search result: its folders open and it plays as if double-clicked.
    void slot_playItem(tree::ItemData* item);

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateEditorGeometries() override;

private:
    // The course's rows still to be added, and what adding them looks up.
    struct RowBuild
    {
        qsizetype next = 0;
        bool adding = false;
        int courseLevel = 0;
        QHash<QString, tree::ItemData*> byUuid;
        QHash<const tree::ItemData*, QTreeWidgetItem*> rows;
    };

    void add_rows();
    void finish_rows();
    // The item's new row; null when it gets none.
    QTreeWidgetItem* add_item(tree::ItemData* item);
    void attach_widget(QTreeWidgetItem* row, tree::ItemData* item);
    void show_lessons(QTreeWidgetItem* folder);
    // Widgets for the rows of `rows` in view; the others get theirs when shown or needed.
    void attach_first_widgets(const QList<QTreeWidgetItem*>& rows);
    void attach_shown_widgets();
    // A lesson shown at the top level or in a folder opened once has a row widget, made on
    // first use; other rows have none.
    bool owes_widget(QTreeWidgetItem* row) const;
    PlayItemWidget* row_widget(QTreeWidgetItem* row);
    // The rows shown between `top` and `bottom` (viewport coordinates; the view may lie beyond).
    QList<QTreeWidgetItem*> rows_between(int top, int bottom) const;
    void show_row_widget(QTreeWidgetItem* row, QWidget* widget);
    void play_downloaded(tree::ItemData* item);
    void open_online_attachment(tree::ItemData* item);
    void open_local_attachment(const QString& path);
    // Tells the user when the desktop opens nothing.
    void open_attachment(const QUrl& url);
    void refuse_damaged_file(tree::ItemData* item, qint64 fileSize);
    void tell(const QString& text);

    CourseData* m_course = nullptr;
    QTreeWidgetItem* m_current = nullptr;
    int m_timerId = 0;
    QString m_pendingPath;
    tree::ItemData* m_pendingItem = nullptr;
    QSet<const QTreeWidgetItem*> m_openedFolders;
    QList<QPointer<QWidget>> m_shownWidgets;
    RowBuild m_build;
};
