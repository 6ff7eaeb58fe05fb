/*
 * Logs accounts in through a scripted network and checks the request sent, the account and course
 * records built from the reply, and the library request that follows. A good login ends in two
 * steps: wait_answer() covers the login reply, and sg_student of the user data reports the account
 * once its library has arrived. Tests that look at the library or the report have to wait for
 * both. Accounts are then looked up by name in the global g_gdata, while refused logins are judged
 * by their boxes and an unchanged number of accounts.
 */
#include "AppData.h"
#include "CourseData.h"
#include "GData.h"
#include "LibraryTest.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "RequestJson.h"
#include "ScriptedNet.h"
#include "StudentData.h"
#include "StudentLogin.h"
#include "UserData.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A library with a single category node, which gives the account one entry in its items.
const char* const kLibrary = R"({"files_tree":{"children":[{"myself":{"uuid":"c6","category":6,"name":"分类"}}]}})";

class Login : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_net = &ScriptedNet::install();
        m_net->reset();
        // Scripted for the whole fixture, because a successful login requests the library by
        // itself. The login replies differ and are scripted by the tests.
        m_net->script("GetStudentList", true, kLibrary);
    }

    void TearDown() override
    {
        m_net->reset();
        LibraryTest::TearDown();
    }

    // Logs in with the reply and waits until the account's library, if any, has arrived.
    StudentLogin* login(const QString& name, const std::string& reply, QList<QVariantList>* reports = nullptr)
    {
        m_net->script("StudentLogin", true, reply);
        // The spy has to exist before start(), or an early report would be missed and the wait
        // below would run out.
        QSignalSpy students(g_gdata->userData, &UserData::sg_student);
        auto* request = NetMgr::instance()->create<StudentLogin>();
        request->start(name, "typed-password");
        EXPECT_TRUE(request->wait_answer(5000));
        // A refused login adds no account and sends no report, so waiting for one would only use
        // up the five seconds.
        if (g_gdata->userData->find_student(name)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !students.isEmpty(); }, 5000));
        }
        // QSignalSpy is itself a list of argument lists; it is copied out because the spy ends
        // with this function.
        if (reports)
            *reports = students;
        return request;
    }

    // The name goes in unescaped, so it must not hold quotes or backslashes. The extra text is put
    // right before the closing brace and has to begin with a comma to keep the JSON valid.
    static std::string accountReply(const std::string& name, const std::string& extra = {})
    {
        return R"({"acc_info":{"id":5,"account_id":70,"user_name":")" + name + R"("},"token":"tok","student_courses":[])"
               + extra + "}";
    }

    ScriptedNet* m_net = nullptr;
};

} // namespace

TEST_F(Login, SendsTheAccountAndTheEditionAsStyledJson)
{
    // This reply holds no account, so no library request follows and the login stays the one
    // recorded call.
    m_net->script("StudentLogin", true, R"({"errmsg":""})");
    auto* request = NetMgr::instance()->create<StudentLogin>();
    // The quote and the line break have to be escaped on the way out and read back unchanged
    // below.
    request->start("学生甲", "p\"w\n1");
    ASSERT_TRUE(request->wait_answer(5000));

    const std::vector<ScriptedNet::Call> calls = m_net->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "StudentLogin");
    EXPECT_EQ(calls[0].request, request->request_json());
    // Shows the indented form. The line break of the password cannot satisfy this check, since
    // JSON writes it as a backslash and an n.
    EXPECT_NE(calls[0].request.find('\n'), std::string::npos);
    EXPECT_NE(calls[0].request.find("学生甲"), std::string::npos);
    EXPECT_EQ(calls[0].extra, std::to_string(g_mgr->appData->app_custom_id()));

    const Json::Value sent = requestJson(calls[0].request);
    EXPECT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent["username"].asString(), "学生甲");
    EXPECT_EQ(sent["password"].asString(), "p\"w\n1");
    // The type is checked apart from the value, because asInt() would also turn true into 1.
    EXPECT_TRUE(sent["platform"].isInt());
    EXPECT_EQ(sent["platform"].asInt(), 1);
    EXPECT_EQ(sent["app_version"].asString(), g_mgr->appData->version().toStdString());
    EXPECT_EQ(sent["describe"].asString(), "zr version.");
}

