#pragma once

#include <QString>

#include <optional>

// Passwords kept by the desktop's Secret Service, one item per account of a scope (the
// edition's data folder), so that two editions keep apart.
class ServiceSecrets final
{
public:
    explicit ServiceSecrets(const QString& scope);

    // True when the session bus has a Secret Service running now; none is started for us.
    static bool available();

    bool store(const QString& account, const QString& password);
    std::optional<QString> lookup(const QString& account);
    void clear(const QString& account);

private:
    QString m_scope;
};
