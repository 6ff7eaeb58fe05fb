#pragma once

#include <QWidget>

namespace Ui {
class CategoryListForm;
}

// The category page: the category tree of the account last chosen, or an empty page, and the
// refresh button.
class CategoryListForm final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshPauseMs = 3000;

    explicit CategoryListForm(QWidget* parent = nullptr);
    ~CategoryListForm() override;

signals:
    void sg_showCourse(const QString& user_name, int id, const QString& path);
    void sg_update_student(const QString& user_name);

public slots:
    // Shows the account's tree, built on first use or again with `update`.
    void slot_student(const QString& user_name, bool update);
    void slot_course(int id, const QString& path);
    void slot_refresh();
    void on_pushButton_refresh_clicked();
    void kill_timer();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void show_empty_page();

    Ui::CategoryListForm* ui;
    QString m_account;
    bool m_busy = false;
    int m_timerId = 0;
};
