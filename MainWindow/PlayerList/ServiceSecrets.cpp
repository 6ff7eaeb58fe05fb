// glib's headers use "signals" as a name, so they come before any Qt header.
#include <libsecret/secret.h>

#include "ServiceSecrets.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>

namespace {

// The schema is static because callers receive a pointer to it. Its attribute names must match
// those passed in store(), lookup() and clear(), or libsecret rejects the call.
const SecretSchema* schema()
{
    static const SecretSchema password = [] {
        // Zeroed first, so the unused attribute entries have a null name, which ends the list for
        // libsecret.
        SecretSchema made{};
        made.name = "org.zr.Player.Password";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &password;
}

// Takes the error; its message names the service's complaint, never the secret.
bool failed(GError* error)
{
    if (!error)
        return false;
    qWarning() << "Secret Service:" << error->message;
    g_error_free(error);
    return true;
}

} // namespace

ServiceSecrets::ServiceSecrets(const QString& scope)
    : m_scope(scope)
{
}

bool ServiceSecrets::available()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is tested first because interface() is null on a bus that is not connected.
    return bus.isConnected() && bus.interface()->isServiceRegistered("org.freedesktop.secrets");
}

// Scope and account together identify the item, so storing again for the same pair replaces the
// password instead of adding a second item.
bool ServiceSecrets::store(const QString& account, const QString& password, GCancellable* cancel)
{
    // Named variables keep the UTF-8 bytes alive for the pointers handed to the call; the closing
    // nullptr there ends the attribute list.
    const QByteArray scope = m_scope.toUtf8();
    const QByteArray name = account.toUtf8();
    const QByteArray label = "ZrPlayer: " + name;
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                       password.toUtf8().constData(), cancel, &error, "scope",
                                                       scope.constData(), "account", name.constData(), nullptr);
    return !failed(error) && stored;
}

std::optional<QString> ServiceSecrets::lookup(const QString& account, GCancellable* cancel)
{
    const QByteArray scope = m_scope.toUtf8();
    const QByteArray name = account.toUtf8();
    GError* error = nullptr;
    gchar* password = secret_password_lookup_sync(schema(), cancel, &error, "scope", scope.constData(), "account",
                                                  name.constData(), nullptr);
    // No matching item gives a null password without an error; both cases end as nullopt.
    if (failed(error) || !password)
        return std::nullopt;
    const QString found = QString::fromUtf8(password);
    // The string belongs to libsecret's allocator and is freed with its own function, after the
    // copy has been made.
    secret_password_free(password);
    return found;
}

void ServiceSecrets::clear(const QString& account, GCancellable* cancel)
{
    const QByteArray scope = m_scope.toUtf8();
    const QByteArray name = account.toUtf8();
    GError* error = nullptr;
    secret_password_clear_sync(schema(), cancel, &error, "scope", scope.constData(), "account", name.constData(),
                               nullptr);
    // Called for its side effects: it logs the error and frees it.
    failed(error);
}
