#pragma once

#include "Language.h"

#include <QObject>
#include <QString>

class MainWindow;
class UserData;

// The application's data: interface texts, the logged-in accounts and the theme. Built once
// before any window, so the style sheet is in force for every window.
class GData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GData)

public:
    GData();

    void set_main_window(MainWindow* window);
    void set_login(bool loggedIn);
    QString download_dir() const;
    bool check_first_init();

    static QString theme_path();
    void load_theme();

    MainWindow* mainWindow = nullptr;
    Language language;
    UserData* userData = nullptr;
};

extern GData* g_gdata;
