#pragma once

#include "BoundedCalls.h"
#include "LocalSecrets.h"
#include "ServiceSecrets.h"

#include <QString>

#include <chrono>
#include <memory>

// Saved passwords. The settings keep only the text that protect() gives: a reference to the
// Secret Service's item where the service keeps it, else the password sealed by the local key.
// Either way the password itself is never written in clear.
class SecretStore final
{
public:
    // The longest the GUI thread waits for one answer of the Secret Service.
    static constexpr std::chrono::milliseconds kServiceWait{100};

    // The local key lives in `folder`; without a `service` everything is sealed locally. A
    // service that has not answered within `serviceWait` counts as refusing.
    SecretStore(const QString& folder, std::unique_ptr<ServiceSecrets> service,
                std::chrono::milliseconds serviceWait = kServiceWait);

    // The store of the edition, with the Secret Service when the bus offers one, unless a test
    // has put one of its own in place (null puts the edition's back).
    static SecretStore& instance();
    static void set_instance(SecretStore* store);

    // Whether a saved element is one that protect() gave, as opposed to an older plain password.
    static bool is_protected(const QString& element);

    // Empty when neither back end could keep the password.
    QString protect(const QString& account, const QString& password);
    // A text that is none of ours is a password saved before protection and comes back
    // unchanged; one of ours that cannot be opened gives an empty password.
    QString reveal(const QString& account, const QString& element);
    // Removes the account's Secret Service item; a sealed text has nothing beyond itself.
    void forget(const QString& account);

private:
    LocalSecrets m_local;
    std::unique_ptr<ServiceSecrets> m_service;
    // After m_service: its worker is joined before the service goes.
    BoundedCalls m_serviceCalls;
};