TEST_F(Login, GoodReplyBuildsTheAccountAndItsCoursesAndFetchesTheLibrary)
{
    QList<QVariantList> reports;
    StudentLogin* request = nullptr;
    {
        // The password in the reply differs from the typed one to show which of them is kept. The
        // second course brings just its course_id, so its other fields show the defaults beside a
        // fully filled record.
        m_net->script("StudentLogin", true, R"({
            "acc_info": {"id": 11, "account_id": 70, "platform": 3, "user_name": "alice",
                         "user_pwd": "from-reply", "user_num": "S-001"},
            "token": "tok-1",
            "student_courses": [
                {"course_id": 42, "account_id": 70, "id": 900, "platform": 2, "play_type": 1,
                 "score": 88, "show_mark": 2, "student_id": 11, "mark_content": "水印"},
                {"course_id": 43}
            ]})");
        QSignalSpy students(g_gdata->userData, &UserData::sg_student);
        request = NetMgr::instance()->create<StudentLogin>();
        QSignalSpy finished(request, qOverload<int>(&NetObject::sg_finished));
        request->start("alice", "typed");
        ASSERT_TRUE(request->wait_answer(5000));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.value(0).value(0).toInt(), request->id);
        // The login has been answered by now, but the library is fetched by a second request,
        // whose end is seen through this signal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !students.isEmpty(); }, 5000));
        reports = students;
    }
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();

    StudentData* alice = g_gdata->userData->find_student("alice");
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(alice->id, 11);
    EXPECT_EQ(alice->account_id, 70);
    EXPECT_EQ(alice->platform, 3);
    EXPECT_EQ(alice->user_pwd, "from-reply");
    EXPECT_EQ(alice->user_num, "S-001");
    EXPECT_EQ(alice->token, "tok-1");
    // ASSERT, because both entries are indexed below.
    ASSERT_EQ(alice->courses.size(), 2);
    const CourseData* first = alice->courses[0];
    EXPECT_EQ(first->course_id, 42);
    EXPECT_EQ(first->account_id, 70);
    EXPECT_EQ(first->id, 900);
    EXPECT_EQ(first->platform, 2);
    EXPECT_EQ(first->play_type, 1);
    EXPECT_EQ(first->score, 88);
    EXPECT_EQ(first->show_mark, 2);
    EXPECT_EQ(first->student_id, 11);
    EXPECT_EQ(first->mark_content, "水印");
    // No course in the reply has a token of its own; both records take over the account's, the
    // second one as well.
    EXPECT_EQ(first->token, "tok-1");
    EXPECT_EQ(first->course_item, nullptr);
    const CourseData* second = alice->courses[1];
    EXPECT_EQ(second->course_id, 43);
    EXPECT_EQ(second->play_type, 0);
    EXPECT_EQ(second->mark_content, "");
    EXPECT_EQ(second->token, "tok-1");

    // The library request follows, for this account and with its token.
    const std::vector<ScriptedNet::Call> calls = m_net->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].operation, "GetStudentList");
    EXPECT_EQ(calls[1].extra, "tok-1");
    const Json::Value sent = requestJson(calls[1].request);
    EXPECT_EQ(sent["account_id"].asInt(), 70);
    EXPECT_EQ(sent["id"].asInt(), 11);
    ASSERT_EQ(reports.size(), 1);
    // The second argument tells an update from a first login: false here, true when an account of
    // that name was already there.
    EXPECT_EQ(reports[0], QVariantList({"alice", false}));
    ASSERT_EQ(alice->items.size(), 1);
}

TEST_F(Login, MissingMembersGiveTheirDefaults)
{
    // Nothing more can be left out: without the user name or the array of courses the login is
    // refused, as the error cases below show.
    login("bare", R"({"acc_info":{"user_name":"bare"},"student_courses":[]})");
    StudentData* bare = g_gdata->userData->find_student("bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->id, 0);
    // A missing account_id gives -1 while a missing id gives 0, and the -1 is sent on unchanged in
    // the library request.
    EXPECT_EQ(bare->account_id, -1);
    EXPECT_EQ(bare->platform, 0);
    EXPECT_EQ(bare->user_pwd, "");
    EXPECT_EQ(bare->token, "");
    EXPECT_TRUE(bare->courses.isEmpty());
    // The last call is the library request, because login() has waited for the report that follows
    // it.
    const Json::Value sent = requestJson(m_net->calls().back().request);
    EXPECT_EQ(sent["account_id"].asInt(), -1);
    EXPECT_EQ(m_net->calls().back().extra, "");
}

// Wrong JSON types read as defaults instead of throwing.
TEST_F(Login, MembersOfTheWrongTypeReadAsTheirDefaults)
{
    // Not every odd type falls back: platform true reads as 1 and play_type 1.9 is cut to 1. The
    // strings "7" and "42" are not parsed as numbers and give 0.
    login("typed", R"({"acc_info":{"id":"7","account_id":[1],"platform":true,"user_name":"typed","user_pwd":5},
                       "token":{"t":1},"student_courses":[1,{"course_id":"42","play_type":1.9,"mark_content":[]}]})");
    StudentData* typed = g_gdata->userData->find_student("typed");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->id, 0);
    EXPECT_EQ(typed->account_id, -1);
    EXPECT_EQ(typed->platform, 1);
    EXPECT_EQ(typed->user_pwd, "");
    EXPECT_EQ(typed->token, "");
    ASSERT_EQ(typed->courses.size(), 2);
    // The first array element is the bare number 1, not an object. It still makes a course, with
    // default fields, so the positions in the list match those in the reply.
    EXPECT_EQ(typed->courses[0]->course_id, 0);
    EXPECT_EQ(typed->courses[1]->course_id, 0);
    EXPECT_EQ(typed->courses[1]->play_type, 1);
    EXPECT_EQ(typed->courses[1]->mark_content, "");
}

