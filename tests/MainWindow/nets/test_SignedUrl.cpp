/*
 * Drives two kinds of signed URL request through a scripted network and checks what their caller
 * would see. A test scripts the reply under an operation name, creates the request through NetMgr,
 * starts it and lets awaitSigned() gather the URL and an ordered log. Signal handlers and the
 * message box hook write to the same list, which is what makes the order of a signal and a box
 * checkable. The script has to be in place before start(), and a normal answer needs the wait
 * after it.
 */
#include "GetSignedDownloadUrl.h"
#include "GetSignedUrl.h"
#include "LibraryTest.h"
#include "NetMgr.h"
#include "RequestJson.h"
#include "ScriptedNet.h"

#include <QSignalSpy>

namespace {

// Expected box text when the reply is a JSON object with neither a usable URL nor an error text: a
// missing, null or numeric signed_url ends here.
const QString kNoUrl = "课程平台没有返回可用的地址，请稍后重试。";

// What the caller sees of one signed URL request: its result and what it emitted, in order.
struct Outcome
{
    QString signed_url;
    QStringList events;
};

class SignedUrl : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_net = &ScriptedNet::install();
        m_net->reset();
        // Set after the base's own set-up, so that boxes land in the same list as the signals.
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            m_events << "box:" + call.text;
            return 0;
        });
    }

    void TearDown() override
    {
        m_net->reset();
        LibraryTest::TearDown();
    }

    // Awaited as playback and downloads do it: the caller's wait ends on sg_finished(). The
    // answer of a started request comes queued, so all of it is seen.
    Outcome awaitSigned(SignedUrlRequest* request)
    {
        // One test awaits many requests in a row and compares the whole list, so nothing may be
        // left from the request before.
        m_events.clear();
        // The signal has two overloads, logged under different names: a good reply emits both, the
        // one with the id first, while a refused one emits just the plain one.
        QObject::connect(request, qOverload<int>(&NetObject::sg_finished), [this](int) { m_events << "finished(id)"; });
        QObject::connect(request, qOverload<>(&NetObject::sg_finished), [this] { m_events << "finished()"; });
        QObject::connect(request, &SignedUrlRequest::sg_newversion, [this] { m_events << "newversion"; });
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return an Outcome.
        EXPECT_TRUE(request->wait_answer(5000));
        return {request->signed_url, m_events};
    }

    ScriptedNet* m_net = nullptr;
    QStringList m_events;
};

} // namespace

// Each is sent once, to its own operation with the token, and gives the URL of a good reply.
// The download also names the file, the course and the platform.
TEST_F(SignedUrl, EachRequestIsSentOnceWithTheLessonTheAccountAndItsOwnFields)
{
    const struct {
        const char* operation;
        // A function instead of a ready request, so that the request is started after its reply
        // has been scripted.
        std::function<SignedUrlRequest*()> start;
        const char* token;
        const char* sent;
    } cases[] = {
        {"GetSignedUrl",
         [] {
             auto* r = NetMgr::instance()->create<GetSignedUrl>();
             r->start("https://h/课/v.zr", 11, 70, "tok-3", false);
             return r;
         },
         "tok-3", R"({"url":"https://h/课/v.zr","student_id":11,"account_id":70})"},
        {"GetSignedDownloadUrl",
         [] {
             auto* r = NetMgr::instance()->create<GetSignedDownloadUrl>();
             // The arguments come in another order than the JSON members: 42 is the course_id, 900
             // the student_course_id and 77 the file_id. Distinct numbers make a swap visible.
             r->start("https://h/d.zr", 11, 70, 42, 900, 77, "tok-4", false);
             return r;
         },
         "tok-4",
         R"({"url":"https://h/d.zr","student_id":11,"account_id":70,"course_id":42,"file_id":77,"platform":1,
             "student_course_id":900})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // Drops the calls of the previous case, so that exactly one is expected below.
        m_net->reset();
        m_net->script(c.operation, true, R"({"errmsg":"","signed_url":"https://cdn/v.zr?exp=1&sig=ab"})");
        const Outcome outcome = awaitSigned(c.start());

        EXPECT_EQ(outcome.signed_url, "https://cdn/v.zr?exp=1&sig=ab");
        EXPECT_EQ(outcome.events, QStringList({"finished(id)", "finished()"}));
        const std::vector<ScriptedNet::Call> calls = m_net->calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].operation, c.operation);
        EXPECT_EQ(calls[0].extra, c.token);
        // Both sides are parsed and written out again, so spacing and the order of members do not
        // count.
        EXPECT_EQ(requestJson(calls[0].request).toStyledString(), requestJson(c.sent).toStyledString());
    }
}

