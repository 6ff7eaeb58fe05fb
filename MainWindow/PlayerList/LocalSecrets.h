#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Secrets sealed with AES-256-GCM under a random key of the user's own, kept in a file only the
// user can read. Each secret gets a fresh nonce and is bound to its account, so a sealed text
// copied to another account does not open.
class LocalSecrets final
{
public:
    static constexpr int kKeySize = 32;
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;

    // The key lives in `folder`; it is made on the first seal.
    explicit LocalSecrets(const QString& folder);

    // Nonce, cipher text and tag; empty when no key can be had.
    QByteArray seal(const QString& account, const QByteArray& plain);
    // Nothing when the text is not one that this key sealed for this account.
    std::optional<QByteArray> open(const QString& account, const QByteArray& sealed);

    QString key_path() const { return m_keyPath; }

private:
    bool load_key(bool create);
    bool create_key();

    QString m_keyPath;
    QByteArray m_key;
};
