// The Secret Service back end, on the private session bus that dbus-run-session gives this
// program, with a keyring daemon of its own unlocked by an empty password.
#include "SecretStore.h"
#include "ServiceSecrets.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SecretService : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            s_skipReason = "no session bus (run under dbus-run-session)";
            return;
        }
        const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (daemon.isEmpty()) {
            s_skipReason = "gnome-keyring-daemon is not installed";
            return;
        }
        QProcess keyring;
        keyring.start(daemon, {"--unlock", "--components=secrets"});
        keyring.write("\n");
        keyring.closeWriteChannel();
        if (!keyring.waitForFinished(10000)) {
            s_skipReason = "gnome-keyring-daemon did not start";
            keyring.kill();
            return;
        }
        if (!QTest::qWaitFor([] { return ServiceSecrets::available(); }, 10000))
            s_skipReason = "the keyring daemon registered no Secret Service";
    }

    void SetUp() override
    {
        if (!s_skipReason.isEmpty())
            GTEST_SKIP() << s_skipReason.toStdString();
    }

    static inline QString s_skipReason;
};

} // namespace

TEST_F(SecretService, StoredPasswordComesBackAndIsGoneAfterClear)
{
    ServiceSecrets secrets("ZrPlayerTest");
    ASSERT_TRUE(secrets.store("alice", "alice-secret-1"));
    EXPECT_EQ(secrets.lookup("alice").value_or("?"), "alice-secret-1");
    EXPECT_FALSE(secrets.lookup("bob").has_value());
    EXPECT_FALSE(ServiceSecrets("OtherEdition").lookup("alice").has_value());
    ASSERT_TRUE(secrets.store("alice", "alice-secret-2"));
    EXPECT_EQ(secrets.lookup("alice").value_or("?"), "alice-secret-2");
    secrets.clear("alice");
    EXPECT_FALSE(secrets.lookup("alice").has_value());
}

TEST_F(SecretService, StoreKeepsOnlyAReferenceInTheSettingsAndForgetRemovesTheSecret)
{
    const QString folder = TestEnvironment::root() + "/service-store";
    QDir().mkpath(folder);
    SecretStore store(folder, "ZrPlayerTest", true);
    const QString element = store.protect("bob", "bob-secret-1");
    EXPECT_EQ(element, "secret-service:bob");
    EXPECT_EQ(store.reveal("bob", element), "bob-secret-1");
    EXPECT_EQ(store.reveal("alice", element), "");
    store.forget("bob");
    EXPECT_EQ(store.reveal("bob", element), "");
    EXPECT_FALSE(QFile::exists(folder + "/secrets.key"));
}
