#pragma once

#include "HVTree.h"

#include <QWidget>

class QAction;
class QMenu;

namespace Ui {
class ListForm;
}

// The left panel: the accounts' category trees and course pages. Every lesson on its way to
// the player passes here; the panel remembers the lesson tree that sent it and asks that tree
// for the next, the previous or the same lesson.
class ListForm final : public QWidget
{
    Q_OBJECT

public:
    // At the end of a video.
    enum PlayMode { Sequential = 0, Single = 1 };

    explicit ListForm(QWidget* parent = nullptr);
    ~ListForm() override;

    int play_mode() const { return m_mode; }

signals:
    void sg_mode(int mode);
    // The integer carries the lesson's course.
    void sg_play(const QString& url, quintptr course);
    void sg_update_student(const QString& user_name);

public slots:
    void slot_play_next(bool next);
    void slot_play_stop();
    void slot_mode(int mode);
    void slot_showCourse(const QString& user_name, int id, const QString& path);
    void slot_back();
    void slot_student(const QString& user_name, bool update);
    void slot_play(const QString& url, quintptr course, HVTree* tree);
    void slot_refresh();
    void on_toolButton_order_clicked();
    void on_pushButton_net_clicked();
    void on_pushButton_local_clicked();

private:
    void make_order_actions();
    void choose_mode(int mode);

    Ui::ListForm* ui;
    int m_mode = Sequential;
    HVTree* m_tree = nullptr;
    QList<QAction*> m_orderActions;
    QAction* m_single = nullptr;
    QAction* m_sequential = nullptr;
};
