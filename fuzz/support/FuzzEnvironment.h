#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The private folders of a fuzz target: HOME and the XDG folders in a fresh temporary folder,
// removed at exit, so that nothing a target runs reads or writes the user's own.
class FuzzEnvironment final
{
public:
    FuzzEnvironment() = delete;

    // Makes the folders and points the environment at them; later calls change nothing.
    static void makeFolders();
    // The folders, then a QApplication on them, offscreen; it lives until the process ends.
    // The fuzzer's own arguments stay its own.
    static void startApplication(const char* program);

    static QString root();
    // Writes the input into the file `name` of the temporary folder; its path.
    static QString writeInput(const QString& name, const std::uint8_t* data, std::size_t size);
};
