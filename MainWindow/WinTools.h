#pragma once

#include "BaseTools.h"

#include <QDBusUnixFileDescriptor>

// Keeps the session awake through the desktop's D-Bus inhibitors, held until the process ends.
class WinTools final : public BaseTools
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WinTools)

public:
    static WinTools* instance();

    // Asks for the inhibitors on the first call, without waiting for the answers, and holds what
    // they give; later calls find them asked for.
    void keep_awake() override;

private:
    WinTools() = default;

    void inhibit_screen_saver();
    void inhibit_sleep();

    bool m_inhibited = false;
    uint m_screenSaverCookie = 0;
    // login1 keeps its inhibitor for as long as this descriptor is open.
    QDBusUnixFileDescriptor m_sleepLock;
};
