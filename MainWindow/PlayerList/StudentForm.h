#pragma once

#include <QWidget>

// The accounts window.
class StudentForm : public QWidget
{
    Q_OBJECT

public:
    explicit StudentForm(QWidget* parent = nullptr);

    void update_page();

signals:
    void sg_userText(const QString& user);
    void sg_student(const QString& account, bool loggedIn);

public slots:
    void slot_update_student(const QString& account);
    void on_pushButton_addaccount_clicked();
};
