#include "SecretStore.h"

#include "Config.h"
#include "Mgr.h"

#include <QFileInfo>

namespace {

const QString kSealedPrefix = "gcm:";
const QString kServicePrefix = "secret-service:";

// The edition's data folder, where the settings file lives; empty without a settings file.
QString settings_folder()
{
    const QString settings = g_mgr->config->path();
    return settings.isEmpty() ? QString() : QFileInfo(settings).absolutePath();
}

} // namespace

SecretStore::SecretStore(const QString& folder, const QString& scope, bool useService)
    : m_local(folder)
    , m_service(scope)
    , m_useService(useService)
{
}

SecretStore& SecretStore::instance()
{
    static SecretStore store(settings_folder(), QFileInfo(settings_folder()).fileName(), ServiceSecrets::available());
    return store;
}

// A Secret Service that refuses (a locked keyring) leaves the password to the local key.
QString SecretStore::protect(const QString& account, const QString& password)
{
    if (m_useService && m_service.store(account, password))
        return kServicePrefix + account;
    const QByteArray sealed = m_local.seal(account, password.toUtf8());
    return sealed.isEmpty() ? QString() : kSealedPrefix + QString::fromLatin1(sealed.toBase64());
}

QString SecretStore::reveal(const QString& account, const QString& element)
{
    if (element.startsWith(kServicePrefix))
        return element == kServicePrefix + account ? m_service.lookup(account).value_or(QString()) : QString();
    if (!element.startsWith(kSealedPrefix))
        return element;
    const QByteArray::FromBase64Result sealed =
        QByteArray::fromBase64Encoding(element.mid(kSealedPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed)
        return {};
    return QString::fromUtf8(m_local.open(account, *sealed).value_or(QByteArray()));
}

void SecretStore::forget(const QString& account)
{
    if (m_useService)
        m_service.clear(account);
}
