/*
 * Encrypts and decrypts short secrets with a key that load_key reads from its file on first need
 * and keeps in m_key. seal may create the key file, open never does. Both work on one layout:
 * nonce, cipher text, tag. Failures come back as an empty array from seal and as nullopt from
 * open.
 */
#include "LocalSecrets.h"

#include <QFile>
#include <QRandomGenerator>

#include <mbedtls/gcm.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using Gcm = std::unique_ptr<mbedtls_gcm_context, void (*)(mbedtls_gcm_context*)>;

// The key must hold kKeySize bytes, which load_key ensures before either caller gets here. Gives a
// null pointer when mbedtls refuses the key.
Gcm gcm_for(const QByteArray& key)
{
    Gcm gcm(new mbedtls_gcm_context, [](mbedtls_gcm_context* context) {
        mbedtls_gcm_free(context);
        delete context;
    });
    mbedtls_gcm_init(gcm.get());
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.constData());
    if (mbedtls_gcm_setkey(gcm.get(), MBEDTLS_CIPHER_ID_AES, bytes, LocalSecrets::kKeySize * 8) != 0)
        gcm.reset();
    return gcm;
}

// Filled in 32-bit words, so count must be a multiple of 4: the nonce takes 3 words, the key 8.
QByteArray random_bytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + count));
    return bytes;
}

const unsigned char* bytes_of(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

} // namespace

// An empty folder gives an empty path, with which load_key fails, so nothing is sealed or opened.
LocalSecrets::LocalSecrets(const QString& folder)
    : m_keyPath(folder.isEmpty() ? QString() : folder + "/secrets.key")
{
}

QByteArray LocalSecrets::seal(const QString& account, const QByteArray& plain)
{
    if (!load_key(true))
        return {};
    const Gcm gcm = gcm_for(m_key);
    if (!gcm)
        return {};
    const QByteArray nonce = random_bytes(kNonceSize);
    // The account is authenticated but not stored in the result, so open needs the same account
    // again.
    const QByteArray aad = account.toUtf8();
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    if (mbedtls_gcm_crypt_and_tag(gcm.get(), MBEDTLS_GCM_ENCRYPT, size_t(plain.size()), bytes_of(nonce), kNonceSize,
                                  bytes_of(aad), size_t(aad.size()), bytes_of(plain),
                                  reinterpret_cast<unsigned char*>(cipher.data()), kTagSize,
                                  reinterpret_cast<unsigned char*>(tag.data()))
        != 0)
        return {};
    // Five bytes of plain text give 12 + 5 + 16 = 33 bytes.
    return nonce + cipher + tag;
}

std::optional<QByteArray> LocalSecrets::open(const QString& account, const QByteArray& sealed)
{
    // The shortest valid text has 28 bytes, an empty secret. No key is created here, since a new
    // one could not open anything sealed earlier.
    if (sealed.size() < kNonceSize + kTagSize || !load_key(false))
        return std::nullopt;
    const Gcm gcm = gcm_for(m_key);
    if (!gcm)
        return std::nullopt;
    const QByteArray nonce = sealed.left(kNonceSize);
    const QByteArray cipher = sealed.mid(kNonceSize, sealed.size() - kNonceSize - kTagSize);
    const QByteArray tag = sealed.right(kTagSize);
    const QByteArray aad = account.toUtf8();
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    // Fails when the key, account, nonce, cipher text or tag does not match; the output buffer is
    // then dropped.
    if (mbedtls_gcm_auth_decrypt(gcm.get(), size_t(cipher.size()), bytes_of(nonce), kNonceSize, bytes_of(aad),
                                 size_t(aad.size()), bytes_of(tag), kTagSize, bytes_of(cipher),
                                 reinterpret_cast<unsigned char*>(plain.data()))
        != 0)
        return std::nullopt;
    return plain;
}

// A key file of the wrong size is left alone: it may belong to a newer program. A link at the key
// path is refused, so no one can hand the program a key they know. So is anything but a regular
// file, opened without waiting: a FIFO there would hold the window until someone wrote to it.
bool LocalSecrets::load_key(bool create)
{
    if (m_key.size() == kKeySize)
        return true;
    if (m_keyPath.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(m_keyPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // Only a missing file leads to a new key. Other errors, such as denied access, fail, because a
    // key may exist there.
    if (fd < 0)
        return create && errno == ENOENT && create_key();
    struct stat file{};
    const bool regular = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
    // One byte more than a key, so a longer file reads as 33 bytes and fails the size check below.
    QByteArray key(kKeySize + 1, Qt::Uninitialized);
    const ssize_t read = regular ? ::read(fd, key.data(), size_t(key.size())) : -1;
    ::close(fd);
    if (read != kKeySize)
        return false;
    m_key = key.left(kKeySize);
    return true;
}

// Made readable by the user alone from the start, and never over an existing file or link.
bool LocalSecrets::create_key()
{
    const QByteArray path = QFile::encodeName(m_keyPath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray key = random_bytes(kKeySize);
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size();
    const bool closed = ::close(fd) == 0;
    // A partial file must go: its wrong size would make every later load_key fail, and its
    // presence would block a new key.
    if (!written || !closed) {
        ::unlink(path.constData());
        return false;
    }
    // Set only once the file is written and closed, so no secret is sealed under a key that was
    // not stored.
    m_key = key;
    return true;
}
