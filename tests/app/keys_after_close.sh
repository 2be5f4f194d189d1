#!/bin/sh
# The keys after a window of the program closes, on the display in DISPLAY
# under openbox with its own settings (Alt+F4 is the window manager's):
#   keys_after_close.sh PROGRAM PROJECT SHOTS
# PROJECT holds a video clip and a tone (the Video window opens with it).
# After a click in the time line, F8 brings up the volume control with the
# keys, above the Video window, its title whole in its caption; Alt+F4
# closes it; as soon as the window manager gives the frame the focus,
# Ctrl+A and Delete change the project, with no click between. Then F8 and
# Alt+F4 once more: the volume control closes, the program stays. SHOTS
# gets the volume control's picture (keys-volume-control.png). Every wait
# is for a state, never a fixed time.
set -u
program=$1 project=$2 shots=$3

fail() {
  echo "keys after close: step '$step' failed: $*"
  windows_top_first
  fail_end
}

. "$(dirname "$0")/x11_steps.sh"


# Ctrl+A and Delete changed the project: its caption shows the change.
changed() { shown "^$frame_name [*]" > /dev/null; }

step="window manager"
run_openbox

start_and_click_in_the_time_line shown

step="the volume control"
xdotool key F8
await "'Volume Control'" shown "^Volume Control"
await "the keyboard in 'Volume Control'" has_focus "^Volume Control"
await "'Volume Control' above the program's other windows" on_top_of_the_others "^Volume Control"
written=$(title_width "$(shown "^Volume Control" | head -1)")
grab "$shots/keys-volume-control.png"

step="Alt+F4, then the keys in the frame"
xdotool key alt+F4
await "'Volume Control' to close" not shown "^Volume Control"
await "the window manager's focus on the frame" has_focus "^$frame_name"
xdotool key --clearmodifiers ctrl+a Delete
await "Ctrl+A and Delete to change the project" changed

step="the volume control again"
xdotool key F8
await "'Volume Control' again" shown "^Volume Control"
await "the keyboard in 'Volume Control' again" has_focus "^Volume Control"
xdotool key alt+F4
await "'Volume Control' to close again" not shown "^Volume Control"
await "the keyboard back in the frame" has_focus "^$frame_name"
kill -0 "$pid" 2> /dev/null || fail "Alt+F4 for the volume control ended the program"
shown "^$frame_name" > /dev/null || fail "Alt+F4 for the volume control closed the frame"

step="the volume control's title whole"
# As wide as written in the frame's wide caption for the while.
frame_title=$(xdotool getwindowname "$frame")
xdotool set_window --name "Volume Control" "$frame"
await "the title 'Volume Control' whole in its caption (written $written wide there)" title_width_is "$frame" "$written"
xdotool set_window --name "$frame_title" "$frame"

step="quit"
quit_program
stop_openbox
rm -f "$err"
exit 0
