#include "LoopbackPlatform.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString besideProgram()
{
    return QCoreApplication::applicationDirPath() + "/orvel.xml";
}

} // namespace

LoopbackPlatform::LoopbackPlatform(const QString& server, const QString& catalogue)
    : m_server(new QProcess)
{
    m_server->start(server, {"--catalogue", catalogue, "--port", "0"});
    if (!m_server->waitForStarted(5000))
        return;
    while (!m_server->canReadLine() && m_server->waitForReadyRead(10000)) {
    }
    const QString banner = QString::fromUtf8(m_server->readLine()).trimmed();
    const auto match = QRegularExpression("^listening on (http://127\\.0\\.0\\.1:\\d+/)$").match(banner);
    if (match.hasMatch())
        m_address = match.captured(1);
}

LoopbackPlatform::~LoopbackPlatform()
{
    m_server->terminate();
    if (!m_server->waitForFinished(5000))
        m_server->kill();
    delete m_server;
}

void LoopbackPlatform::writeEdition(const QString& address)
{
    QFile builtIn(":/different/MqPlayer/orvel.xml");
    builtIn.open(QIODevice::ReadOnly);
    QString edition = QString::fromUtf8(builtIn.readAll());
    edition.replace("<value>platform/demo-catalogue.json</value>", "<value>" + address + "</value>");
    QFile beside(besideProgram());
    beside.open(QIODevice::WriteOnly);
    beside.write(edition.toUtf8());
}

void LoopbackPlatform::removeEdition()
{
    QFile::remove(besideProgram());
}
