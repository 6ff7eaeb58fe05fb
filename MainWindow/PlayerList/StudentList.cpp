#include "StudentList.h"

#include "Config.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "SecretStore.h"
#include "StudentData.h"
#include "StudentItemForm.h"
#include "StudentLogin.h"

#include <QTimer>

StudentList::StudentList(QWidget* parent)
    : QListWidget(parent)
{
    connect(this, &QListWidget::itemClicked, this, &StudentList::slot_itemClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QTimer::singleShot(1000, this, &StudentList::slot_delay_login);
}

void StudentList::slot_add_item(StudentItemForm* row)
{
    auto* item = new QListWidgetItem(nullptr, QListWidgetItem::Type);
    item->setData(Qt::SizeHintRole, QSize(32, 32));
    addItem(item);
    row->item = item;
    setItemWidget(item, row);
}

void StudentList::slot_itemClicked(QListWidgetItem* item)
{
    auto* row = qobject_cast<StudentItemForm*>(itemWidget(item));
    if (!row)
        return;
    make_current(row);
    StudentData* account = row->student;
    if (account->id == -1)
        NetMgr::instance()->create<StudentLogin>()->start(account->user_name, account->user_pwd);
    else
        emit sg_student(account->user_name, false);
    g_mgr->config->setValue("student_current_item", account->user_name);
}

// A listed, logged-in account that logs in again keeps its row; only its password may have
// changed, and that is saved.
void StudentList::add_student(StudentData* account)
{
    StudentItemForm* reused = nullptr;
    for (StudentData* entry : m_accounts) {
        if (entry->user_name != account->user_name)
            continue;
        if (entry->id != -1) {
            if (entry->user_pwd != account->user_pwd) {
                entry->user_pwd = account->user_pwd;
                save_accounts();
            }
            emit sg_student(entry->user_name, true);
            return;
        }
        reused = entry->item_form;
        m_accounts.removeAll(entry);
        break;
    }
    m_accounts.append(account);
    row_for(account, reused);
    if (account->id == -1)
        return;
    make_current(account->item_form);
    emit sg_student(account->user_name, false);
    save_accounts();
}

void StudentList::row_for(StudentData* account, StudentItemForm* reused)
{
    StudentItemForm* row = reused;
    if (!row) {
        row = new StudentItemForm;
        connect(row, &StudentItemForm::sg_delete, this, &StudentList::slot_delete);
        slot_add_item(row);
    }
    account->item_form = row;
    row->set_student(account);
}

void StudentList::make_current(StudentItemForm* row)
{
    if (m_current)
        m_current->set_checked(false);
    row->set_checked(true);
    m_current = row;
}

void StudentList::save_accounts()
{
    QStringList saved;
    for (const StudentData* account : m_accounts)
        saved << account->user_name << SecretStore::instance().protect(account->user_name, account->user_pwd);
    if (m_accounts.size() == 1)
        g_mgr->config->setValue("student_current_item", m_accounts.first()->user_name);
    g_mgr->config->setValue("student_list", saved);
}

void StudentList::slot_delete(QListWidgetItem* item)
{
    auto* row = qobject_cast<StudentItemForm*>(itemWidget(item));
    if (!row)
        return;
    m_accounts.removeAll(row->student);
    if (row == m_current) {
        emit sg_student(QString(), false);
        m_current = nullptr;
    }
    save_accounts();
    SecretStore::instance().forget(row->student->user_name);
    row->student->item_form = nullptr;
    removeItemWidget(item);
    delete item;
}

void StudentList::slot_delay_login()
{
    const QVariant saved = g_mgr->config->value("student_list");
    if (saved.isNull())
        return;
    const QStringList elements = saved.toStringList();
    for (int i = 0; i + 1 < elements.size(); i += 2) {
        auto* account = new StudentData;
        account->user_name = elements[i];
        account->user_pwd = SecretStore::instance().reveal(account->user_name, elements[i + 1]);
        add_student(account);
    }
    const QVariant current = g_mgr->config->value("student_current_item");
    if (current.isNull())
        return;
    for (const StudentData* account : m_accounts) {
        if (account->user_name == current.toString()) {
            if (account->item_form && account->item_form->item)
                slot_itemClicked(account->item_form->item);
            return;
        }
    }
}
