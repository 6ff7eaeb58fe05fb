#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the platform for the newest version of the program and tells the user the answer.
// It never downloads or runs anything.
//
// What the platform must speak:
//   GET <server>/version?app=<appname, percent-encoded>
//   200 {"version": "1.2.0", "notes": "..."}      ("notes" is optional)
// Versions compare as dotted numbers: 1.10.0 > 1.9.9, and missing parts count as 0.
// Any other status, a body of another shape, or no whole answer within the timeout means the
// platform is unreachable. A server that is not an http:// or https:// URL means there is no
// platform to ask.
class Renewlib final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Renewlib)

public:
    enum class Outcome { NewerVersion, AlreadyNewest, Unreachable, NotConfigured };
    Q_ENUM(Outcome)

    // Receives the user's answer to a newer version: true for "ignore updates".
    using IgnoreCallback = void (*)(void* user, bool ignore);
    // Shows a box and returns the index of the pressed button (-1 when none was pressed).
    using Prompt = std::function<int(const QString& title, const QString& text,
                                     const QStringList& buttons)>;

    explicit Renewlib(QObject* parent = nullptr);

    // A check is always something the user asked for, so it answers whatever the stored
    // ignore choice is; the choice is the caller's to keep.
    void init(const QString& appname, const QString& version, const QString& server,
              bool ignore, IgnoreCallback callback, void* user);
    void setPrompt(Prompt prompt);
    void setTimeout(int milliseconds);

    // Returns at once; the box and checkFinished follow. A call while a check runs is ignored.
    void checkUpdate();

signals:
    void checkFinished(Renewlib::Outcome outcome);

private:
    void answer(QNetworkReply* reply);
    void offerNewerVersion(const QString& version, const QString& notes);
    void tell(Outcome outcome, const QString& text);
    void finish(Outcome outcome);

    QNetworkAccessManager* m_network = nullptr;
    Prompt m_prompt;
    QString m_appname;
    QString m_version;
    QString m_server;
    IgnoreCallback m_callback = nullptr;
    void* m_user = nullptr;
    int m_timeoutMs = 5000;
    bool m_busy = false;
};
