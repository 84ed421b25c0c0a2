/*
 * Finds a mapped top-level window of this process by its UTF-8 title and reports its outer
 * rectangle, frame included, as the X server sees it. Find walks the window tree from the root,
 * three levels deep at most, and matches each viewable window's _NET_WM_PID and _NET_WM_NAME.
 * OuterRect then moves that window's origin into root coordinates and widens the rectangle by
 * _NET_FRAME_EXTENTS. All calls share the one display connection that the constructor opens and
 * the destructor closes.
 */
#include "FrameReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <vector>

namespace wintest {

namespace {

std::vector<long> Longs(Display* d, Window w, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // The length counts 32-bit units, so at most 64 values are read.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib returns format-32 data as an array of C long, even where long is 64 bits.
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
}

std::string Title(Display* d, Window w) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // 1024 units of four bytes allow a title of up to 4096 bytes.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return title;
}

// The mapped window of this process titled title under parent: a child of the root on a bare
// server, a child of the manager's frame under a window manager.
Window Find(Display* d, Window parent, const std::string& title, int depth = 0) {
    Window root = None, up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count)) return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        const Window w = children[i];
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
        const std::vector<long> pid = Longs(d, w, "_NET_WM_PID", XA_CARDINAL);
        // A window matches only with exactly one PID equal to ours and the exact title; any other
        // window is searched below, down to depth 2.
        if (pid.size() == 1 && pid[0] == getpid() && Title(d, w) == title)
            found = w;
        else if (depth < 2)
            found = Find(d, w, title, depth + 1);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

FrameReader::FrameReader() : m_display(XOpenDisplay(nullptr)) {}

FrameReader::~FrameReader() {
    if (m_display) XCloseDisplay(m_display);
}

FrameReader::Rect FrameReader::OuterRect(const std::string& title) {
    if (!m_display) return {};
    Display* d = m_display;
    const Window w = Find(d, DefaultRootWindow(d), title);
    if (w == None) return {};
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return {};
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    // left, right, top, bottom; none without a window manager.
    std::vector<long> e = Longs(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // With no window manager the extents are absent and count as zero, so the rectangle is the
    // client window's own.
    if (e.size() != 4) e.assign(4, 0);
    // Example: client at (110,60), 800x600, extents 2,2,30,2 gives (108,30) and 804x632.
    return {x - static_cast<int>(e[0]), y - static_cast<int>(e[2]),
            a.width + static_cast<int>(e[0] + e[1]), a.height + static_cast<int>(e[2] + e[3])};
}

}  // namespace wintest
