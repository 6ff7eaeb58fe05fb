/*
 * Turns passwords into text fit for the settings and back. protect() tries the Secret Service
 * first and falls back to the local key; the prefix it writes tells reveal() which of the two to
 * ask. Calls to the service go through m_serviceCalls, which limits how long the caller waits.
 */
#include "SecretStore.h"

#include "Config.h"
#include "Mgr.h"

#include <QFileInfo>

namespace {

// These prefixes are part of the saved format: text already in the settings is recognised by them,
// so changing one would make it read as a plain password.
const QString kSealedPrefix = "gcm:";
const QString kServicePrefix = "secret-service:";

// The edition's data folder, where the settings file lives; empty without a settings file.
QString settings_folder()
{
    const QString settings = g_mgr->config->path();
    return settings.isEmpty() ? QString() : QFileInfo(settings).absolutePath();
}

std::unique_ptr<ServiceSecrets> running_service(const QString& scope)
{
    return ServiceSecrets::available() ? std::make_unique<ServiceSecrets>(scope) : nullptr;
}

SecretStore*& installed()
{
    static SecretStore* store = nullptr;
    return store;
}

} // namespace

SecretStore::SecretStore(const QString& folder, std::unique_ptr<ServiceSecrets> service,
                         std::chrono::milliseconds serviceWait)
    : m_local(folder)
    , m_service(std::move(service))
    , m_serviceCalls(serviceWait)
{
}

SecretStore& SecretStore::instance()
{
    if (installed())
        return *installed();
    // Built on the first call that finds no replacement installed, so g_mgr and its config must
    // exist by then. The scope is the folder's last name: "/home/u/player" gives "player".
    static SecretStore edition(settings_folder(), running_service(QFileInfo(settings_folder()).fileName()));
    return edition;
}

void SecretStore::set_instance(SecretStore* store)
{
    installed() = store;
}

bool SecretStore::is_protected(const QString& element)
{
    return element.startsWith(kSealedPrefix) || element.startsWith(kServicePrefix);
}

// A reference is written only once the service has said it keeps the password: one that
// refuses (a locked keyring) or does not answer in time leaves the password to the local key.
QString SecretStore::protect(const QString& account, const QString& password)
{
    if (m_service) {
        ServiceSecrets* service = m_service.get();
        // Captures copies, so a call that is still running after the wait has ended does not touch
        // this function's locals.
        const auto store = [service, account, password](GCancellable* cancel) {
            return service->store(account, password, cancel);
        };
        if (m_serviceCalls.run<bool>(store).value_or(false))
            return kServicePrefix + account;
    }
    const QByteArray sealed = m_local.seal(account, password.toUtf8());
    return sealed.isEmpty() ? QString() : kSealedPrefix + QString::fromLatin1(sealed.toBase64());
}

QString SecretStore::reveal(const QString& account, const QString& element)
{
    if (element.startsWith(kServicePrefix)) {
        // A reference is good only for its own account: "secret-service:anna" read for "bob" gives
        // an empty password.
        if (!m_service || element != kServicePrefix + account)
            return {};
        ServiceSecrets* service = m_service.get();
        const auto lookup = [service, account](GCancellable* cancel) { return service->lookup(account, cancel); };
        // The outer optional is empty when no answer came in time, the inner one when the service
        // has no password; both end as an empty string.
        return m_serviceCalls.run<std::optional<QString>>(lookup).value_or(std::nullopt).value_or(QString());
    }
    if (!element.startsWith(kSealedPrefix))
        return element;
    // Damaged base64 is refused as a whole instead of being decoded around the bad characters.
    const QByteArray::FromBase64Result sealed =
        QByteArray::fromBase64Encoding(element.mid(kSealedPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed)
        return {};
    return QString::fromUtf8(m_local.open(account, *sealed).value_or(QByteArray()));
}

void SecretStore::forget(const QString& account)
{
    if (!m_service)
        return;
    ServiceSecrets* service = m_service.get();
    const auto clear = [service, account](GCancellable* cancel) {
        service->clear(account, cancel);
        // run() is used with a bool result here, so the lambda returns one; nobody reads it.
        return true;
    };
    m_serviceCalls.run<bool>(clear);
}
