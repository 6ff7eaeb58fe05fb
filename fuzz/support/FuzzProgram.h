#pragma once

// The program's objects that its readers of platform replies need, composed once as main
// composes them, on the private folders of FuzzEnvironment. Every box is answered with its
// first button, as a user closes it, so that no input waits for a modal loop.
class FuzzProgram final
{
public:
    FuzzProgram() = delete;

    // The module manager on the built-in edition, and GData.
    static void composeFramework(const char* program);
    // The framework, then the main window, once its settings page has read the download folder.
    static void composeMainWindow(const char* program);
};