TEST_F(Login, ErrorRepliesAddNoAccount)
{
    // The presence of errmsg is enough for a refusal: e2 has one without text beside a complete
    // account and still fails, with a general message. The other cases lack the account object,
    // the array of courses or a usable user name, and each gives a single box.
    const struct {
        const char* name;
        std::string reply;
        QStringList boxes;
    } cases[] = {
        {"e1", R"({"errmsg":"用户名或密码错误","acc_info":{"user_name":"e1"},"student_courses":[]})", {"用户名或密码错误"}},
        {"e2", R"({"errmsg":"","acc_info":{"user_name":"e2"},"student_courses":[]})", {"登录失败，课程平台没有说明原因，请稍后重试。"}},
        {"e3", R"({"student_courses":[]})", {"acc info field is missing .."}},
        {"e4", R"({"acc_info":null,"student_courses":[]})", {"acc info field is missing .."}},
        {"e5", R"({"acc_info":"e5","student_courses":[]})", {"acc info field is missing .."}},
        {"e6", R"({"acc_info":{"user_name":"e6"}})", {"student_courses field is missing or not array .."}},
        {"e7", R"({"acc_info":{"user_name":"e7"},"student_courses":{}})", {"student_courses field is missing or not array .."}},
        {"e8", R"({"acc_info":{"id":8},"token":"t","student_courses":[]})", {"登录失败，课程平台返回的帐号没有用户名。"}},
        {"e9", R"({"acc_info":{"user_name":""},"token":"t","student_courses":[]})", {"登录失败，课程平台返回的帐号没有用户名。"}},
        {"e10", R"({"acc_info":{"user_name":["e10"]},"token":"t","student_courses":[]})", {"登录失败，课程平台返回的帐号没有用户名。"}},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        m_net->script("StudentLogin", true, c.reply);
        // Counted before each login, so accounts that are already in the list do not matter.
        const qsizetype accounts = g_gdata->userData->students.size();
        auto* request = NetMgr::instance()->create<StudentLogin>();
        QSignalSpy finished(request, qOverload<int>(&NetObject::sg_finished));
        request->start(c.name, "pw");
        ASSERT_TRUE(request->wait_answer(5000));
        EXPECT_EQ(boxTexts(), c.boxes) << c.name;
        // The overload with the id stands for success and has to stay silent on a refusal.
        EXPECT_EQ(finished.count(), 0) << c.name;
        EXPECT_EQ(g_gdata->userData->students.size(), accounts) << c.name;
    }
    // The network is not reset between the cases, so this looks at the calls of all ten logins:
    // none may have gone on to fetch a library.
    for (const ScriptedNet::Call& call : m_net->calls())
        EXPECT_EQ(call.operation, "StudentLogin");
}

TEST_F(Login, ASecondLoginReplacesTheAccountKeepsItsTreeAndReportsAnUpdate)
{
    // The list panel would rebuild the stand-in tree; only the account list is under test.
    QObject::disconnect(g_gdata->userData, &UserData::sg_student, nullptr, nullptr);
    login("twice", accountReply("twice"));
    StudentData* old = g_gdata->userData->find_student("twice");
    ASSERT_NE(old, nullptr);
    // A made-up address that may be compared but not dereferenced. It serves to see whether the
    // pointer is carried over to the new record.
    auto* tree = reinterpret_cast<TreeWidget*>(quintptr(0x1000));
    old->tree_widget = tree;

    QList<QVariantList> reports;
    login("twice", accountReply("twice"), &reports);
    StudentData* renewed = g_gdata->userData->find_student("twice");
    // The second login builds a new record instead of refilling the old one, so a pointer kept
    // from before no longer leads to the listed account.
    ASSERT_NE(renewed, old);
    EXPECT_EQ(renewed->tree_widget, tree);
    EXPECT_EQ(g_gdata->userData->students.count(renewed), 1);
    EXPECT_FALSE(g_gdata->userData->students.contains(old));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], QVariantList({"twice", true}));

    // The replaced record stays valid but no longer reports.
    QSignalSpy students(g_gdata->userData, &UserData::sg_student);
    // The spy was created after the second login, so it would count nothing but a report caused by
    // this call.
    old->okay(false);
    EXPECT_TRUE(students.isEmpty());
    EXPECT_EQ(old->user_name, "twice");
}
