// Another client of the display, as a person's tools are: it finds a program's window and moves
// it or asks it to close (WM_DELETE_WINDOW, as the close box does) over its own connection, so
// that the window sees what it would see from xdotool or the window manager.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct _XDisplay;

namespace wintest {

class OutsideClient {
public:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct Size {
        int width = 0, height = 0;
    };

    /// Opens a connection to $DISPLAY; Ok() is false when that fails.
    OutsideClient();
    ~OutsideClient();
    OutsideClient(const OutsideClient&) = delete;
    OutsideClient& operator=(const OutsideClient&) = delete;

    bool Ok() const { return m_display != nullptr; }

    /// The top-level window of process pid whose title is title (any title when it is empty):
    /// one that the window manager lists (_NET_CLIENT_LIST), or without a manager a mapped
    /// child of the root; 0 while there is none.
    unsigned long FindWindow(pid_t pid, const std::string& title);

    /// Every top-level window of process pid that FindWindow would consider, in the order the
    /// window manager (or the server) lists them; empty while there is none.
    std::vector<unsigned long> Windows(pid_t pid);

    /// Asks the window to close, as the window manager does for the close box.
    void SendDeleteWindow(unsigned long window);

    /// Moves the window's outer frame to x,y as xdotool's windowmove does (a configure request
    /// that the window manager carries out).
    void MoveWindow(unsigned long window, int x, int y);

    /// Asks for a client area of width x height, as xdotool's windowsize or a drag on the
    /// frame's edge does (a configure request that the window manager carries out within the
    /// window's size hints); returns once the server has the request.
    void ResizeWindow(unsigned long window, int width, int height);

    /// The outer rectangle of window: its place on the screen with the frame that the window
    /// manager put around it (_NET_FRAME_EXTENTS; none on a bare server); all 0 when the window
    /// is gone.
    Rect OuterRect(unsigned long window);

    /// The client area of window (without the manager's frame) on the screen; all 0 when the
    /// window is gone.
    Rect ClientRect(unsigned long window);

    /// The smallest size that the window asks of the manager (WM_NORMAL_HINTS); 0x0 when it
    /// asks none or is gone.
    Size MinimumSize(unsigned long window);

private:
    _XDisplay* m_display = nullptr;
};

}  // namespace wintest
