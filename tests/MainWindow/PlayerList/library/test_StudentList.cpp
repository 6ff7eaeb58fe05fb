// The accounts list and its saved form, without the network.
#include "Config.h"
#include "LibraryTest.h"
#include "Mgr.h"
#include "ScriptedNet.h"
#include "SecretStore.h"
#include "ServiceSecrets.h"
#include "StudentAddForm.h"
#include "StudentData.h"
#include "StudentForm.h"
#include "StudentItemForm.h"
#include "StudentList.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A Secret Service that keeps its items in memory.
class MemoryService final : public ServiceSecrets
{
public:
    MemoryService()
        : ServiceSecrets("ZrPlayerTest")
    {
    }
    bool store(const QString& account, const QString& password, GCancellable*) override
    {
        m_items.insert(account, password);
        return true;
    }
    std::optional<QString> lookup(const QString& account, GCancellable*) override
    {
        const auto found = m_items.constFind(account);
        return found == m_items.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    void clear(const QString& account, GCancellable*) override { m_items.remove(account); }

private:
    QHash<QString, QString> m_items;
};

// A store of the test's own in place of the edition's while it lives. The wait is generous: these
// tests are about what is saved, not about a slow service.
class StoreInPlace
{
public:
    StoreInPlace(const QString& folder, std::unique_ptr<ServiceSecrets> service)
        : m_store(folder, std::move(service), 10s)
    {
        SecretStore::set_instance(&m_store);
    }
    ~StoreInPlace() { SecretStore::set_instance(nullptr); }

private:
    SecretStore m_store;
};

StudentData* loggedIn(const QString& name, const QString& password)
{
    auto* student = new StudentData;
    student->id = 5;
    student->user_name = name;
    student->user_pwd = password;
    return student;
}

QStringList savedList()
{
    return g_mgr->config->value("student_list").toStringList();
}

QString savedPassword(const QString& name)
{
    const QStringList saved = savedList();
    const qsizetype at = saved.indexOf(name);
    return at >= 0 && at + 1 < saved.size() ? SecretStore::instance().reveal(name, saved[at + 1]) : QString("<none>");
}

QString settingsText()
{
    g_mgr->config->sync();
    QFile file(g_mgr->config->path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class Accounts : public LibraryTest
{
protected:
    void deleteRow(int index) { row(index)->findChild<QPushButton*>("pushButton_student_del")->click(); }
    StudentItemForm* row(int index) { return qobject_cast<StudentItemForm*>(m_list.itemWidget(m_list.item(index))); }
    bool checked(int index) { return row(index)->findChild<QRadioButton*>("radioButton_checked")->isChecked(); }

    StudentList m_list;
};

// The accounts window, which restores the saved accounts once it is built.
class AccountsWindow : public LibraryTest
{
};

} // namespace

TEST_F(Accounts, ReAddingALoggedInAccountKeepsItsRowAndStoresItsNewPassword)
{
    QSignalSpy students(&m_list, &StudentList::sg_student);
    m_list.add_student(loggedIn("gina", "first-password"));
    ASSERT_EQ(m_list.count(), 1);
    EXPECT_TRUE(checked(0));
    EXPECT_EQ(students.takeFirst(), (QVariantList{"gina", false}));
    EXPECT_EQ(g_mgr->config->value("student_current_item").toString(), "gina");
    EXPECT_EQ(savedPassword("gina"), "first-password");

    m_list.add_student(loggedIn("gina", "second-password"));
    EXPECT_EQ(m_list.count(), 1);
    EXPECT_EQ(students.takeFirst(), (QVariantList{"gina", true}));
    EXPECT_EQ(savedPassword("gina"), "second-password");
    const QString settings = settingsText();
    EXPECT_FALSE(settings.isEmpty());
    EXPECT_FALSE(settings.contains("first-password"));
    EXPECT_FALSE(settings.contains("second-password"));
}

// What is checked, what the title shows and what the next start selects are the same account,
// whether a new account logs in or a listed one logs in again.
TEST_F(Accounts, TheCheckedRowTheTitleAndTheSavedCurrentAccountAgree)
{
    QSignalSpy students(&m_list, &StudentList::sg_student);
    m_list.add_student(loggedIn("jack", "jack-password"));
    m_list.add_student(loggedIn("jill", "jill-password"));
    const struct {
        const char* added;
        int checkedRow;
        bool update;
    } steps[] = {{nullptr, 1, false}, {"jack", 0, true}, {"jill", 1, true}};
    for (const auto& step : steps) {
        if (step.added)
            m_list.add_student(loggedIn(step.added, QString(step.added) + "-password"));
        const QString shown = students.last()[0].toString();
        SCOPED_TRACE(shown.toStdString());
        EXPECT_EQ(students.last()[1].toBool(), step.update);
        EXPECT_TRUE(checked(step.checkedRow));
        EXPECT_FALSE(checked(1 - step.checkedRow));
        EXPECT_EQ(row(step.checkedRow)->student->user_name, shown);
        EXPECT_EQ(g_mgr->config->value("student_current_item").toString(), shown);
    }
}

TEST_F(Accounts, DeletingTheCurrentRowAnnouncesNoAccountAndDropsItsEntry)
{
    m_list.add_student(loggedIn("hank", "hank-password"));
    m_list.add_student(loggedIn("ivy", "ivy-password"));
    ASSERT_EQ(m_list.count(), 2);
    EXPECT_FALSE(checked(0));
    EXPECT_TRUE(checked(1));
    QSignalSpy students(&m_list, &StudentList::sg_student);

    deleteRow(1);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, "是否确认删除当前帐号？");
    EXPECT_EQ(m_boxes[0].buttons, (QStringList{"删除", "取消"}));
    EXPECT_EQ(m_list.count(), 1);
    EXPECT_EQ(students.takeFirst(), (QVariantList{"", false}));
    EXPECT_EQ(savedList().size(), 2);
    EXPECT_EQ(savedPassword("ivy"), "<none>");
    EXPECT_EQ(savedPassword("hank"), "hank-password");
}

TEST_F(Accounts, AnsweringCancelToTheDeleteQuestionChangesNothing)
{
    m_list.add_student(loggedIn("jack", "jack-password"));
    zr::MessageBox::setHook([](const zr::MessageBox::Call&) { return 1; });
    deleteRow(0);
    EXPECT_EQ(m_list.count(), 1);
    EXPECT_EQ(savedPassword("jack"), "jack-password");
}

TEST_F(Accounts, PlainPasswordsSavedEarlierAreReadAndSavedProtected)
{
    g_mgr->config->setValue("student_list", QStringList{"kim", "kim-plain-1", "lee", "lee-plain-2", "odd"});
    g_mgr->config->setValue("student_current_item", QVariant());
    StudentList restored;
    ASSERT_TRUE(QTest::qWaitFor([&] { return restored.count() == 2; }, 5000));
    restored.save_accounts();
    EXPECT_EQ(savedList().size(), 4);
    EXPECT_EQ(savedPassword("kim"), "kim-plain-1");
    EXPECT_EQ(savedPassword("lee"), "lee-plain-2");
    EXPECT_FALSE(settingsText().contains("plain-"));
}

// Each seal has a fresh nonce, so an account whose text stays the same was not sealed again.
TEST_F(Accounts, SavingTheListProtectsAgainOnlyTheAccountWhosePasswordChanged)
{
    m_list.add_student(loggedIn("nina", "nina-password"));
    const QString nina = savedList().value(1);
    m_list.add_student(loggedIn("otto", "otto-password-1"));
    const QString otto = savedList().value(3);
    m_list.add_student(loggedIn("otto", "otto-password-2"));

    const QStringList saved = savedList();
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved[1], nina);
    EXPECT_NE(saved[3], otto);
    EXPECT_EQ(savedPassword("nina"), "nina-password");
    EXPECT_EQ(savedPassword("otto"), "otto-password-2");
}

