#!/bin/sh
# The keys when the Video window comes back, on the display in DISPLAY under
# openbox with its own settings (Alt+F4 is the window manager's):
#   video_comes_back.sh PROGRAM PROJECT SHOTS
# PROJECT holds a video clip and a tone (the Video window opens with it).
# The program shows the Video window by itself, so the keys stay with the
# frame, checked by the X input focus against the frame's window: after a
# click in the time line, Ctrl+A and Delete take the clips and the Video
# window away, and Ctrl+Z brings both back (and focused by another client,
# the Video window hands the keys back); F8 brings up the volume control
# with the keys, and Alt+F4 closes it, not the Video window. The Video
# window minimised, a play brings it back (SHOTS gets
# video-restored-by-play.png). After a click in the Video window, F8 shows
# the volume control above it where the two overlap
# (video-then-volume-control.png), and Alt+F4 closes it alone. Then, with
# the keys in the Video window, Delete takes it away with the clips: the
# keys go back to the frame, where Ctrl+Z brings the clips back.
# Every wait is for a state, never a fixed time.
set -u
program=$1 project=$2 shots=$3

fail() {
  echo "video comes back: step '$step' failed: $*"
  windows_top_first
  fail_end
}

. "$(dirname "$0")/x11_steps.sh"

# The shown window named $1 is one the window manager has taken in: in its
# stacking list and viewable (it decided on the focus when it took it in).
managed() {
  w=$(shown "$1" | head -1)
  [ -n "$w" ] || return 1
  xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | while read -r s; do echo $((s)); done |
    grep -qx "$w" && xwininfo -id "$w" | grep -q 'Map State: IsViewable'
}
minimised() { xprop -id "$1" WM_STATE | grep -q 'Iconic'; }

# The Video window's picture covers the middle of the frame.
covers_the_middle() {
  set -- $(client_of "$video")
  [ "$1" -le "$frame_x" ] && [ "$frame_x" -lt $(($1 + $3)) ] && [ "$2" -le "$frame_y" ] &&
    [ "$frame_y" -lt $(($2 + $4)) ]
}

# A click in the middle of the Video window gives it the keys.
click_in_the_video_window() {
  video=$(shown "^Video\$" | head -1)
  set -- $(client_of "$video")
  xdotool mousemove --window "$video" $(($3 / 2)) $(($4 / 2)) click 1
  await "the keyboard in the Video window" keys_in "$video"
}

step="window manager"
run_openbox

start_and_click_in_the_time_line managed

step="Ctrl+A and Delete"
xdotool key --clearmodifiers ctrl+a Delete
await "the Video window to go with the clips" not shown "^Video\$"
keys_in "$frame" || fail "the keys left the frame"

step="Ctrl+Z"
xdotool key --clearmodifiers ctrl+z
await "the Video window back" managed "^Video\$"
await "the keys with the frame" keys_in "$frame"
# Focused by another than the user, as openbox's own rules now and then
# focus a window of the focused program: the keys go back to the frame.
xdotool windowfocus "$(shown "^Video\$" | head -1)"
await "the keys back with the frame" keys_in "$frame"

step="the volume control with the keys"
xdotool key F8
await "'Volume Control'" shown "^Volume Control"
await "the keyboard in 'Volume Control'" has_focus "^Volume Control"
xdotool key alt+F4
await "'Volume Control' to close" not shown "^Volume Control"
shown "^Video\$" > /dev/null || fail "Alt+F4 for the volume control closed the Video window"
await "the keys back in the frame" keys_in "$frame"

step="a play that restores the minimised Video window"
video=$(shown "^Video\$" | head -1)
xdotool windowminimize "$video"
await "the Video window minimised" minimised "$video"
keys_in "$frame" || fail "the keys left the frame"
xdotool key space
await "the Video window restored" managed "^Video\$"
await "the keys with the frame" keys_in "$frame"
grab "$shots/video-restored-by-play.png"
xdotool key Escape

step="a click in the Video window"
# Over the middle of the frame, where the volume control opens.
set -- $(client_of "$frame")
frame_x=$(($1 + $3 / 2)) frame_y=$(($2 + $4 / 2))
set -- $(client_of "$video")
xdotool windowmove "$video" $((frame_x - $3 / 2)) $((frame_y - $4 / 2))
await "the Video window over the middle of the frame" covers_the_middle
click_in_the_video_window

step="the volume control above the Video window"
xdotool key F8
await "'Volume Control'" shown "^Volume Control"
await "the keyboard in 'Volume Control'" has_focus "^Volume Control"
await "'Volume Control' above the Video window" on_top_of_the_others "^Volume Control"
grab "$shots/video-then-volume-control.png"
xdotool key alt+F4
await "'Volume Control' to close" not shown "^Volume Control"
shown "^Video\$" > /dev/null || fail "Alt+F4 for the volume control closed the Video window"

step="the Video window goes with the keys"
# The clips selected in the frame, the keys given to the Video window,
# whose Delete goes to the time line.
set -- $(client_of "$frame")
xdotool mousemove --window "$frame" $(($3 / 3)) $(($4 - 60)) click 1
await "the keyboard in the frame" keys_in "$frame"
xdotool key --clearmodifiers ctrl+a
click_in_the_video_window
xdotool key Delete
await "the Video window to go with the clips" not shown "^Video\$"
await "the keys back in the frame" keys_in "$frame"
xdotool key --clearmodifiers ctrl+z
await "the Video window back" managed "^Video\$"
await "the keys with the frame" keys_in "$frame"

step="quit"
quit_program
stop_openbox
rm -f "$err"
exit 0
