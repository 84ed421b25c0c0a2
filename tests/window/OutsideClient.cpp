#include "OutsideClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace wintest {

namespace {

// The CARDINAL or WINDOW values of a property; empty when it is missing.
std::vector<unsigned long> LongProperty(Display* d, Window w, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
}

std::string Title(Display* d, Window w) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &actualType, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return title;
}

// While it lives, an X error (a window that goes while it is looked at) is ignored; at its end
// the requests made meanwhile are waited for, so that their errors are ignored too.
class IgnoredErrors {
public:
    explicit IgnoredErrors(Display* d)
        : m_display(d), m_previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~IgnoredErrors() {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoredErrors(const IgnoredErrors&) = delete;
    IgnoredErrors& operator=(const IgnoredErrors&) = delete;

private:
    Display* m_display;
    XErrorHandler m_previous;
};

}  // namespace

OutsideClient::OutsideClient() : m_display(XOpenDisplay(nullptr)) {}

OutsideClient::~OutsideClient() {
    if (m_display) XCloseDisplay(m_display);
}

unsigned long OutsideClient::FindWindow(pid_t pid, const std::string& title) {
    if (!m_display) return 0;
    const std::vector<unsigned long> windows = Windows(pid);
    // A window may go while its title is read.
    IgnoredErrors ignored(m_display);
    for (unsigned long w : windows) {
        if (title.empty() || Title(m_display, w) == title) return w;
    }
    return 0;
}

std::vector<unsigned long> OutsideClient::Windows(pid_t pid) {
    if (!m_display) return {};
    Display* d = m_display;
    // A window manager lists the windows it manages. Without one, the program's top-level
    // windows are children of the root, and one has appeared once it is mapped.
    std::vector<unsigned long> candidates =
        LongProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW);
    const bool managed = !candidates.empty();
    if (!managed) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) && children)
            candidates.assign(children, children + count);
        if (children) XFree(children);
    }
    // A window may go while it is looked at; such a window is no candidate.
    IgnoredErrors ignored(d);
    std::vector<unsigned long> found;
    for (unsigned long w : candidates) {
        std::vector<unsigned long> owner = LongProperty(d, w, "_NET_WM_PID", XA_CARDINAL);
        if (owner.size() != 1 || owner[0] != static_cast<unsigned long>(pid)) continue;
        // Without a manager, menus and tooltips are mapped children of the root too; they
        // bypass the manager and are no top-level windows of their own.
        XWindowAttributes attributes;
        if (!managed && (!XGetWindowAttributes(d, w, &attributes) ||
                         attributes.map_state != IsViewable || attributes.override_redirect))
            continue;
        found.push_back(w);
    }
    return found;
}

void OutsideClient::SendDeleteWindow(unsigned long window) {
    if (!m_display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

void OutsideClient::MoveWindow(unsigned long window, int x, int y) {
    if (!m_display) return;
    XMoveWindow(m_display, window, x, y);
    XFlush(m_display);
}

void OutsideClient::ResizeWindow(unsigned long window, int width, int height) {
    if (!m_display) return;
    XResizeWindow(m_display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(m_display, False);
}

OutsideClient::Rect OutsideClient::OuterRect(unsigned long window) {
    Rect outer = ClientRect(window);
    if (outer.width == 0) return outer;
    IgnoredErrors ignored(m_display);
    // left, right, top, bottom
    std::vector<unsigned long> e =
        LongProperty(m_display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() != 4) return outer;
    outer.x -= static_cast<int>(e[0]);
    outer.y -= static_cast<int>(e[2]);
    outer.width += static_cast<int>(e[0] + e[1]);
    outer.height += static_cast<int>(e[2] + e[3]);
    return outer;
}

OutsideClient::Rect OutsideClient::ClientRect(unsigned long window) {
    if (!m_display) return {};
    Display* d = m_display;
    IgnoredErrors ignored(d);
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child = None;
    if (!XGetWindowAttributes(d, window, &a) ||
        !XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return {};
    return {x, y, a.width, a.height};
}

OutsideClient::Size OutsideClient::MinimumSize(unsigned long window) {
    if (!m_display) return {};
    IgnoredErrors ignored(m_display);
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(m_display, window, &hints, &supplied) || !(hints.flags & PMinSize))
        return {};
    return {hints.min_width, hints.min_height};
}

}  // namespace wintest