// sg_finished() comes exactly once on every path and before any box, so the caller's wait ends
// only once the box has been closed.
TEST_F(SignedUrl, EveryReplyEndsTheWaitOnceAndOnlyAGoodOneGivesAUrl)
{
    // With ok false, out is the failure text and goes to the box as it is. With ok true it is the
    // body: one that is not a JSON object is shown raw, an error text wins over a URL (u3 is
    // dropped), and an errmsg of 5 counts as no error.
    const struct {
        bool ok;
        std::string out;
        QString url;
        QStringList events;
    } cases[] = {
        {true, R"({"errmsg":"","signed_url":"u1"})", "u1", {"finished(id)", "finished()"}},
        {true, R"({"errmsg":5,"signed_url":"u2"})", "u2", {"finished(id)", "finished()"}},
        {true, R"({})", "", {"finished()", "box:" + kNoUrl, "newversion"}},
        {true, R"({"signed_url":""})", "", {"finished()", "box:" + kNoUrl, "newversion"}},
        {true, R"({"signed_url":7})", "", {"finished()", "box:" + kNoUrl, "newversion"}},
        {true, R"({"errmsg":"","signed_url":null})", "", {"finished()", "box:" + kNoUrl, "newversion"}},
        {true, R"({"errmsg":"链接已过期","signed_url":"u3"})", "", {"finished()", "box:链接已过期", "newversion"}},
        {true, "<html>404</html>", "", {"finished()", "box:<html>404</html>", "newversion"}},
        {true, "[1]", "", {"finished()", "box:[1]", "newversion"}},
        {false, "连接超时", "", {"finished()", "box:连接超时", "newversion"}},
    };
    for (const auto& c : cases) {
        // Both kinds of request have to react alike, so the 10 replies make 20 rounds.
        for (const bool download : {false, true}) {
            SignedUrlRequest* request = nullptr;
            if (download) {
                m_net->script("GetSignedDownloadUrl", c.ok, c.out);
                auto* r = NetMgr::instance()->create<GetSignedDownloadUrl>();
                r->start("https://h/x", 1, 2, 3, 4, 5, "t", false);
                request = r;
            } else {
                m_net->script("GetSignedUrl", c.ok, c.out);
                auto* r = NetMgr::instance()->create<GetSignedUrl>();
                r->start("https://h/x", 1, 2, "t", false);
                request = r;
            }
            const Outcome outcome = awaitSigned(request);
            EXPECT_EQ(outcome.signed_url, c.url) << c.out << download;
            EXPECT_EQ(outcome.events, c.events) << c.out << download;
        }
    }
}

TEST_F(SignedUrl, NowHandlesTheReplyBeforeStartReturns)
{
    m_net->script("GetSignedUrl", true, R"({"signed_url":"now"})");
    auto* request = NetMgr::instance()->create<GetSignedUrl>();
    // Attached before start(), since the signal has already been emitted when start() returns.
    QSignalSpy finished(request, qOverload<>(&NetObject::sg_finished));
    request->start("https://h/x", 1, 2, "t", true);
    EXPECT_EQ(request->signed_url, "now");
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(request->answered());
    // The scripted network notes the calling thread; finding the test's own shows that the call
    // was made right here.
    EXPECT_EQ(m_net->calls().at(0).thread, std::this_thread::get_id());
}
