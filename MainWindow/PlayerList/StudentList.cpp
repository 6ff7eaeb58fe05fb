#include "StudentList.h"

#include "Config.h"
#include "MessageBox.h"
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
    if (account->id != -1)
        emit sg_student(account->user_name, false);
    else if (account->user_pwd.isEmpty())
        ask_password(account->user_name);
    else
        NetMgr::instance()->create<StudentLogin>()->start(account->user_name, account->user_pwd);
}

// An empty password (its keyring locked or too slow to answer) is never sent: the platform would
// refuse it on every click, and only deleting the account would end that.
void StudentList::ask_password(const QString& user_name)
{
    zr::MessageBox::information(this, tr("提示"), tr("无法读取帐号“%1”保存的密码，请重新输入密码。").arg(user_name),
                                {tr("确定")});
    emit sg_password_needed(user_name);
}

// A listed, logged-in account that logs in again keeps its row and becomes the current one, as
// the title shows it; only its password may have changed, and that is saved.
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
            make_current(entry->item_form);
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

// The row checked here, the account the title shows and the one the next start selects agree.
void StudentList::make_current(StudentItemForm* row)
{
    if (m_current)
        m_current->set_checked(false);
    row->set_checked(true);
    m_current = row;
    g_mgr->config->setValue("student_current_item", row->student->user_name);
}

// An account whose password no store can keep is left out: a name saved with an empty password
// would come back as an account that cannot log in.
void StudentList::save_accounts()
{
    QStringList saved;
    for (const StudentData* account : m_accounts) {
        const QString element = saved_element(account);
        if (!element.isEmpty())
            saved << account->user_name << element;
    }
    if (m_accounts.size() == 1)
        g_mgr->config->setValue("student_current_item", m_accounts.first()->user_name);
    g_mgr->config->setValue("student_list", saved);
}

// Only a password that changed is protected again, so saving the list never touches the other
// accounts' secrets; a saved one that could not be opened keeps its element for a later run.
QString StudentList::saved_element(const StudentData* account)
{
    const auto known = m_saved.constFind(account->user_name);
    if (known != m_saved.cend() && known->password == account->user_pwd)
        return known->element;
    const QString element = SecretStore::instance().protect(account->user_name, account->user_pwd);
    m_saved.insert(account->user_name, {account->user_pwd, element});
    if (element.isEmpty())
        zr::MessageBox::information(this, tr("提示"),
                                    tr("无法安全保存帐号“%1”的密码，下次启动时需要重新添加该帐号。").arg(account->user_name),
                                    {tr("确定")});
    return element;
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
    m_saved.remove(row->student->user_name);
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
        if (SecretStore::is_protected(elements[i + 1]))
            m_saved.insert(account->user_name, {account->user_pwd, elements[i + 1]});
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
