# Sourced: start_xvfb LOG starts a virtual display and sets `display` (":N") and `xvfb_pid`;
# the caller stops it (kill "$xvfb_pid"). IMPORTADOR_XVFB_DISPLAY names the display number to
# use; otherwise Xvfb picks a free one.
start_xvfb() {
  local log=$1 number
  if [[ -n ${IMPORTADOR_XVFB_DISPLAY:-} ]]; then
    display=$IMPORTADOR_XVFB_DISPLAY
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
  else
    exec 5<> <(:)
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    read -r -t 20 number <&5 || return 1
    exec 5<&-
    display=:$number
  fi
  for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}
