#pragma once

#include "BaseTools.h"

// Keeps macOS awake with caffeinate, one 60-second assertion per call.
class MacTools final : public BaseTools
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MacTools)

public:
    MacTools() = default;

    // Ends the previous assertion's process before starting the next one.
    void keep_awake() override;
};
