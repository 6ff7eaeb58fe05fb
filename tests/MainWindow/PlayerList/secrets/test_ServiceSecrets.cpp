// The Secret Service back end, on the private session bus that dbus-run-session gives this
// program, with a keyring daemon of its own unlocked by an empty password. Where the suite must
// run (ZR_REQUIRE_SECRET_SERVICE set, as in CI), a missing service fails it instead of skipping.
#include <libsecret/secret.h>

#include "SecretStore.h"
#include "ServiceSecrets.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Starts the daemon (or replaces the running one) with its login keyring unlocked; the reason
// when that fails.
QString startKeyring(bool replace)
{
    const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (daemon.isEmpty())
        return "gnome-keyring-daemon is not installed";
    QStringList arguments{"--unlock", "--components=secrets"};
    if (replace)
        arguments.prepend("--replace");
    QProcess keyring;
    keyring.start(daemon, arguments);
    keyring.write("\n");
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(10000)) {
        keyring.kill();
        return "gnome-keyring-daemon did not start";
    }
    return QString();
}

// The default collection, whose Locked state says whether the service will store.
SecretCollection* defaultCollection()
{
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    if (!service)
        return nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    g_object_unref(service);
    return collection;
}

bool defaultCollectionLocked()
{
    SecretCollection* collection = defaultCollection();
    if (!collection)
        return true;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    return locked;
}

class KeyringService : public testing::Test
{
protected:
    // Once for the program, although each suite calls it.
    static void SetUpTestSuite()
    {
        static bool started = false;
        if (std::exchange(started, true))
            return;
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            s_unavailable = "no session bus (run under dbus-run-session)";
            return;
        }
        s_unavailable = startKeyring(false);
        if (s_unavailable.isEmpty() && !QTest::qWaitFor([] { return ServiceSecrets::available(); }, 10000))
            s_unavailable = "the keyring daemon registered no Secret Service";
    }

    void SetUp() override
    {
        if (s_unavailable.isEmpty())
            return;
        if (!qEnvironmentVariableIsEmpty("ZR_REQUIRE_SECRET_SERVICE"))
            FAIL() << "the Secret Service suite must run here: " << s_unavailable.toStdString();
        GTEST_SKIP() << s_unavailable.toStdString();
    }

    static QString freshFolder(const char* name)
    {
        const QString folder = TestEnvironment::root() + "/" + name;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

    // A generous wait: these tests are about what the service keeps, not about a slow machine.
    static SecretStore storeWithService(const QString& folder)
    {
        return SecretStore(folder, std::make_unique<ServiceSecrets>("ZrPlayerTest"), 10s);
    }

    static inline QString s_unavailable;
};

// The keyring locked, as the desktop locks it with the screen; no unlock prompt can be shown
// here, so the service refuses. Afterwards the daemon is replaced by one that is unlocked again.
class LockedKeyring : public KeyringService
{
protected:
    void lockKeyring()
    {
        SecretCollection* collection = defaultCollection();
        ASSERT_NE(collection, nullptr);
        GList* objects = g_list_append(nullptr, collection);
        const gint locked = secret_service_lock_sync(nullptr, objects, nullptr, nullptr, nullptr);
        g_list_free(objects);
        g_object_unref(collection);
        ASSERT_EQ(locked, 1);
        ASSERT_TRUE(defaultCollectionLocked());
    }

    void TearDown() override
    {
        if (!s_unavailable.isEmpty())
            return;
        ASSERT_EQ(startKeyring(true), "");
        ASSERT_TRUE(QTest::qWaitFor([] { return !defaultCollectionLocked(); }, 10000));
    }
};

} // namespace

TEST_F(KeyringService, StoredPasswordComesBackAndIsGoneAfterClear)
{
    ServiceSecrets secrets("ZrPlayerTest");
    ASSERT_TRUE(secrets.store("alice", "alice-secret-1", nullptr));
    EXPECT_EQ(secrets.lookup("alice", nullptr).value_or("?"), "alice-secret-1");
    EXPECT_FALSE(secrets.lookup("bob", nullptr).has_value());
    EXPECT_FALSE(ServiceSecrets("OtherEdition").lookup("alice", nullptr).has_value());
    ASSERT_TRUE(secrets.store("alice", "alice-secret-2", nullptr));
    EXPECT_EQ(secrets.lookup("alice", nullptr).value_or("?"), "alice-secret-2");
    secrets.clear("alice", nullptr);
    EXPECT_FALSE(secrets.lookup("alice", nullptr).has_value());
}

TEST_F(KeyringService, StoreKeepsOnlyAReferenceInTheSettingsAndForgetRemovesTheSecret)
{
    const QString folder = freshFolder("service-store");
    SecretStore store = storeWithService(folder);
    const QString element = store.protect("bob", "bob-secret-1");
    EXPECT_EQ(element, "secret-service:bob");
    EXPECT_EQ(store.reveal("bob", element), "bob-secret-1");
    EXPECT_EQ(store.reveal("alice", element), "");
    store.forget("bob");
    EXPECT_EQ(store.reveal("bob", element), "");
    EXPECT_FALSE(QFile::exists(folder + "/secrets.key"));
}

TEST_F(LockedKeyring, PasswordGoesToTheLocalKeyAndAReferenceOpensNothing)
{
    const QString folder = freshFolder("locked-store");
    SecretStore store = storeWithService(folder);
    const QString reference = store.protect("carl", "carl-secret-1");
    ASSERT_EQ(reference, "secret-service:carl");
    ASSERT_NO_FATAL_FAILURE(lockKeyring());

    const QString element = store.protect("carl", "carl-secret-2");
    EXPECT_TRUE(element.startsWith("gcm:")) << element.toStdString();
    EXPECT_EQ(store.reveal("carl", element), "carl-secret-2");
    EXPECT_TRUE(QFile::exists(folder + "/secrets.key"));
    EXPECT_EQ(store.reveal("carl", reference), "");
}
