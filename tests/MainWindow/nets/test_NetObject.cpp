#include "CheckVersion.h"
#include "GData.h"
#include "GetCourse.h"
#include "GetCourseList.h"
#include "GetSignedDownloadUrl.h"
#include "GetSignedUrl.h"
#include "GetStudentList.h"
#include "ItemData.h"
#include "LibraryTest.h"
#include "NetMgr.h"
#include "ScriptedNet.h"
#include "StudentData.h"
#include "StudentLogin.h"
#include "TreeWidget.h"
#include "UserData.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <functional>
#include <mutex>

namespace {

class RequestFramework : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_net = &ScriptedNet::install();
        m_net->reset();
    }

    void TearDown() override
    {
        ScriptedNet::install().reset();
        LibraryTest::TearDown();
    }

    ScriptedNet* m_net = nullptr;
};

struct RequestKind
{
    const char* operation;
    std::function<NetObject*()> start;
    // Its caller reads it after the answer and then releases it; the others release themselves.
    bool readByCaller = false;
};

// Every request, started as its caller starts it.
std::vector<RequestKind> everyRequest()
{
    static auto* student = new StudentData;
    static auto* node = new tree::ItemData;
    static auto* tree = new TreeWidget;
    NetMgr* mgr = NetMgr::instance();
    return {
        {"StudentLogin", [mgr] {
             auto* r = mgr->create<StudentLogin>();
             r->start("nobody", "pw");
             return r;
         }},
        {"GetStudentList", [mgr] {
             auto* r = mgr->create<GetStudentList>();
             r->start(student, false);
             return r;
         }},
        {"GetSignedUrl", [mgr] {
             auto* r = mgr->create<GetSignedUrl>();
             r->start("http://h/v", 1, 2, "t", false);
             return r;
         }, true},
        {"GetSignedDownloadUrl", [mgr] {
             auto* r = mgr->create<GetSignedDownloadUrl>();
             r->start("http://h/v", 1, 2, 3, 4, 5, "t", false);
             return r;
         }, true},
        {"GetCourseList", [mgr] {
             auto* r = mgr->create<GetCourseList>();
             r->start("u", node, "t");
             return r;
         }, true},
        {"CheckVersion", [mgr] {
             auto* r = mgr->create<CheckVersion>();
             r->start("x");
             return r;
         }},
        {"GetCourse", [mgr] { return mgr->get_course(tree); }},
    };
}

// Every line written to Qt's log while it lives.
class LogRecorder
{
public:
    LogRecorder() { s_previous = qInstallMessageHandler(&LogRecorder::record); }
    ~LogRecorder() { qInstallMessageHandler(s_previous); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    static QStringList lines()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& line)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_lines << line;
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

} // namespace

TEST_F(RequestFramework, BackToBackRequestsGetConsecutiveIdsAndAnswerOnTheGuiThreadInAnyOrder)
{
    m_net->script("GetSignedUrl", true, R"({"signed_url":"first"})");
    m_net->script("GetSignedDownloadUrl", true, R"({"signed_url":"second"})");
    m_net->hold("GetSignedUrl");

    auto* first = NetMgr::instance()->create<GetSignedUrl>();
    auto* second = NetMgr::instance()->create<GetSignedDownloadUrl>();
    EXPECT_EQ(second->id, first->id + 1);

    QList<int> finished;
    QList<QThread*> threads;
    for (NetObject* request : {static_cast<NetObject*>(first), static_cast<NetObject*>(second)}) {
        QObject::connect(request, qOverload<int>(&NetObject::sg_finished), [&](int id) {
            finished << id;
            threads << QThread::currentThread();
        });
    }
    first->start("http://h/1", 1, 2, "t", false);
    second->start("http://h/2", 1, 2, 3, 4, 5, "t", false);

    ASSERT_TRUE(second->wait_answer(5000));
    EXPECT_FALSE(first->answered());
    m_net->let_go("GetSignedUrl");
    ASSERT_TRUE(first->wait_answer(5000));

    EXPECT_EQ(finished, QList<int>({second->id, first->id}));
    EXPECT_EQ(threads, QList<QThread*>({qApp->thread(), qApp->thread()}));
    for (const ScriptedNet::Call& call : m_net->calls())
        EXPECT_NE(call.thread, std::this_thread::get_id()) << call.operation;
    EXPECT_EQ(first->signed_url, "first");
    EXPECT_EQ(second->signed_url, "second");
}

