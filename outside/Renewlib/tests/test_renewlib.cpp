/*
 * Runs update checks over real local sockets and judges them by what comes out: the outcome
 * carried by checkFinished, the boxes a fake prompt records and the calls of the ignore callback.
 * In the fixture, check() clears the old boxes, sets the updater up, starts a check and spins the
 * event loop until the signal comes. Server and updater live on the test's own thread, so nothing
 * moves unless the test waits in an event loop. The recorded ignore calls are global and outlive a
 * test, so they have to be cleared before each use.
 */
#include "LoopbackServer.h"
#include "Renewlib.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Outcome = Renewlib::Outcome;

// The user's texts are spelled out here because Renewlib keeps its own in an unnamed namespace; a
// change of wording there has to be repeated here.
const QString kNewest = QStringLiteral("当前已经是最新版本！");
const QString kConfirm = QStringLiteral("确认");
const QString kIgnore = QStringLiteral("忽略更新");

struct Box
{
    QString title;
    QString text;
    QStringList buttons;
};

// The user pointer is kept beside the choice, so that a test can tell that the callback got back
// the very pointer given to init(). The comparison lets whole lists of calls be checked at once,
// their number included.
struct IgnoreCall
{
    void* user;
    bool ignore;
    bool operator==(const IgnoreCall& other) const
    {
        return user == other.user && ignore == other.ignore;
    }
};

// Global because IgnoreCallback is a plain function pointer and cannot capture the fixture.
std::vector<IgnoreCall> g_ignoreCalls;

void recordIgnore(void* user, bool ignore)
{
    g_ignoreCalls.push_back({user, ignore});
}

// Pastes both texts into the JSON unescaped, so neither may hold a quote or a backslash. The
// "notes" key is there even when the notes are empty.
QByteArray versionReply(const char* version, const char* notes = "")
{
    return QByteArray(R"({"version": ")") + version + R"(", "notes": ")" + notes + R"("})";
}

// Decodes a query value the way web servers do, '+' included.
QString serverDecoded(QByteArray value)
{
    // '+' has to be replaced before the percent-decoding: "a%2Bb" then gives "a+b", while a bare
    // "a+b" gives "a b". The other way round, an encoded plus would be lost as a space.
    return QUrl::fromPercentEncoding(value.replace('+', ' '));
}

// A self-signed certificate for 127.0.0.1, trusted by nobody.
bool makeCertificate(const QString& keyPath, const QString& certPath)
{
    QProcess openssl;
    openssl.setStandardErrorFile(QProcess::nullDevice());
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certPath});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit
        && openssl.exitCode() == 0;
}

// Joins an updater to a loopback server and stands in for the user: `pressed` is the button index
// that each box returns, and `whileBoxIsOpen` runs while the prompt has not yet returned.
class RenewlibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ignoreCalls.clear();
        updater.setPrompt([this](const QString& title, const QString& text,
                                 const QStringList& buttons) {
            boxes.push_back({title, text, buttons});
            // At this point the check is still running, as Renewlib calls finish() only after the
            // prompt returns.
            if (whileBoxIsOpen)
                whileBoxIsOpen();
            return pressed;
        });
    }

    void init(const QString& server, const QString& installed = QStringLiteral("1.2.0"),
              const QString& appname = QStringLiteral("lessons"))
    {
        // Only the address of settingsStore matters: it is the user pointer expected back in the
        // ignore callback.
        updater.init(appname, installed, server, false, recordIgnore, &settingsStore);
    }

    // One check, waited for; an invalid outcome when no answer came.
    Outcome check(const QString& server, const QString& installed = QStringLiteral("1.2.0"))
    {
        boxes.clear();
        init(server, installed);
        // Waiting on the spy runs the event loop, which the server needs to answer and the updater
        // needs to read the reply.
        QSignalSpy finished(&updater, &Renewlib::checkFinished);
        updater.checkUpdate();
        if (!finished.wait(5000)) {
            ADD_FAILURE() << "the check never finished";
            // No enumerator has this value, so the caller's comparison fails too instead of
            // matching by chance.
            return static_cast<Outcome>(-1);
        }
        return finished.first().first().value<Outcome>();
    }

    Box onlyBox() const
    {
        // A fatal assertion cannot be used in a function that returns a value, so the count is
        // only expected, and an empty Box stands in when there is none to read.
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? Box{} : boxes.front();
    }

    LoopbackServer platform;
    Renewlib updater;
    std::vector<Box> boxes;
    int pressed = 0;
    std::function<void()> whileBoxIsOpen;
    int settingsStore = 0;
};

