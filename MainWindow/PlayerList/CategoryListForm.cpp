#include "CategoryListForm.h"

#include "ui_CategoryListForm.h"

#include "GData.h"
#include "StudentData.h"
#include "TreeWidget.h"
#include "UserData.h"

#include <QTimerEvent>

CategoryListForm::CategoryListForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CategoryListForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    show_empty_page();
}

CategoryListForm::~CategoryListForm()
{
    delete ui;
}

void CategoryListForm::show_empty_page()
{
    ui->stackedWidget->setCurrentWidget(ui->page_course_empty);
}

void CategoryListForm::slot_student(const QString& user_name, bool update)
{
    m_account = user_name;
    StudentData* account = g_gdata->userData->find_student(user_name);
    if (!account) {
        show_empty_page();
        return;
    }
    if (TreeWidget* kept = account->tree_widget) {
        if (!update) {
            ui->stackedWidget->setCurrentWidget(kept);
            return;
        }
        ui->stackedWidget->removeWidget(kept);
        kept->set_items({}, QString());
        kept->deleteLater();
        account->tree_widget = nullptr;
    }
    auto* tree = new TreeWidget(nullptr);
    connect(tree, &TreeWidget::sg_showCourse, this, &CategoryListForm::slot_course);
    tree->setObjectName(tr("treeWidget"));
    ui->stackedWidget->addWidget(tree);
    tree->set_items(account->category_items(), QString());
    account->tree_widget = tree;
    tree->account = user_name;
    ui->stackedWidget->setCurrentWidget(tree);
    kill_timer();
}

void CategoryListForm::slot_course(int id, const QString& path)
{
    if (auto* tree = qobject_cast<TreeWidget*>(ui->stackedWidget->currentWidget()))
        emit sg_showCourse(tree->account, id, path);
}

void CategoryListForm::on_pushButton_refresh_clicked()
{
    if (m_account.isEmpty() || m_busy)
        return;
    emit sg_update_student(m_account);
    m_busy = true;
    if (!m_timerId)
        m_timerId = startTimer(kRefreshPauseMs);
}

void CategoryListForm::slot_refresh()
{
    show_empty_page();
    on_pushButton_refresh_clicked();
}

void CategoryListForm::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        kill_timer();
}

void CategoryListForm::kill_timer()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
    m_busy = false;
}
