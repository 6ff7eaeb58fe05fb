#pragma once

#include <QWidget>

// The left panel: the accounts' category trees and course pages.
class ListForm : public QWidget
{
    Q_OBJECT

public:
    explicit ListForm(QWidget* parent = nullptr);

signals:
    void sg_update_student(const QString& account);
    void sg_mode(int mode);
    // The integer carries the lesson's course.
    void sg_play(const QString& url, quintptr course);

public slots:
    void slot_student(const QString& account, bool loggedIn);
    void slot_play_next(bool next);
    void slot_play_stop();
    void slot_mode(int mode);
    void slot_refresh();
};
