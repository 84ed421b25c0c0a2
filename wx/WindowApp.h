// The interactive program: the toolkit's application object around the main window.
#pragma once

#include <iosfwd>

class SingleInstance;

namespace zwx {

/// Runs the main window until it closes; instance is the held single-instance lock, on whose
/// socket a second start asks the window to come to the front. Returns the exit code: 0, or
/// 2 when the toolkit cannot start (one line on err says why).
int RunMainWindow(int argc, char** argv, SingleInstance& instance, std::ostream& err);

}  // namespace zwx
