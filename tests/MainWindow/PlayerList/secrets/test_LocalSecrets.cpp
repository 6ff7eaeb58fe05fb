// Saved passwords sealed by the local key, and the store that picks the back end, with stand-ins
// for a Secret Service that refuses or never answers.
#include <gio/gio.h>

#include "FifoAtPath.h"
#include "LocalSecrets.h"
#include "SecretStore.h"
#include "ServiceSecrets.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {

QString freshFolder(const char* name)
{
    const QString folder = TestEnvironment::root() + "/" + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Refuses every call, as a Secret Service does while its keyring is locked.
class RefusingService final : public ServiceSecrets
{
public:
    explicit RefusingService(int* stores)
        : ServiceSecrets("ZrPlayerTest")
        , m_stores(stores)
    {
    }
    bool store(const QString&, const QString&, GCancellable*) override
    {
        ++*m_stores;
        return false;
    }
    std::optional<QString> lookup(const QString&, GCancellable*) override { return std::nullopt; }
    void clear(const QString&, GCancellable*) override {}

private:
    int* m_stores;
};

// Holds every store until the test opens the gate, as a Secret Service does while its unlock
// prompt waits for a user who is not there; then it says yes, too late.
struct Gate
{
    void open()
    {
        const std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    bool waitForCalls(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return calls >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    int calls = 0;
    int cancelled = 0;
};

class StalledService final : public ServiceSecrets
{
public:
    explicit StalledService(std::shared_ptr<Gate> gate)
        : ServiceSecrets("ZrPlayerTest")
        , m_gate(std::move(gate))
    {
    }
    bool store(const QString&, const QString&, GCancellable* cancel) override
    {
        std::unique_lock lock(m_gate->mutex);
        ++m_gate->calls;
        m_gate->changed.notify_all();
        // Bounded, so that a store that ignores its own bound fails the test instead of hanging it.
        m_gate->changed.wait_for(lock, 10s, [this] { return m_gate->opened; });
        m_gate->cancelled += g_cancellable_is_cancelled(cancel) ? 1 : 0;
        return true;
    }
    std::optional<QString> lookup(const QString&, GCancellable*) override { return std::nullopt; }
    void clear(const QString&, GCancellable*) override {}

private:
    std::shared_ptr<Gate> m_gate;
};

} // namespace

TEST(LocalSecrets, SealedPasswordOpensOnlyForItsAccountAndUnderItsKey)
{
    const QString folder = freshFolder("seal");
    LocalSecrets secrets(folder);
    const QByteArray sealed = secrets.seal("alice", "alice-secret-1");
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(sealed.contains("alice-secret-1"));
    EXPECT_EQ(secrets.open("alice", sealed).value_or("?"), "alice-secret-1");
    EXPECT_FALSE(secrets.open("bob", sealed).has_value());

    // The key comes back from its file in a new run.
    EXPECT_EQ(LocalSecrets(folder).open("alice", sealed).value_or("?"), "alice-secret-1");
    EXPECT_FALSE(LocalSecrets(freshFolder("other-key")).open("alice", sealed).has_value());
}

TEST(LocalSecrets, KeyFileIsReadableByTheUserAloneAndEachSealHasItsOwnNonce)
{
    const QString folder = freshFolder("key");
    LocalSecrets secrets(folder);
    const QByteArray first = secrets.seal("alice", "same");
    const QByteArray second = secrets.seal("alice", "same");
    EXPECT_NE(first.left(LocalSecrets::kNonceSize), second.left(LocalSecrets::kNonceSize));
    const QFileInfo key(secrets.key_path());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), LocalSecrets::kKeySize);
    EXPECT_EQ(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFile::Permissions());
}

TEST(LocalSecrets, AlteredOrShortTextsDoNotOpen)
{
    LocalSecrets secrets(freshFolder("altered"));
    QByteArray sealed = secrets.seal("alice", "alice-secret-1");
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"flipped cipher byte", QByteArray(sealed).replace(LocalSecrets::kNonceSize, 1, QByteArray(1, char(sealed[LocalSecrets::kNonceSize] ^ 1)))},
        {"flipped tag byte", QByteArray(sealed).replace(sealed.size() - 1, 1, QByteArray(1, char(sealed.back() ^ 1)))},
        {"shorter than nonce and tag", sealed.left(LocalSecrets::kNonceSize + LocalSecrets::kTagSize - 1)},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(secrets.open("alice", c.text).has_value()) << c.what;
}

TEST(LocalSecrets, WithoutAFolderNothingIsSealed)
{
    LocalSecrets secrets{QString()};
    EXPECT_TRUE(secrets.seal("alice", "alice-secret-1").isEmpty());
}