TEST_F(RenewlibTest, NewerVersionOffersToIgnoreAndReportsTheChoiceToTheCallback)
{
    platform.setReply(200, versionReply("2.0.1", "更快的下载"));
    // The ignore button has index 1. A box closed without a button returns -1, which counts as not
    // ignoring, but the callback is still called, with false.
    const struct
    {
        int pressed;
        bool ignore;
    } cases[] = {{0, false}, {1, true}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        // SetUp() runs once for the test, not once for each case, and the list is compared whole
        // below.
        g_ignoreCalls.clear();
        pressed = c.pressed;
        EXPECT_EQ(check(platform.base()), Outcome::NewerVersion);
        const Box box = onlyBox();
        EXPECT_EQ(box.title, QStringLiteral("提示"));
        EXPECT_TRUE(box.text.contains(QStringLiteral("2.0.1"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("1.2.0"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("更快的下载"))) << box.text.toStdString();
        EXPECT_EQ(box.buttons, QStringList({kConfirm, kIgnore}));
        EXPECT_EQ(g_ignoreCalls, std::vector<IgnoreCall>({{&settingsStore, c.ignore}}));
    }
}

TEST_F(RenewlibTest, VersionsCompareAsDottedNumbers)
{
    // As text, "1.10.0" would sort before "1.9.9", since '1' is less than '9'. The pairs of "1.2"
    // and "1.2.0" depend on both sides being normalized: QVersionNumber ranks the longer of the
    // two higher until its trailing zeros are dropped.
    const struct
    {
        const char* offered;
        const char* installed;
        Outcome outcome;
    } cases[] = {
        {"1.10.0", "1.9.9", Outcome::NewerVersion},
        {"1.9.9", "1.10.0", Outcome::AlreadyNewest},
        {"1.2.0.1", "1.2", Outcome::NewerVersion},
        {"2", "1.99.99", Outcome::NewerVersion},
        {"1.2", "1.2.0", Outcome::AlreadyNewest},
        {"1.2.0", "1.2", Outcome::AlreadyNewest},
        {"1.2.0", "1.2.0", Outcome::AlreadyNewest},
        {"0.9", "1.0", Outcome::AlreadyNewest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " offered, " + c.installed + " installed");
        platform.setReply(200, versionReply(c.offered));
        EXPECT_EQ(check(platform.base(), QString::fromLatin1(c.installed)), c.outcome);
    }
}

TEST_F(RenewlibTest, NewestVersionSaysSoWithOneButtonAndLeavesTheIgnoreChoiceAlone)
{
    platform.setReply(200, versionReply("1.2.0"));
    EXPECT_EQ(check(platform.base()), Outcome::AlreadyNewest);
    const Box box = onlyBox();
    EXPECT_EQ(box.title, QStringLiteral("提示"));
    EXPECT_EQ(box.text, kNewest);
    EXPECT_EQ(box.buttons, QStringList({kConfirm}));
    // Even though the box returned a button, the callback stays unused: only the offer of a newer
    // version carries an ignore choice.
    EXPECT_TRUE(g_ignoreCalls.empty());
}

TEST_F(RenewlibTest, AsksTheVersionRouteBelowTheServerWithTheAppNameEncoded)
{
    platform.setReply(200, versionReply("1.0"));
    // Each special character would break a query that was put together without encoding: '&' would
    // start a second item, '?' would split the target once more, and '+' would be decoded as a
    // space.
    const QString appname = QStringLiteral("课程 a+b&c=d/e?");
    QString shouted = platform.base();
    // Replaces the four letters of "http". QUrl lowers the scheme as it parses, so the check for a
    // web address must still accept this server.
    shouted.replace(0, 4, QStringLiteral("HTTP"));
    const struct
    {
        QString server;
        QString path;
    } cases[] = {{platform.base(), "/version"},
                 {platform.base() + "/", "/version"},
                 {platform.base() + "/api/", "/api/version"},
                 {shouted, "/version"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        updater.init(appname, QStringLiteral("1.0"), c.server, false, recordIgnore,
                     &settingsStore);
        QSignalSpy finished(&updater, &Renewlib::checkFinished);
        updater.checkUpdate();
        ASSERT_TRUE(finished.wait(5000));
        // The assertions on sizes stop the test before an index could reach past the end of a
        // list.
        ASSERT_FALSE(platform.targets().isEmpty());
        const QStringList target = platform.targets().last().split('?');
        ASSERT_EQ(target.size(), 2) << platform.targets().last().toStdString();
        EXPECT_EQ(target[0], c.path);
        const QStringList items = target[1].split('&');
        ASSERT_EQ(items.size(), 1) << target[1].toStdString();
        ASSERT_TRUE(items[0].startsWith("app="));
        // Skips the four characters of "app=" and undoes the encoding as a server would; the name
        // must come back unchanged.
        EXPECT_EQ(serverDecoded(items[0].mid(4).toLatin1()), appname);
    }
}

TEST_F(RenewlibTest, PlatformFailuresAreUnreachableWithAShortReasonAndNoAddress)
{
    const QString malformed = QStringLiteral("更新服务器的回复无法识别。");
    // The 404 carries a valid newer version, which must not be read. A 204 is no error to Qt, so
    // only the status check turns it down. An array has no "version" key, the number 9 is not a
    // string, and of "9.x" and "9." only the "9" parses, which leaves a rest that strictVersion()
    // rejects.
    const struct
    {
        int status;
        QByteArray body;
        QString text;
    } cases[] = {
        {404, versionReply("9.0"), QStringLiteral("更新服务器返回了错误（HTTP 404），请稍后再试。")},
        {500, {}, QStringLiteral("更新服务器返回了错误（HTTP 500），请稍后再试。")},
        {204, {}, QStringLiteral("更新服务器返回了错误（HTTP 204），请稍后再试。")},
        {200, "not json", malformed},
        {200, "[\"9.0\"]", malformed},
        {200, "{}", malformed},
        {200, R"({"version": 9})", malformed},
        {200, R"({"version": ""})", malformed},
        {200, R"({"version": "9.x"})", malformed},
        {200, R"({"version": "9."})", malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.toStdString());
        platform.setReply(c.status, c.body);
        EXPECT_EQ(check(platform.base()), Outcome::Unreachable);
        const Box box = onlyBox();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.buttons, QStringList({kConfirm}));
        // Qt's own error string for a failed HTTP transfer contains the request's URL, so it must
        // not find its way into the box.
        EXPECT_FALSE(box.text.contains(QStringLiteral("127.0.0.1")));
        EXPECT_FALSE(box.text.contains(QStringLiteral("app=")));
        EXPECT_TRUE(g_ignoreCalls.empty());
    }
}

// The notes come from the platform: cut to a readable length, still plain text.
TEST_F(RenewlibTest, LongNotesReachThePromptCutWithoutSplittingACharacter)
{
    const QString heading = QStringLiteral("发现新版本 2.0（当前版本 1.2.0）。\n\n");
    const QString ellipsis(QChar(0x2026));
    // Each smile takes two UTF-16 units, so these are 400 units, and it depends on the text before
    // them whether the cut falls inside a pair.
    const QString smiles = QStringLiteral("\U0001F600").repeated(200);
    // Has to arrive exactly as written, neither stripped nor escaped, and its characters count
    // towards the 400 like others.
    const QString markup = QStringLiteral("<b>粗体</b> &amp;");
    // With 398 letters the first smile fills units 399 and 400 and is kept whole. With 399 letters
    // unit 400 is only its first half, so the cut moves back to 399.
    const struct
    {
        QString notes;
        QString shown;
    } cases[] = {
        {QString(400, QChar('a')), QString(400, QChar('a'))},
        {QString(401, QChar('a')), QString(400, QChar('a')) + ellipsis},
        {QString(30000, QChar('a')), QString(400, QChar('a')) + ellipsis},
        // The 400th unit is the first half of a smile: the whole smile goes.
        {QString(399, QChar('a')) + smiles, QString(399, QChar('a')) + ellipsis},
        {QString(398, QChar('a')) + smiles, QString(398, QChar('a')) + "\U0001F600" + ellipsis},
        {markup + QString(1000, QChar('x')),
         markup + QString(400 - markup.size(), QChar('x')) + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes.left(40).toStdString() + "… of " + std::to_string(c.notes.size()));
        // Built by QJsonDocument, which does the escaping that versionReply() leaves out.
        const QJsonObject reply{{"version", "2.0"}, {"notes", c.notes}};
        platform.setReply(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        EXPECT_EQ(check(platform.base()), Outcome::NewerVersion);
        EXPECT_EQ(onlyBox().text, heading + c.shown);
    }
}

TEST_F(RenewlibTest, AHugeVersionReachesThePromptCut)
{
    // 10001 characters that still form a valid version: normalized, it is just 2, which is newer
    // than 1.2.0. The body stays well below the reply limit, so only the cut for display is at
    // work.
    const QString version = QStringLiteral("2") + QStringLiteral(".0").repeated(5000);
    platform.setReply(200, QJsonDocument(QJsonObject{{"version", version}})
                               .toJson(QJsonDocument::Compact));
    EXPECT_EQ(check(platform.base()), Outcome::NewerVersion);
    const QString text = onlyBox().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("发现新版本 ") + version.left(400) + QChar(0x2026)))
        << text.left(40).toStdString();
    // The 400 characters, the ellipsis and the short sentence around them fit; the uncut version
    // would not.
    EXPECT_LT(text.size(), 450);
}

// A version reply of some padding's size.
QByteArray replyOfSize(qint64 size)
{
    // The reply with empty notes is 31 bytes long, so for 65536 bytes the notes are filled with
    // 65505 letters. The JSON stays valid, and `size` must not be less than the frame.
    const QByteArray frame = versionReply("9.0");
    return versionReply("9.0", QByteArray(size - frame.size(), 'x').constData());
}

const QString kTooLarge = QStringLiteral("更新服务器的回复过大。");
// Far longer than any wait below: a check ended by its timeout fails the test.
constexpr int kLongTimeoutMs = 60000;

// The limit itself is still allowed, as Renewlib aborts only on more than kReplyLimit bytes. The
// outcome can be NewerVersion only if the whole body was parsed.
TEST_F(RenewlibTest, ReplyUpToTheLimitIsRead)
{
    updater.setTimeout(kLongTimeoutMs);
    const QByteArray body = replyOfSize(Renewlib::kReplyLimit);
    ASSERT_EQ(body.size(), Renewlib::kReplyLimit);
    platform.setReply(200, body);
    EXPECT_EQ(check(platform.base()), Outcome::NewerVersion);
}

TEST_F(RenewlibTest, ReplyWhoseLengthIsPastTheLimitIsUnreachableAtOnce)
{
    updater.setTimeout(kLongTimeoutMs);
    // Unfinished JSON: if it were parsed, the box would call the reply unrecognizable instead of
    // too large.
    const QByteArray opening = R"({"version": "9.0", "notes": ")";
    // The announced lengths are 1073741824 and 65537 bytes. In both of those cases the server
    // keeps the connection open, so within the five seconds of check() only the length in the head
    // can end the transfer.
    const struct
    {
        const char* name;
        qint64 announced; // -1: the body's own length, the whole body sent
        QByteArray body;
    } cases[] = {{"a whole body one byte too long", -1, replyOfSize(Renewlib::kReplyLimit + 1)},
                 {"a gibibyte announced, a few bytes sent", qint64(1) << 30, opening},
                 {"one byte too many announced, a few bytes sent", Renewlib::kReplyLimit + 1,
                  opening}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.setAnnouncedLength(c.announced);
        platform.setReply(200, c.body);
        EXPECT_EQ(check(platform.base()), Outcome::Unreachable);
        EXPECT_EQ(onlyBox().text, kTooLarge);
        // With -1 the server closes the connection itself and does not watch for the client's
        // hanging up. The close reaches the server through the event loop, hence the wait.
        if (c.announced >= 0) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return platform.clientHungUp(); }, 5000))
                << "the check kept the connection";
        }
        EXPECT_TRUE(g_ignoreCalls.empty());
    }
}

