#pragma once

#include <QString>

// The private folders a test program runs in, made by its main() before the application.
namespace TestEnvironment {

QString root();      // a fresh temporary folder, removed at exit
QString dataHome();  // XDG_DATA_HOME
QString configHome(); // XDG_CONFIG_HOME

} // namespace TestEnvironment
