/*
 * Answers whether the desktop composites: an installed probe decides if there is one, otherwise
 * the platform is asked, and under X11 the owner of the compositing selection settles it. Nothing
 * is cached, so the answer can change between two calls.
 */
#include "Compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

Compositing::Probe& installedProbe()
{
    static Compositing::Probe probe;
    return probe;
}

// XCB hands out replies from malloc, so they go back through free, also on the early returns.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

int defaultScreenNumber()
{
    // The null name makes XCB read DISPLAY: ":0.1" gives screen 1 and so the selection
    // _NET_WM_CM_S1.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        return 0;
    std::free(host);
    return screen;
}

// An X11 compositing manager announces itself by owning the selection _NET_WM_CM_S<screen>.
bool compositingManagerRuns(xcb_connection_t* connection)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    // The 1 means only if the atom exists: a name nobody has interned yields XCB_ATOM_NONE, hence
    // no compositor.
    const ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

// Only an X11 desktop may run without a compositor; Wayland and the other platforms always
// compose their windows.
bool desktopComposites()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && compositingManagerRuns(connection);
}

} // namespace

bool Compositing::active()
{
    const Probe& probe = installedProbe();
    return probe ? probe() : desktopComposites();
}

void Compositing::setProbe(Probe probe)
{
    installedProbe() = std::move(probe);
}
