#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the platform for the newest version of the program and tells the user the answer
// through the caller's prompt. It never downloads or runs anything, and shows no box of its own.
//
// What the platform must speak:
//   GET <server>/version?app=<appname, percent-encoded>
//   200 {"version": "1.2.0", "notes": "..."}      ("notes" is optional, plain text)
// Versions compare as dotted numbers: 1.10.0 > 1.9.9, and missing parts count as 0.
// Any other status, a body of another shape, a body larger than kReplyLimit (64 KiB, whether
// its Content-Length announces it or it only grows past it; the reply is aborted at once), or
// no whole answer within the timeout means the platform is unreachable. A server that is not an
// http:// or https:// URL means there is no platform to ask.
// The notes reach the prompt cut to kNotesLimit characters, ending in "…" when cut.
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
    // The text is plain text, parts of it from the platform: show it as written, never as markup.
    using Prompt = std::function<int(const QString& title, const QString& text,
                                     const QStringList& buttons)>;

    // Bytes of a version reply's body that a check accepts; past them it is aborted.
    static constexpr qint64 kReplyLimit = qint64(64) << 10;
    // Characters of the platform's notes (and of its version text) that reach the prompt.
    static constexpr int kNotesLimit = 400;

    explicit Renewlib(QObject* parent = nullptr);

    // A check is always something the user asked for, so it answers whatever the stored
    // ignore choice is; the choice is the caller's to keep.
    void init(const QString& appname, const QString& version, const QString& server,
              bool ignore, IgnoreCallback callback, void* user);
    // Without a prompt (none set, or an empty one) a check shows nothing, calls no ignore
    // callback, and still emits checkFinished with its outcome.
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