TEST_F(RenewlibTest, EndlessBodyWithoutALengthIsUnreachableOnceItPassesTheLimit)
{
    updater.setTimeout(kLongTimeoutMs);
    // Far past the limit; the server then holds the connection open without ending the body.
    platform.setStreaming(qint64(64) << 20);
    platform.setReply(200, R"({"version": "9.0", "notes": ")");
    EXPECT_EQ(check(platform.base()), Outcome::Unreachable);
    EXPECT_EQ(onlyBox().text, kTooLarge);
    EXPECT_TRUE(QTest::qWaitFor([this] { return platform.clientHungUp(); }, 5000))
        << "the check kept the connection";
    // More than the limit was really handed over, so the abort did not come merely from the
    // missing length.
    EXPECT_GT(platform.sent(), Renewlib::kReplyLimit);
}

// An error status says more than the size of its body.
TEST_F(RenewlibTest, ErrorReplyPastTheLimitIsToldByItsStatus)
{
    updater.setTimeout(kLongTimeoutMs);
    // 131072 bytes, twice the limit, so this reply is aborted for its size too. transferFailure()
    // still looks at the status before it settles for the text about the size.
    platform.setReply(500, QByteArray(Renewlib::kReplyLimit * 2, 'x'));
    EXPECT_EQ(check(platform.base()), Outcome::Unreachable);
    EXPECT_EQ(onlyBox().text, QStringLiteral("更新服务器返回了错误（HTTP 500），请稍后再试。"));
}

