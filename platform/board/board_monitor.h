// The simulated board's monitor: a window of the program's window layer
// that shows what the board's output shows and, below the picture, the
// board's four GPI lines as buttons. A button, or the keys 1 to 4 (F1 to F4)
// while the window has the focus, closes its line for a moment, as the
// switch wired to a real board's GPI input would: a wait on that line then
// starts the play. The window reads the board only through the simulation's
// control entries, found in the library that library() returns each time
// (null while none is loaded; a library without them shows no monitor). It
// shows itself while the program holds a board resource or a GPI line, and
// hides when it holds none.
#pragma once

#include <string>

#include "platform/core/dynlib.h"
#include "platform/gui/user_types.h"

namespace vlmsim {

// Makes the monitor window when there is none, on the calling thread (the
// program's main thread, at start-up), and brings it up to date: at once on
// its own thread, through its queue from any other. Afterwards it keeps
// itself up to date on a timer.
void ShowBoardMonitor(HMODULE (*library)());
// The monitor window; null when there is none.
HWND BoardMonitorWindow();
// The file in which a script closes the board's GPI lines when it does not
// lie in the runtime folder the user is told of (NamedRuntimeFolder(), not
// safe to read a line from, so another stands in); empty when it lies
// there, or when the library does not say. Shown below the monitor's
// buttons.
std::string GPIFileElsewhere(HMODULE module);
// Why it lies elsewhere.
std::string WhyGPIFileElsewhere();
// The id of the monitor's static control that names that file.
constexpr int kMonitorNoteId = 100;
// A left click at a screen point that another window holds the mouse for
// (a wait dialog captures it): true when the point lies on the visible
// monitor, which then takes the click as its own.
bool BoardMonitorTakesClick(POINT screen);

}  // namespace vlmsim
