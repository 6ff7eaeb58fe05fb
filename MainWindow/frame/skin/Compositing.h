#pragma once

#include <functional>

// Whether the desktop blends translucent windows over what lies beneath them. Where it does
// not, a window's transparent pixels show black, so a frame draws its shadow only where the
// desktop composites.
class Compositing
{
public:
    using Probe = std::function<bool()>;

    static bool active();
    // Tests choose either kind of desktop; an empty probe asks the desktop itself again.
    static void setProbe(Probe probe);
};