TEST_F(RenewlibTest, NotesOfAnotherTypeReadAsNone)
{
    // QJsonValue::toString() gives an empty string for an object, so the offer is made without a
    // notes paragraph and the reply does not count as malformed.
    platform.setReply(200, R"({"version": "3.0", "notes": {"text": "x"}})");
    EXPECT_EQ(check(platform.base()), Outcome::NewerVersion);
    EXPECT_FALSE(onlyBox().text.contains(QStringLiteral("text")));
}

TEST_F(RenewlibTest, SilentServerIsUnreachableOnceTheTimeoutPasses)
{
    platform.setSilent(true);
    // Far below the five seconds that check() waits, so the updater's own deadline is what ends
    // the check.
    updater.setTimeout(300);
    EXPECT_EQ(check(platform.base()), Outcome::Unreachable);
    EXPECT_EQ(onlyBox().text, QStringLiteral("连接更新服务器超时，请稍后再试。"));
    // The request did arrive, and only once: the check failed on the missing answer, not on the
    // connection, and was not tried again.
    EXPECT_EQ(platform.targets().size(), 1);
}

TEST_F(RenewlibTest, RefusedConnectionIsUnreachable)
{
    QTcpServer closed;
    // Listening for a moment yields a port number that was free; once closed, nothing accepts
    // connections there.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(check(QStringLiteral("http://127.0.0.1:%1").arg(port)), Outcome::Unreachable);
    EXPECT_EQ(onlyBox().text, QStringLiteral("更新服务器拒绝了连接，请稍后再试。"));
}