TEST_F(RequestFramework, WithoutTheModuleEveryRequestShowsOneBoxAndChangesNothing)
{
    ScriptedNet::uninstall();
    const int accounts = g_gdata->userData->students.size();
    for (const RequestKind& kind : everyRequest()) {
        m_boxes.clear();
        NetObject* request = kind.start();
        QSignalSpy finished(request, qOverload<int>(&NetObject::sg_finished));
        ASSERT_TRUE(request->wait_answer(5000)) << kind.operation;
        ASSERT_EQ(m_boxes.size(), 1) << kind.operation;
        EXPECT_EQ(m_boxes[0].title, "提示");
        EXPECT_EQ(m_boxes[0].text, "网络模块未加载成功！");
        EXPECT_EQ(m_boxes[0].buttons, QStringList{"确定"});
        EXPECT_EQ(finished.count(), 0) << kind.operation;
    }
    EXPECT_EQ(g_gdata->userData->students.size(), accounts);
    EXPECT_TRUE(m_net->calls().empty());
}

// A module failure, an HTML error page and JSON of the wrong shape all reach the user as they came.
TEST_F(RequestFramework, FailedAndMalformedRepliesShowTheirTextUnchanged)
{
    const struct {
        bool ok;
        std::string out;
        QString shown;
    } cases[] = {
        {false, "平台不可用 (503)", "平台不可用 (503)"},
        {true, "<html><body>502 Bad Gateway</body></html>", "<html><body>502 Bad Gateway</body></html>"},
        {true, "[1]", "[1]"},
        {true, "\"text\"", "\"text\""},
        {true, "{\"a\":1} trailing", "{\"a\":1} trailing"},
        {true, std::string(2000, '[') + std::string(2000, ']'), QString(zr::MessageBox::kTextLimit, '[') + "…"},
    };
    for (const auto& c : cases) {
        for (const RequestKind& kind : everyRequest()) {
            m_boxes.clear();
            m_net->script(kind.operation, c.ok, c.out);
            NetObject* request = kind.start();
            QSignalSpy finished(request, qOverload<int>(&NetObject::sg_finished));
            ASSERT_TRUE(request->wait_answer(5000));
            EXPECT_EQ(boxTexts(), QStringList{c.shown}) << kind.operation << " " << c.out.substr(0, 40);
            EXPECT_EQ(finished.count(), 0) << kind.operation;
        }
    }
}

TEST_F(RequestFramework, ShowErrorShowsOnlyANonEmptyText)
{
    NetObject* request = NetMgr::instance()->create<CheckVersion>();
    request->show_error(QString());
    EXPECT_TRUE(m_boxes.isEmpty());
    request->show_error("出错了");
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].title, "提示");
    EXPECT_EQ(m_boxes[0].text, "出错了");
    EXPECT_EQ(m_boxes[0].buttons, QStringList{"确定"});
}

TEST_F(RequestFramework, SlotResultReleasesARequestOnlyOnceItsAnswerHasBeenHandled)
{
    m_net->script("GetSignedUrl", true, R"({"signed_url":"s"})");
    auto* answered = NetMgr::instance()->create<GetSignedUrl>();
    answered->start("http://h/1", 1, 2, "t", false);
    ASSERT_TRUE(answered->wait_answer(5000));
    QPointer<NetObject> answeredAlive(answered);

    m_net->hold("GetSignedUrl");
    auto* pending = NetMgr::instance()->create<GetSignedUrl>();
    pending->start("http://h/2", 1, 2, "t", false);
    QPointer<NetObject> pendingAlive(pending);

    NetMgr::instance()->slot_result(pending->id + 1000);
    NetMgr::instance()->slot_result(answered->id);
    NetMgr::instance()->slot_result(pending->id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(answeredAlive.isNull());
    EXPECT_FALSE(pendingAlive.isNull());

    QSignalSpy finished(pending, qOverload<int>(&NetObject::sg_finished));
    m_net->let_go("GetSignedUrl");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingAlive.isNull(); }, 5000));
    EXPECT_EQ(finished.count(), 1);
}

// A request goes once its answer has been handled, also when it was let go while its worker
// still waited for the module: by itself when nobody reads it afterwards, else on its caller's
// release. The answer is still handled, and the registry forgets the request.
TEST_F(RequestFramework, EveryRequestGoesOnceItsAnswerHasBeenHandled)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = NetMgr::instance()->count();
    const std::vector<RequestKind> kinds = everyRequest();
    for (const RequestKind& kind : kinds) {
        SCOPED_TRACE(kind.operation);
        m_net->script(kind.operation, false, "平台不可用");
        m_net->hold(kind.operation);
        const QPointer<NetObject> request(kind.start());
        if (kind.readByCaller)
            NetMgr::instance()->slot_result(request->id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(request.isNull()) << "gone while its worker waits for the module";
        m_net->let_go(kind.operation);
        EXPECT_TRUE(QTest::qWaitFor([&] { return request.isNull(); }, 5000));
    }
    EXPECT_EQ(NetMgr::instance()->count(), before);
    EXPECT_EQ(boxTexts(), QStringList(qsizetype(kinds.size()), "平台不可用"));
}