// A password that cannot be opened today (its keyring locked, its key replaced) keeps its saved
// text, instead of being saved again as an empty password that no later run could undo.
TEST_F(Accounts, ASavedPasswordThatCannotBeOpenedKeepsItsSavedText)
{
    const QString unopenable = "gcm:" + QByteArray(40, 'x').toBase64();
    g_mgr->config->setValue("student_list", QStringList{"kim", unopenable});
    g_mgr->config->setValue("student_current_item", QVariant());
    StudentList restored;
    ASSERT_TRUE(QTest::qWaitFor([&] { return restored.count() == 1; }, 5000));
    restored.add_student(loggedIn("lee", "lee-password"));

    const QStringList saved = savedList();
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved.mid(0, 2), (QStringList{"kim", unopenable}));
    EXPECT_EQ(savedPassword("lee"), "lee-password");
}

TEST_F(Accounts, WhenNoStoreCanKeepAPasswordTheUserIsToldAndTheAccountIsNotSaved)
{
    const StoreInPlace nowhere(QString(), nullptr);
    m_list.add_student(loggedIn("max", "max-password"));
    EXPECT_EQ(m_list.count(), 1);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].title, "提示");
    EXPECT_TRUE(m_boxes[0].text.contains("max")) << m_boxes[0].text.toStdString();
    EXPECT_EQ(savedList(), QStringList());

    // Told once: saving again for another account asks only about that one.
    m_list.add_student(loggedIn("ned", "ned-password"));
    ASSERT_EQ(m_boxes.size(), 2);
    EXPECT_TRUE(m_boxes[1].text.contains("ned")) << m_boxes[1].text.toStdString();
    EXPECT_EQ(savedList(), QStringList());
}

