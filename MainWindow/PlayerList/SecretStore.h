#pragma once

#include "LocalSecrets.h"
#include "ServiceSecrets.h"

#include <QString>

#include <memory>

// Saved passwords. The settings keep only the text that protect() gives: a reference to the
// Secret Service's item where one runs, else the password sealed by the local key. Either
// way the password itself is never written in clear.
class SecretStore final
{
public:
    // The local key lives in `folder`; `scope` names the Secret Service items; without
    // `useService` everything is sealed locally.
    SecretStore(const QString& folder, const QString& scope, bool useService);

    // The store of the edition, with the Secret Service when the bus offers one.
    static SecretStore& instance();

    // Empty when neither back end could keep the password.
    QString protect(const QString& account, const QString& password);
    // A text that is none of ours is a password saved before protection and comes back
    // unchanged; one of ours that cannot be opened gives an empty password.
    QString reveal(const QString& account, const QString& element);
    // Removes the account's Secret Service item; a sealed text has nothing beyond itself.
    void forget(const QString& account);

private:
    LocalSecrets m_local;
    ServiceSecrets m_service;
    bool m_useService;
};
