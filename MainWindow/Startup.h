#pragma once

class QApplication;

// Installs the interface catalogue for the system's country: Chinese for China, Hong Kong
// and Taiwan, English (the source texts) otherwise.
void load_language(QApplication* app);

namespace startup {

// With one or two arguments and a pending update, starts the launch target on the hand-off
// file and ends the process.
void handOffUpdate(int argc);

// Builds the module manager and the application data; a configuration error shows its box and
// ends the process.
void composeFramework();

} // namespace startup