// Someone who can write into the data folder plants a link there: to a key of their own, so they
// could open what is sealed, or to a file of the user's that the first key would overwrite.
TEST(LocalSecrets, ALinkAtTheKeyPathIsRefusedAndNothingIsWrittenThroughIt)
{
    const QByteArray knownKey(LocalSecrets::kKeySize, 'k');
    const struct {
        const char* what;
        bool targetExists;
    } cases[] = {
        {"link to a key someone else knows", true},
        {"link to where the key would be made", false},
    };
    for (const auto& c : cases) {
        const QString folder = freshFolder("planted");
        const QString target = freshFolder("planted-target") + "/target";
        if (c.targetExists) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(knownKey);
        }
        LocalSecrets secrets(folder);
        ASSERT_TRUE(QFile::link(target, secrets.key_path())) << c.what;

        EXPECT_TRUE(secrets.seal("alice", "alice-secret-1").isEmpty()) << c.what;
        EXPECT_EQ(QFileInfo::exists(target), c.targetExists) << c.what;
        EXPECT_EQ(fileBytes(target), c.targetExists ? knownKey : QByteArray()) << c.what;
        EXPECT_TRUE(QFileInfo(secrets.key_path()).isSymLink()) << c.what;
    }
}

// Anything but a regular file at the key path is refused at once: opened as a file, a FIFO there
// would hold the window until someone wrote to it.
TEST(LocalSecrets, AFifoAtTheKeyPathIsRefusedAtOnce)
{
    LocalSecrets secrets(freshFolder("fifo"));
    FifoAtPath fifo(secrets.key_path());
    ASSERT_TRUE(fifo.made());
    QByteArray sealed;
    EXPECT_LT(fifo.time([&] { sealed = secrets.seal("alice", "alice-secret-1"); }), 1000);
    EXPECT_TRUE(sealed.isEmpty());
    std::optional<QByteArray> opened;
    EXPECT_LT(fifo.time([&] { opened = secrets.open("alice", QByteArray(40, 'x')); }), 1000);
    EXPECT_FALSE(opened.has_value());
}

TEST(SecretStore, LocalElementNeverHoldsThePasswordAndComesBack)
{
    SecretStore store(freshFolder("store"), nullptr);
    const QString element = store.protect("alice", "密码-alice-1");
    ASSERT_FALSE(element.isEmpty());
    EXPECT_FALSE(element.contains("alice-1"));
    EXPECT_EQ(store.reveal("alice", element), "密码-alice-1");
    EXPECT_EQ(store.reveal("bob", element), "");
}

TEST(SecretStore, OlderPlainElementsReadAsThePasswordAndBrokenOnesAsEmpty)
{
    SecretStore store(freshFolder("legacy"), nullptr);
    EXPECT_EQ(store.reveal("alice", "plain-old-password"), "plain-old-password");
    EXPECT_EQ(store.reveal("alice", "gcm:not base64!"), "");
    EXPECT_EQ(store.reveal("alice", "gcm:" + QByteArray("short").toBase64()), "");
    // A Secret Service reference read where the service is not used opens nothing.
    EXPECT_EQ(store.reveal("alice", "secret-service:alice"), "");
}

TEST(SecretStore, ARefusingServiceLeavesThePasswordToTheLocalKey)
{
    int stores = 0;
    SecretStore store(freshFolder("refused"), std::make_unique<RefusingService>(&stores));
    const QString element = store.protect("alice", "alice-secret-1");
    EXPECT_EQ(stores, 1);
    EXPECT_TRUE(element.startsWith("gcm:")) << element.toStdString();
    EXPECT_EQ(store.reveal("alice", element), "alice-secret-1");
    EXPECT_EQ(store.reveal("alice", "secret-service:alice"), "");
}

TEST(SecretStore, WhenNoStoreCanKeepThePasswordNothingIsGiven)
{
    int stores = 0;
    SecretStore store(QString(), std::make_unique<RefusingService>(&stores));
    EXPECT_EQ(store.protect("alice", "alice-secret-1"), "");
    EXPECT_EQ(stores, 1);
}

// The store is given up at its bound and the password sealed locally; the service's late yes
// leaves no reference behind.
TEST(SecretStore, AServiceThatDoesNotAnswerInTimeIsGivenUpAndCancelled)
{
    const auto gate = std::make_shared<Gate>();
    {
        SecretStore store(freshFolder("stalled"), std::make_unique<StalledService>(gate), 50ms);
        const QString element = store.protect("alice", "alice-secret-1");
        ASSERT_TRUE(gate->waitForCalls(1));
        gate->open();
        EXPECT_TRUE(element.startsWith("gcm:")) << element.toStdString();
        EXPECT_EQ(store.reveal("alice", element), "alice-secret-1");
    }
    EXPECT_EQ(gate->calls, 1);
    EXPECT_EQ(gate->cancelled, 1);
}
