#include "AppData.h"
#include "Common.h"
#include "Config.h"
#include "Logger.h"
#include "MessageBox.h"
#include "jx_log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>

static const char kProductName[] = "ZrPlayer";

void load_language(QApplication* app)
{
    const QLocale::Territory territory = QLocale::system().territory();
    const bool chinese = territory == QLocale::China || territory == QLocale::HongKong
                         || territory == QLocale::Taiwan;
    auto* translator = new QTranslator(app);
    if (translator->load(chinese ? ":/cn.qm" : ":/english.qm"))
        app->installTranslator(translator);
}

static QString editionConfigPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + "/orvel.xml";
    return zr::Common::fileExists(beside) ? beside : QStringLiteral(":/different/MqPlayer/orvel.xml");
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    load_language(&app);
    jx_log_acquire()->mask = 0;

    // The services live until the process ends, like the application's other singletons.
    auto* appData = new zr::AppData(kProductName);
    try {
        appData->load(editionConfigPath());
    } catch (const char* error) {
        zr::MessageBox::information(nullptr, QObject::tr("错误"), QString::fromUtf8(error));
        std::exit(0);
    }

    auto* config = new zr::Config;
    config->init(appData->cfgfile(), appData->appname());
    const QByteArray logFolder = QObject::tr("%1/log").arg(zr::Config::dataDir(kProductName)).toLocal8Bit();
    auto* logger = new zr::Logger(kProductName, logFolder.constData());
    logger->setLevel(appData->log_level());
    logger->log(2, "start application ..", 107);

    QLabel window(appData->app_chinese_name() + " " + appData->version());
    window.setWindowTitle(appData->app_chinese_name());
    window.setAlignment(Qt::AlignCenter);
    window.resize(960, 600);
    window.show();
    const int result = QApplication::exec();
    config->sync();
    return result;
}