// Deleting an account removes its item from the service, so adding it again must store the
// password again rather than reuse the reference of the removed item.
TEST_F(Accounts, AnAccountDeletedAndAddedAgainHasItsPasswordKeptAgain)
{
    const QString folder = TestEnvironment::root() + "/memory-service";
    QDir().mkpath(folder);
    const StoreInPlace service(folder, std::make_unique<MemoryService>());
    m_list.add_student(loggedIn("pia", "pia-password"));
    ASSERT_EQ(savedList(), (QStringList{"pia", "secret-service:pia"}));
    deleteRow(0);
    ASSERT_EQ(m_list.count(), 0);

    m_list.add_student(loggedIn("pia", "pia-password"));
    EXPECT_EQ(savedPassword("pia"), "pia-password");
}

// The account's name comes from the platform: it is shown as it is written, never as markup.
TEST_F(Accounts, TheAccountNameIsShownAsPlainText)
{
    const QString markup = "<img src=\"file:///tmp/x.png\"><b>kim</b>";
    m_list.add_student(loggedIn(markup, "kim-password"));
    ASSERT_EQ(m_list.count(), 1);
    auto* name = row(0)->findChild<QLabel*>("label_student_name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), markup);
}

// A keyring that is locked or too slow gives no password. Sent empty, it would be refused on
// every click until the user deleted the account; instead the user is told and asked for it.
TEST_F(AccountsWindow, ASavedPasswordThatCannotBeReadIsAskedForInsteadOfSentEmpty)
{
    ScriptedNet& net = ScriptedNet::install();
    net.reset();
    net.script("StudentLogin", false, "用户名或密码错误");
    const QString unreadable = "gcm:" + QByteArray(40, 'x').toBase64();
    g_mgr->config->setValue("student_list", QStringList{"kim", unreadable});
    g_mgr->config->setValue("student_current_item", "kim");
    const auto logins = [&net] {
        const std::vector<ScriptedNet::Call> calls = net.calls();
        return std::count_if(calls.begin(), calls.end(), [](const ScriptedNet::Call& call) {
            return call.operation == "StudentLogin";
        });
    };

    StudentForm accounts;
    auto* rows = accounts.findChild<StudentList*>("listWidget");
    StudentAddForm* dialog = accounts.student_form();
    const auto field = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(name)->text(); };
    // The saved current account is clicked a second after the start, and clicked again later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.isEmpty(); }, 5000));
    dialog->close();
    rows->slot_itemClicked(rows->item(0));
    ASSERT_EQ(boxTexts(), QStringList(2, "无法读取帐号“kim”保存的密码，请重新输入密码。"));
    EXPECT_EQ(logins(), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(field("lineEdit_student_account"), "kim");
    EXPECT_EQ(field("lineEdit_student_pwd"), "");

    // The password typed again is the one sent; the account stays, saved as it was.
    dialog->set_account("kim", "kim-password");
    dialog->findChild<QPushButton*>("pushButton_student_add")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_boxes.size() == 3; }, 10000));
    ASSERT_EQ(logins(), 1);
    EXPECT_NE(net.calls().back().request.find("\"password\" : \"kim-password\""), std::string::npos)
        << net.calls().back().request;
    EXPECT_EQ(rows->count(), 1);
    EXPECT_EQ(savedList(), (QStringList{"kim", unreadable}));
    ScriptedNet::uninstall();
}
