// The accounts list and its saved form, without the network.
#include "Config.h"
#include "LibraryTest.h"
#include "Mgr.h"
#include "SecretStore.h"
#include "StudentData.h"
#include "StudentItemForm.h"
#include "StudentList.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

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
    StudentItemForm* row(int index) { return qobject_cast<StudentItemForm*>(m_list.itemWidget(m_list.item(index))); }
    bool checked(int index) { return row(index)->findChild<QRadioButton*>("radioButton_checked")->isChecked(); }

    StudentList m_list;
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

TEST_F(Accounts, DeletingTheCurrentRowAnnouncesNoAccountAndDropsItsEntry)
{
    m_list.add_student(loggedIn("hank", "hank-password"));
    m_list.add_student(loggedIn("ivy", "ivy-password"));
    ASSERT_EQ(m_list.count(), 2);
    EXPECT_FALSE(checked(0));
    EXPECT_TRUE(checked(1));
    QSignalSpy students(&m_list, &StudentList::sg_student);

    row(1)->findChild<QPushButton*>("pushButton_student_del")->click();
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
    row(0)->findChild<QPushButton*>("pushButton_student_del")->click();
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
