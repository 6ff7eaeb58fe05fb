// Saved passwords sealed by the local key, and the store that picks the back end.
#include "LocalSecrets.h"
#include "SecretStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString freshFolder(const char* name)
{
    const QString folder = TestEnvironment::root() + "/" + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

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

TEST(SecretStore, LocalElementNeverHoldsThePasswordAndComesBack)
{
    SecretStore store(freshFolder("store"), "ZrPlayerTest", false);
    const QString element = store.protect("alice", "密码-alice-1");
    ASSERT_FALSE(element.isEmpty());
    EXPECT_FALSE(element.contains("alice-1"));
    EXPECT_EQ(store.reveal("alice", element), "密码-alice-1");
    EXPECT_EQ(store.reveal("bob", element), "");
}

TEST(SecretStore, OlderPlainElementsReadAsThePasswordAndBrokenOnesAsEmpty)
{
    SecretStore store(freshFolder("legacy"), "ZrPlayerTest", false);
    EXPECT_EQ(store.reveal("alice", "plain-old-password"), "plain-old-password");
    EXPECT_EQ(store.reveal("alice", "gcm:not base64!"), "");
    EXPECT_EQ(store.reveal("alice", "gcm:" + QByteArray("short").toBase64()), "");
    // A Secret Service reference read where the service is not used opens nothing.
    EXPECT_EQ(store.reveal("alice", "secret-service:alice"), "");
}
