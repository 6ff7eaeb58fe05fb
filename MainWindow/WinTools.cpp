#include "WinTools.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <functional>

namespace {

const int kCallTimeoutMs = 3000;
const char kReason[] = "Playing a lesson";

// Sends the call without waiting for it: `take` gets the reply's arguments when one comes. Absent
// buses and services answer nothing; a service is never started for us.
void inhibit(QObject* receiver, QDBusConnection bus, const char* service, const char* path, const char* interface,
             const QVariantList& arguments, std::function<void(const QVariantList&)> take)
{
    if (!bus.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, "Inhibit");
    message.setArguments(arguments);
    message.setAutoStartService(false);
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(message, kCallTimeoutMs), receiver);
    QObject::connect(call, &QDBusPendingCallWatcher::finished, receiver,
                     [take = std::move(take)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusMessage reply = done->reply();
                         if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                             take(reply.arguments());
                     });
}

} // namespace

// Never destroyed: the inhibitors last as long as the process.
WinTools* WinTools::instance()
{
    static WinTools* const tools = new WinTools;
    return tools;
}

void WinTools::keep_awake()
{
    if (m_inhibited)
        return;
    m_inhibited = true;
    inhibit_screen_saver();
    inhibit_sleep();
}

void WinTools::inhibit_screen_saver()
{
    inhibit(this, QDBusConnection::sessionBus(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
            "org.freedesktop.ScreenSaver", {QCoreApplication::applicationName(), kReason},
            [this](const QVariantList& reply) { m_screenSaverCookie = reply.first().toUInt(); });
}

void WinTools::inhibit_sleep()
{
    inhibit(this, QDBusConnection::systemBus(), "org.freedesktop.login1", "/org/freedesktop/login1",
            "org.freedesktop.login1.Manager", {"idle:sleep", QCoreApplication::applicationName(), kReason, "block"},
            [this](const QVariantList& reply) { m_sleepLock = reply.first().value<QDBusUnixFileDescriptor>(); });
}