// Each log-in fetches the account's library; neither request stays behind.
TEST_F(RequestFramework, LogInsLeaveNoRequestBehind)
{
    m_net->script("StudentLogin", true, R"({"acc_info":{"user_name":"again"},"token":"t","student_courses":[]})");
    m_net->script("GetStudentList", true, R"({"files_tree":{"children":[]}})");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = NetMgr::instance()->count();
    QSignalSpy libraries(g_gdata->userData, &UserData::sg_student);
    for (int login = 1; login <= 10; ++login) {
        NetMgr::instance()->create<StudentLogin>()->start("again", "pw");
        ASSERT_TRUE(QTest::qWaitFor([&] { return libraries.count() == login; }, 5000)) << login;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return NetMgr::instance()->count() == before; }, 5000))
        << NetMgr::instance()->count() - before << " requests left";
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(RequestFramework, WaitingForAModuleThatNeverAnswersIsBounded)
{
    m_net->script("GetSignedUrl", true, R"({"signed_url":"late"})");
    m_net->hold("GetSignedUrl");
    auto* request = NetMgr::instance()->create<GetSignedUrl>();
    request->start("http://h/1", 1, 2, "t", false);

    // The module is held until let go, so only the limit can end this wait.
    EXPECT_FALSE(request->wait_answer(300));
    EXPECT_TRUE(request->signed_url.isEmpty());

    m_net->let_go("GetSignedUrl");
    ASSERT_TRUE(request->wait_answer(5000));
    EXPECT_EQ(request->signed_url, "late");
    EXPECT_TRUE(request->wait_answer(0));
}

// Replies carry tokens and signed URLs, and can be huge: none is written to the log.
TEST_F(RequestFramework, NoReplyIsWrittenToTheLog)
{
    const std::string secret = "SECRET-7f3a";
    TreeWidget tree;
    tree::ItemData node;
    NetMgr* mgr = NetMgr::instance();
    const struct {
        const char* operation;
        std::string reply;
        std::function<NetObject*()> start;
    } cases[] = {
        {"StudentLogin", R"({"acc_info":{"user_name":"log-)" + secret + R"("},"token":")" + secret + R"(","student_courses":[]})",
         [mgr] {
             auto* r = mgr->create<StudentLogin>();
             r->start("log-in", "pw");
             return r;
         }},
        {"GetSignedUrl", R"({"signed_url":"https://cdn/v?sig=)" + secret + R"("})", [mgr] {
             auto* r = mgr->create<GetSignedUrl>();
             r->start("http://h/v", 1, 2, "t", false);
             return r;
         }},
        {"GetSignedDownloadUrl", R"({"signed_url":"https://cdn/d?sig=)" + secret + R"("})", [mgr] {
             auto* r = mgr->create<GetSignedDownloadUrl>();
             r->start("http://h/v", 1, 2, 3, 4, 5, "t", false);
             return r;
         }},
        {"GetCourseList", R"({"files_tree":{"files":[{"download_url":"https://h/)" + secret + R"("}]}})", [mgr, &node] {
             auto* r = mgr->create<GetCourseList>();
             r->start("u", &node, "t");
             return r;
         }},
        {"CheckVersion", R"({"version_info":{"remark":")" + secret + R"("}})", [mgr] {
             auto* r = mgr->create<CheckVersion>();
             r->start("x");
             return r;
         }},
        {"GetCourse", R"({"course_tree":[{"myself":{"uuid":")" + secret + R"("}}]})", [mgr, &tree] {
             return mgr->get_course(&tree);
         }},
    };
    // The log-in fetches the account's library, one more reply that must stay out of the log;
    // it is waited for, so that it never answers in a later test.
    m_net->script("GetStudentList", true,
                  R"({"files_tree":{"children":[{"myself":{"uuid":"c6","category":6,"name":")" + secret + R"("}}]}})");
    QSignalSpy library(g_gdata->userData, &UserData::sg_student);
    const LogRecorder log;
    for (const auto& c : cases) {
        m_net->script(c.operation, true, c.reply);
        ASSERT_TRUE(c.start()->wait_answer(5000)) << c.operation;
        EXPECT_TRUE(m_boxes.isEmpty()) << c.operation << boxTexts().join('|').toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isEmpty(); }, 5000)) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(LogRecorder::lines().filter(QString::fromStdString(secret)).isEmpty())
        << LogRecorder::lines().join('\n').toStdString();
}
