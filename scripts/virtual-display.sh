# Sourced by the scripts that show the window under a virtual X server (screenshot.sh, screenshots.sh).

# start_virtual_display FOLDER SCREEN: starts Xvfb with one screen of SCREEN (e.g. 1280x800x24), keeps
# its pipe and log in FOLDER, exports DISPLAY and sets xvfb_pid; the caller stops the server.
start_virtual_display() {
  local folder=$1 screen=$2
  # The server picks a free display number and writes it to the pipe once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -s "$folder/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$folder/display" ]; then
    echo "${0##*/}: Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    exit 1
  fi
  DISPLAY=:$(head -n 1 "$folder/display")
  export DISPLAY
}
