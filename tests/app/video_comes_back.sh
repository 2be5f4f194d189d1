#!/bin/sh
# The keys when the Video window comes back, on the display in DISPLAY under
# openbox with its own settings (Alt+F4 is the window manager's):
#   video_comes_back.sh PROGRAM PROJECT SHOTS
# PROJECT holds a video clip and a tone (the Video window opens with it).
# After a click in the time line, Ctrl+A and Delete take the clips and the
# Video window away, Ctrl+Z brings both back; the program shows that window
# by itself, so it maps it asking the window manager not to focus it (a user
# time of 0; openbox's own rules may still focus a window of the focused
# program, now and then). F8, from whichever of the two has the keys,
# brings up the volume control with the keys, and Alt+F4 closes it, not the
# Video window. Then,
# after a click in the Video window, F8 shows the volume control above it
# where the two overlap (SHOTS gets video-then-volume-control.png), and
# Alt+F4 closes it alone.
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

# The Video window's picture covers the middle of the frame.
covers_the_middle() {
  set -- $(client_of "$video")
  [ "$1" -le "$frame_x" ] && [ "$frame_x" -lt $(($1 + $3)) ] && [ "$2" -le "$frame_y" ] &&
    [ "$frame_y" -lt $(($2 + $4)) ]
}

step="window manager"
run_openbox

start_and_click_in_the_time_line managed

step="Ctrl+A and Delete"
xdotool key --clearmodifiers ctrl+a Delete
await "the Video window to go with the clips" not shown "^Video\$"
has_focus "^$frame_name" || fail "the keys left the frame"

step="Ctrl+Z"
xdotool key --clearmodifiers ctrl+z
await "the Video window back" managed "^Video\$"
xprop -id "$(shown "^Video\$" | head -1)" _NET_WM_USER_TIME | grep -q '= 0$' ||
  fail "the Video window came back asking for the keys"

step="the volume control with the keys"
xdotool key F8
await "'Volume Control'" shown "^Volume Control"
await "the keyboard in 'Volume Control'" has_focus "^Volume Control"
xdotool key alt+F4
await "'Volume Control' to close" not shown "^Volume Control"
shown "^Video\$" > /dev/null || fail "Alt+F4 for the volume control closed the Video window"

step="a click in the Video window"
# Over the middle of the frame, where the volume control opens.
video=$(shown "^Video\$" | head -1)
set -- $(client_of "$frame")
frame_x=$(($1 + $3 / 2)) frame_y=$(($2 + $4 / 2))
set -- $(client_of "$video")
xdotool windowmove "$video" $((frame_x - $3 / 2)) $((frame_y - $4 / 2))
await "the Video window over the middle of the frame" covers_the_middle
xdotool mousemove --window "$video" $(($3 / 2)) $(($4 / 2)) click 1
await "the keyboard in the Video window" has_focus "^Video\$"

step="the volume control above the Video window"
xdotool key F8
await "'Volume Control'" shown "^Volume Control"
await "the keyboard in 'Volume Control'" has_focus "^Volume Control"
await "'Volume Control' above the Video window" on_top_of_the_others "^Volume Control"
grab "$shots/video-then-volume-control.png"
xdotool key alt+F4
await "'Volume Control' to close" not shown "^Volume Control"
shown "^Video\$" > /dev/null || fail "Alt+F4 for the volume control closed the Video window"

step="quit"
quit_program
stop_openbox
rm -f "$err"
exit 0
