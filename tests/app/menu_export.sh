#!/bin/sh
# Starts a WAVE export from the Export menu of the running program PID, on
# the display in DISPLAY, to TARGET, a file that is there, answering Yes to
# the question to replace it:
#   menu_export.sh PID TARGET
# Returns once the export's box has closed, the export under way. Every
# wait is for a state, never a fixed time.
set -u
program_pid=$1 target=$2

fail() {
  echo "menu export: step '$step' failed: $*"
  fail_end
}

. "$(dirname "$0")/x11_steps.sh"
pid=$program_pid

step="export menu"
await "the frame" shown "^$frame_name"
frame=$(shown "^$frame_name" | head -1)
# The menu opens with a click on its title in the menu bar.
xdotool mousemove --window "$frame" 286 9 click 1
await "the Export menu" menu_open
xdotool key w

step="file name"
await "dialog 'Export Wave'" shown "^Export Wave\$"
await "the keyboard in 'Export Wave'" has_focus "^Export Wave\$"
xdotool key --delay 5 --repeat 80 BackSpace
xdotool type --delay 15 "$target"
xdotool key Return
# The question about the file there (under the same title) takes Yes, its
# default button.
two_shown() { [ "$(shown "^Export Wave\$" | wc -l)" -ge 2 ]; }
await "the question to replace '$target'" two_shown
xdotool key Return
await "'Export Wave' to close" not shown "^Export Wave\$"
rm -f "$err"
exit 0
