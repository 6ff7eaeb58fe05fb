#pragma once

#include <QString>

#include <optional>

typedef struct _GCancellable GCancellable;

// Passwords kept by the desktop's Secret Service, one item per account of a scope (the
// edition's data folder), so that two editions keep apart. Each call waits for the service,
// which may wait on the user (an unlock prompt): callers on the GUI thread go through
// SecretStore, which bounds the wait and cancels through `cancel` (may be null).
class ServiceSecrets
{
public:
    explicit ServiceSecrets(const QString& scope);
    virtual ~ServiceSecrets() = default;

    // True when the session bus has a Secret Service running now; none is started for us.
    static bool available();

    // False when the service refuses, for example while its keyring is locked.
    virtual bool store(const QString& account, const QString& password, GCancellable* cancel);
    virtual std::optional<QString> lookup(const QString& account, GCancellable* cancel);
    virtual void clear(const QString& account, GCancellable* cancel);

private:
    QString m_scope;
};
