#include "WinTools.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

namespace {

const int kCallTimeoutMs = 3000;
const char kReason[] = "Playing a lesson";

// Absent buses and services answer nothing; a service is never started for us.
QVariantList call(QDBusConnection bus, const char* service, const char* path, const char* interface,
                  const QVariantList& arguments)
{
    if (!bus.isConnected())
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, "Inhibit");
    message.setArguments(arguments);
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments();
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
    const QVariantList reply =
        call(QDBusConnection::sessionBus(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
             "org.freedesktop.ScreenSaver", {QCoreApplication::applicationName(), kReason});
    if (!reply.isEmpty())
        m_screenSaverCookie = reply.first().toUInt();
}

void WinTools::inhibit_sleep()
{
    const QVariantList reply =
        call(QDBusConnection::systemBus(), "org.freedesktop.login1", "/org/freedesktop/login1",
             "org.freedesktop.login1.Manager",
             {"idle:sleep", QCoreApplication::applicationName(), kReason, "block"});
    if (!reply.isEmpty())
        m_sleepLock = reply.first().value<QDBusUnixFileDescriptor>();
}
