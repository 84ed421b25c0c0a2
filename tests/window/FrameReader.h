// The display as another client sees it: where a top-level window of this process stands,
// with the frame its window manager put around it (the client window's place plus the
// manager's _NET_FRAME_EXTENTS), on a bare server as under a manager.
#pragma once

#include <string>

struct _XDisplay;

namespace wintest {

class FrameReader {
public:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    /// Opens a connection to $DISPLAY; Ok() is false when that fails.
    FrameReader();
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    bool Ok() const { return m_display != nullptr; }

    /// The outer rectangle (frame included) of the mapped top-level window of this process
    /// titled title; all 0 while there is no such window.
    Rect OuterRect(const std::string& title);

private:
    _XDisplay* m_display = nullptr;
};

}  // namespace wintest
