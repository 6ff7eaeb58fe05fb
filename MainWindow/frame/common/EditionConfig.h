#pragma once

#include <QMap>
#include <QString>

// The edition document's values. Fields that start empty (not null) are the ones the
// document must supply; the rest stay null until read.
struct EditionConfig
{
    QString appname{""};
    QString app_chinese_name;
    QString app_theme;
    QString version{""};
    QString time{""};
    QString cfgfile{""};
    QString logfile{""};
    bool logon = true;
    bool update = true;
    int debug_level = 0;
    int log_level = 0;
    QString hostaddr{""};
    QString company_name;
    QString company_host;
    QString company_telephone;
    QString company_wechat;
    QString company_qq;
    QString company_about;
    int app_custom_id = 0;
    QMap<QString, QString> others;
};