TEST_F(RenewlibTest, ServerThatIsNoWebAddressIsNotConfiguredAndAnsweredLater)
{
    // In turn: empty, blank once trimmed, two paths without a scheme, two schemes other than http
    // and https, and a web scheme without a host.
    const QString cases[] = {{},
                             QStringLiteral("   "),
                             QStringLiteral("platform/demo-catalogue.json"),
                             QStringLiteral("/opt/lessons/platform/demo-catalogue.json"),
                             QStringLiteral("file:///tmp/demo-catalogue.json"),
                             QStringLiteral("ftp://127.0.0.1/"),
                             QStringLiteral("http://")};
    for (const QString& server : cases) {
        SCOPED_TRACE(server.toStdString());
        boxes.clear();
        init(server);
        QSignalSpy finished(&updater, &Renewlib::checkFinished);
        updater.checkUpdate();
        // Renewlib queues this answer, so a caller gets control back before any box opens, just as
        // it does when a request is sent.
        EXPECT_TRUE(boxes.empty()) << "the box must not open inside checkUpdate";
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(finished.first().first().value<Outcome>(), Outcome::NotConfigured);
        EXPECT_EQ(onlyBox().text, QStringLiteral("未配置更新服务器，无法检查更新。"));
    }
}

TEST_F(RenewlibTest, SecondCheckWhileOneRunsOrItsBoxIsOpenIsIgnored)
{
    platform.setReply(200, versionReply("1.2.0"));
    init(platform.base());
    // Asks again from inside the open box. Renewlib counts as busy until the prompt has returned,
    // so this call must start nothing.
    whileBoxIsOpen = [this] { updater.checkUpdate(); };
    QSignalSpy finished(&updater, &Renewlib::checkFinished);
    updater.checkUpdate();
    // Comes before the event loop has run, while the first request is still under way.
    updater.checkUpdate();
    ASSERT_TRUE(finished.wait(5000));
    // Another half second in which a second signal would show up, had one of the extra calls been
    // queued instead of dropped.
    EXPECT_FALSE(finished.wait(500));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(platform.targets().size(), 1);

    whileBoxIsOpen = nullptr;
    // finish() has cleared the busy mark, so the same updater takes a new check.
    updater.checkUpdate();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(boxes.size(), 2u) << "a check after the last one has finished is answered";
}

