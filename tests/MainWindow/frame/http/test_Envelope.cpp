/*
 * Checks how requests are encrypted into a form body and how replies are decrypted, judged and
 * logged. RequestEnvelope and ResponseEnvelope do their work in the constructor, with the key
 * taken from the settings of the edition that the module manager currently points to. EditionKey
 * swaps those settings for the length of a test. Replies come from FinishedReply or, in the round
 * trip, from TestHttpServer, and the platform's own encrypt and decrypt functions act as the other
 * side.
 */
#include "AppData.h"
#include "EditionDocument.h"
#include "EnvelopeKey.h"
#include "FinishedReply.h"
#include "FormEnvelope.h"
#include "HttpManager.h"
#include "Mgr.h"
#include "Receiver.h"
#include "RequestEnvelope.h"
#include "ResponseEnvelope.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TextPrinters.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

#include <json/reader.h>
#include <json/writer.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>

namespace {

namespace platform = zr::platform::envelope;

// 16 characters, the length that envelopeKey() accepts.
constexpr char kKey[] = "0123456789abcdef";

// The module manager of the built-in edition, as the program composes it.
share::Mgr& manager()
{
    // Made at first use and then shared by the tests through the global pointer, as the code under
    // test reads its settings there.
    if (!g_mgr)
        g_mgr = new share::Mgr("ZrPlayer");
    return *g_mgr;
}

// For one test the edition's settings carry this envelope key, or none.
class EditionKey
{
public:
    // Remembers the current settings before it replaces them; the call to manager() also creates
    // the manager if this is its first use.
    explicit EditionKey(const std::optional<QString>& key)
        : m_builtIn(manager().appData)
    {
        QString others = "<data><key>cer_addr</key><value>platform/demo-catalogue.json</value></data>";
        if (key)
            others += "<data><key>envelope_key</key><value>" + *key + "</value></data>";
        // The settings go through a real edition file, so the key is read the way it is for an
        // edition. Each instance writes to the same path.
        m_edition.load(EditionDocument::write(TestEnvironment::root() + "/orvel.xml", {{"others", others}}));
        manager().appData = &m_edition;
    }
    // The pointer is put back before m_edition is destroyed, since members go after the
    // destructor's body. The manager is therefore not left pointing at settings that are gone.
    ~EditionKey() { manager().appData = m_builtIn; }
    // A copy would restore the settings too, as soon as the first of the two ended.
    EditionKey(const EditionKey&) = delete;
    EditionKey& operator=(const EditionKey&) = delete;

private:
    zr::AppData* m_builtIn;
    zr::AppData m_edition{"ZrPlayer"};
};

Json::Value parsed(const std::string& text)
{
    Json::Value value;
    std::istringstream stream(text);
    // Success isn't reported to the caller; a text that can't be parsed shows up as a value that
    // differs from the expected one.
    Json::parseFromStream(Json::CharReaderBuilder(), stream, &value, nullptr);
    return value;
}

// An envelope reply as the platform writes it.
QByteArray platformReply(const Json::Value& errcode, const Json::Value& errmsg, const Json::Value& result)
{
    Json::Value reply;
    reply["errcode"] = errcode;
    reply["errmsg"] = errmsg;
    reply["version"] = 100;
    reply["result"] = result;
    return QByteArray::fromStdString(Json::writeString(Json::StreamWriterBuilder(), reply));
}

// value() throws if encryption yields nothing, so a bad key stops the test here and not in a later
// comparison.
std::string encrypted(const std::string& plain, const std::string& key = kKey)
{
    return platform::encrypt(plain, key).value();
}

// The reply is destroyed on return, so the envelope must have read all it needs in its
// constructor.
ResponseEnvelope envelopeOf(const QByteArray& body)
{
    FinishedReply reply(QNetworkReply::NoError, body);
    return ResponseEnvelope(&reply);
}

TEST(EnvelopeKey, IsTheEditionSettingWhenItIsAKey)
{
    EXPECT_EQ(envelopeVersion(), 100);
    EXPECT_EQ(envelopeKey(100), manager().appData->others("envelope_key")) << "the built-in edition's";
    EXPECT_EQ(envelopeKey(100).size(), 16);

    struct Case
    {
        std::optional<QString> setting;
        QString key;
    };
    // A key must have exactly 16 characters: 15 and 17 give none. The last setting has 15
    // characters but takes 17 bytes in UTF-8, and it is refused as well.
    const Case cases[] = {
        {"fedcba9876543210", "fedcba9876543210"},
        {std::nullopt, QString()},
        {"fedcba987654321", QString()},
        {"fedcba98765432100", QString()},
        {"fedcba98765432键", QString()},
    };
    for (const Case& c : cases) {
        const EditionKey edition(c.setting);
        EXPECT_EQ(envelopeKey(100), c.key) << c.setting.value_or("none").toStdString();
        // Qt compares a null and an empty string as equal, so the line above can't tell them
        // apart. No key has to be null.
        EXPECT_TRUE(envelopeKey(100).isNull() == c.key.isNull());
        // Just version 100 has a key. Its neighbours give none even when the setting is valid.
        EXPECT_TRUE(envelopeKey(99).isNull());
        EXPECT_TRUE(envelopeKey(101).isNull());
    }
}

TEST(RequestEnvelope, EncryptsTheRequestWithTheEditionKey)
{
    // Two keys in turn show that the key is looked up for each envelope and not kept from the
    // first.
    for (const char* key : {kKey, "another-key-16ch"}) {
        const EditionKey edition(QString::fromLatin1(key));
        Json::Value request;
        request["course_uuid"] = "c-1";
        request["name"] = "课程";

        const RequestEnvelope envelope(request);
        ASSERT_TRUE(envelope.ok) << key;
        const QRegularExpressionMatch body =
            QRegularExpression("^version=100&result=([A-Za-z0-9+/=]+)$").match(envelope.formBody);
        ASSERT_TRUE(body.hasMatch()) << envelope.formBody.toStdString();
        // The encrypted part is the styled JSON text of the whole request, so decrypting it must
        // give the same characters back.
        EXPECT_EQ(platform::decrypt(body.captured(1).toStdString(), key), request.toStyledString()) << key;
        EXPECT_EQ(envelope.logText, QString::fromStdString(request.toStyledString()) + " ----> " + envelope.formBody);
    }
}

TEST(RequestEnvelope, CarriesTheTokenInTheBodyButNeverInTheLog)
{
    const EditionKey edition(QString::fromLatin1(kKey));
    struct Case
    {
        std::optional<const char*> token;
        const char* bodyPattern;
    };
    // A missing token and an empty one both leave the field out of the body. Otherwise it stands
    // in clear between version and result.
    const Case cases[] = {
        {std::nullopt, "^version=100&result=([^&]+)$"},
        {"", "^version=100&result=([^&]+)$"},
        {"7.1700000000.a1b2c3", "^version=100&token=7\\.1700000000\\.a1b2c3&result=([^&]+)$"},
    };
    for (const Case& c : cases) {
        Json::Value request;
        request["id"] = 7;
        if (c.token)
            request["token"] = *c.token;

        const RequestEnvelope envelope(request);
        const QRegularExpressionMatch body = QRegularExpression(c.bodyPattern).match(envelope.formBody);
        ASSERT_TRUE(body.hasMatch()) << envelope.formBody.toStdString();
        // The token field is an addition: the encrypted request still holds the token as well.
        EXPECT_EQ(platform::decrypt(body.captured(1).toStdString(), kKey), request.toStyledString());
        // An empty token is left out here because each text contains the empty string, so the
        // check on the log would fail.
        if (c.token && **c.token) {
            // The log also shows the request in plain JSON, so the token has to be hidden there as
            // well as in the form body after the arrow.
            EXPECT_FALSE(envelope.logText.contains(*c.token)) << envelope.logText.toStdString();
            EXPECT_TRUE(envelope.logText.endsWith(" ----> version=100&token=***&result=" + body.captured(1)));
        }
    }
}

TEST(Envelope, WithoutAKeyNothingIsEncrypted)
{
    const EditionKey edition(std::nullopt);
    Json::Value request;
    request["id"] = 7;
    const RequestEnvelope sent(request);
    EXPECT_FALSE(sent.ok);
    // Without a key the body stays empty, so the request isn't sent on in plain form by mistake.
    EXPECT_TRUE(sent.formBody.isEmpty());
    EXPECT_EQ(sent.errorText, "请求失败，未设置有效的请求加密密钥");

    // The reply itself is well formed and encrypted; the missing key alone makes it fail, with the
    // same text as the request.
    const ResponseEnvelope received = envelopeOf(platformReply(0, "", encrypted("{\"a\": 1}")));
    EXPECT_FALSE(received.ok);
    EXPECT_EQ(received.errorText, "请求失败，未设置有效的请求加密密钥");
}

TEST(ResponseEnvelope, ReadsTheReply)
{
    const EditionKey edition(QString::fromLatin1(kKey));
    const std::string plain = "{\"course\": {\"name\": \"课程\"}}";
    const QByteArray raw = platformReply(0, "", encrypted(plain));

    const ResponseEnvelope envelope = envelopeOf(raw);
    EXPECT_TRUE(envelope.ok);
    EXPECT_EQ(envelope.version, 100);
    EXPECT_EQ(envelope.result, parsed(plain));
    // With nothing to hide, the log holds the raw reply and the decrypted text just as they came.
    EXPECT_EQ(envelope.logText, QString::fromUtf8(raw) + " ----> " + QString::fromStdString(plain));

    // A code other than 0 is a refusal: errmsg becomes the error text, and the null result doesn't
    // lead to another error.
    const QByteArray refused = platformReply(5, "未找到课程", Json::Value());
    const ResponseEnvelope refusal = envelopeOf(refused);
    EXPECT_FALSE(refusal.ok);
    EXPECT_EQ(refusal.errorText, "未找到课程");
    EXPECT_EQ(refusal.logText, QString::fromUtf8(refused) + " ----> 未找到课程");

    // Written by hand because platformReply() always includes an errcode.
    const ResponseEnvelope withoutErrcode = envelopeOf("{\"version\": 100, \"result\": \""
                                                       + QByteArray::fromStdString(encrypted(plain)) + "\"}");
    EXPECT_TRUE(withoutErrcode.ok) << "a missing errcode reads as 0";
}

TEST(ResponseEnvelope, MalformedRepliesFailWithoutCrashing)
{
    const EditionKey edition(QString::fromLatin1(kKey));
    const std::string result = encrypted("{\"a\": 1}");
    struct Case
    {
        const char* what;
        QByteArray body;
    };
    // Each reply is wrong in one respect, such as a field of another type, a result that can't be
    // decoded or a decrypted text that isn't JSON. The last is a proper refusal with an empty
    // errmsg, which falls back to the general text.
    const Case cases[] = {
        {"not JSON", "<html>busy</html>"},
        {"an array", "[0]"},
        {"errcode a text", platformReply("0", "", result)},
        {"errmsg a number", platformReply(0, 3, result)},
        {"version a text", "{\"errcode\": 0, \"version\": \"100\", \"result\": \"" + QByteArray::fromStdString(result) + "\"}"},
        {"result a number", platformReply(0, "", 12)},
        {"result not Base64", platformReply(0, "", "%%%")},
        {"result under another key", platformReply(0, "", encrypted("{\"a\": 1}", "another-key-16ch"))},
        {"result not JSON", platformReply(0, "", encrypted("plain words"))},
        {"refusal without a text", platformReply(3, "", Json::Value())},
    };
    for (const Case& c : cases) {
        const ResponseEnvelope envelope = envelopeOf(c.body);
        EXPECT_FALSE(envelope.ok) << c.what;
        EXPECT_EQ(envelope.errorText, "请求失败") << c.what;
        // The raw body is logged even when it can't be read, so a failure can be traced from the
        // log.
        EXPECT_TRUE(envelope.logText.startsWith(QString::fromUtf8(c.body))) << c.what;
        EXPECT_TRUE(envelope.result.isNull()) << c.what;
    }
}

TEST(ResponseEnvelope, LogHidesTheCredentialsOfTheResult)
{
    const EditionKey edition(QString::fromLatin1(kKey));
    // The credentials sit at the top level, in a nested object and in a signed address, so hiding
    // them has to reach inner objects too.
    const std::string plain =
        "{\"token\": \"7.1700000000.a1b2c3\", \"acc_info\": {\"user_pwd\": \"MqDemo#01\"}, \"signed_url\": \"http://x/?sig=5\"}";
    const ResponseEnvelope envelope = envelopeOf(platformReply(0, "", encrypted(plain)));
    ASSERT_TRUE(envelope.ok);
    // Hiding concerns the log alone. The caller still gets the real token in the result.
    EXPECT_EQ(envelope.result["token"].asString(), "7.1700000000.a1b2c3");
    for (const char* secret : {"7.1700000000.a1b2c3", "MqDemo#01", "sig=5"})
        EXPECT_FALSE(envelope.logText.contains(secret)) << secret;
    // The plain text has no space before the colon but the log has one, so the log text is written
    // anew from the parsed result once something is hidden.
    EXPECT_TRUE(envelope.logText.contains("\"token\" : \"***\"")) << envelope.logText.toStdString();
}

// Codes a loopback server cannot bring about; the others come from real failures.
TEST(ResponseEnvelope, NetworkErrorCodesGiveTheirTexts)
{
    struct Case
    {
        QNetworkReply::NetworkError code;
        QString text;
    };
    // Codes without a text of their own get the general one with Qt's number for the code, such as
    // 5 for a cancelled operation and 103 for a missing proxy. Host not found and an unknown
    // network error share one text.
    const Case cases[] = {
        {QNetworkReply::ConnectionRefusedError, "请求失败，服务器拒绝请求"},
        {QNetworkReply::RemoteHostClosedError, "请求失败，网络正忙，请重试"},
        {QNetworkReply::HostNotFoundError, "未联网，请求失败"},
        {QNetworkReply::UnknownNetworkError, "未联网，请求失败"},
        {QNetworkReply::TimeoutError, "请求超时，请求失败"},
        {QNetworkReply::SslHandshakeFailedError, "请求失败，服务器的安全证书未通过校验"},
        {QNetworkReply::OperationCanceledError, "请求失败,未知错误 5"},
        {QNetworkReply::ProxyNotFoundError, "请求失败,未知错误 103"},
    };
    for (const Case& c : cases) {
        // The body claims success with errcode 0, but a network error takes precedence and the
        // body doesn't even appear in the log.
        FinishedReply reply(c.code, "{\"errcode\": 0}");
        const ResponseEnvelope envelope(&reply);
        EXPECT_FALSE(envelope.ok) << c.code;
        EXPECT_EQ(envelope.errorText, c.text) << c.code;
        EXPECT_EQ(envelope.logText, c.text) << c.code;
    }
}

// The platform's own reading of the envelope answers the program's request, and the program
// reads the platform's answer.
TEST(Envelope, RoundTripThroughThePlatform)
{
    const EditionKey edition(QString::fromLatin1(kKey));
    TestHttpServer server;
    std::string platformToken;
    // The script runs inside the wait below and writes to locals of this test by reference. It
    // sends back what it understood, so the checks can be made on the program's side.
    server.setScript([&](const TestHttpServer::Request& request) {
        const auto fields = platform::formFields(request.body.toStdString());
        // Fields are looked up with count() first, because at() throws for a missing one and the
        // script should still answer.
        platformToken = fields.count("token") ? fields.at("token") : std::string();
        Json::Value result;
        result["version_field"] = fields.count("version") ? fields.at("version") : std::string();
        result["request"] = parsed(platform::decrypt(fields.count("result") ? fields.at("result") : "", kKey).value_or(""));
        return TestHttpServer::Answer::whole(platformReply(0, "", encrypted(result.toStyledString())));
    });
    Json::Value request;
    request["token"] = "7.1700000000.a1b2c3";
    request["course_uuid"] = "c-1";
    zr::HttpManager manager;
    Receiver receiver;

    const RequestEnvelope sent(request);
    // The receiver's slot is given by name. It stores the reply pointer, and the wait below looks
    // for that.
    manager.post(server.url("/api").constData(), sent.formBody.toUtf8().constData(), &receiver, "finished");
    // Client and server share this thread, so the wait must run the event loop for both. It gives
    // up after 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.reply != nullptr; }, 10000));
    const ResponseEnvelope received(static_cast<QNetworkReply*>(receiver.reply));

    ASSERT_TRUE(received.ok) << received.logText.toStdString();
    EXPECT_EQ(platformToken, "7.1700000000.a1b2c3");
    EXPECT_EQ(received.result["version_field"], "100");
    // The request went through encryption, form encoding, HTTP and decryption, and then back
    // inside the encrypted answer, so equality covers both directions.
    EXPECT_EQ(received.result["request"], request);
}

} // namespace