// Without a prompt nothing is shown; the outcome still comes, and no ignore choice is made.
TEST(RenewlibWithoutPrompt, ShowsNoBoxAndStillEmitsTheOutcome)
{
    g_ignoreCalls.clear();
    LoopbackServer platform;
    // Closes any box that opens, so that a box cannot hold the test.
    int boxesOpened = 0;
    // A modal box runs an event loop of its own in which timers still fire, so the watcher can
    // count and close it even while the check is blocked behind it.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ++boxesOpened;
            box->close();
        }
    });
    watcher.start(20);
    // One case for each outcome. The newer version matters most, since it is the one that would
    // call the ignore callback if there were a prompt.
    const struct
    {
        int status;
        QByteArray body;
        QString server;
        Outcome outcome;
    } cases[] = {{200, versionReply("5.0", "<b>notes</b>"), platform.base(), Outcome::NewerVersion},
                 {200, versionReply("1.0"), platform.base(), Outcome::AlreadyNewest},
                 {404, {}, platform.base(), Outcome::Unreachable},
                 {200, {}, QString(), Outcome::NotConfigured}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        platform.setReply(c.status, c.body);
        // A new updater for each case, on which setPrompt() is never called.
        Renewlib updater;
        int store = 0;
        updater.init(QStringLiteral("lessons"), QStringLiteral("1.0"), c.server, false,
                     recordIgnore, &store);
        QSignalSpy finished(&updater, &Renewlib::checkFinished);
        updater.checkUpdate();
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.first().first().value<Outcome>(), c.outcome);
        QTest::qWait(100); // a box opened late would show now
        EXPECT_EQ(boxesOpened, 0);
        // Finds windows that are not modal as well, which the watcher does not see.
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
        EXPECT_TRUE(g_ignoreCalls.empty());
    }
}

// A prompt set and then cleared is no prompt: the check still finishes.
TEST(RenewlibWithoutPrompt, AClearedPromptIsNoPrompt)
{
    g_ignoreCalls.clear();
    LoopbackServer platform;
    platform.setReply(200, versionReply("5.0"));
    Renewlib updater;
    int store = 0;
    int prompted = 0;
    updater.setPrompt([&](const QString&, const QString&, const QStringList&) {
        ++prompted;
        return 0;
    });
    // An empty std::function tests as false, which is what Renewlib checks before each call;
    // calling it would throw std::bad_function_call.
    updater.setPrompt({});
    updater.init(QStringLiteral("lessons"), QStringLiteral("1.0"), platform.base(), false,
                 recordIgnore, &store);
    QSignalSpy finished(&updater, &Renewlib::checkFinished);
    updater.checkUpdate();
    ASSERT_TRUE(finished.wait(5000));
    // The outcome is the one a prompt would have gone with, so clearing it silences the box but
    // not the signal.
    EXPECT_EQ(finished.first().first().value<Outcome>(), Outcome::NewerVersion);
    EXPECT_EQ(prompted, 0);
    EXPECT_TRUE(g_ignoreCalls.empty());
}

// A platform whose certificate nobody vouches for is refused before any request is sent.
TEST_F(RenewlibTest, UntrustedCertificateIsUnreachable)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    const QString cert = folder.filePath(QStringLiteral("cert.pem"));
    // Without a certificate there is nothing to test, so the test is skipped rather than failed.
    if (!makeCertificate(key, cert))
        GTEST_SKIP() << "the openssl command is needed to make a certificate";
    QFile keyFile(key);
    QFile certFile(cert);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The key type has to match the elliptic-curve key that makeCertificate() asks for, or the key
    // would not load.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    EXPECT_EQ(check(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort())),
              Outcome::Unreachable);
    // Renewlib does not tell Qt to ignore certificate errors, so the transfer ends with
    // SslHandshakeFailedError, which has a text of its own, apart from the one for a refused
    // connection.
    EXPECT_EQ(onlyBox().text, QStringLiteral("无法与更新服务器建立安全连接。"));
}

} // namespace
