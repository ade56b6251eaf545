# Sourced by what drives vask's icon in a real notification area on Linux: a
# StatusNotifierItem host from Debian's packages (gtk-sni-tray-standalone,
# with its own StatusNotifierWatcher) on the session bus and display of the
# caller, a bar along the bottom of the screen. The end-to-end test and the
# screenshots for README share it.

# start_tray_host LOG: the host in the background (tray_host_pid); waits up
# to 10 s for it to register with its watcher, as Qt asks before it puts an
# icon there.
start_tray_host() {
  gtk-sni-tray-standalone --watcher --bottom >"$1" 2>&1 &
  tray_host_pid=$!
  for _ in $(seq 100); do
    [ "$(watcher_property IsStatusNotifierHostRegistered 2>/dev/null)" == "(<true>,)" ] && return 0
    kill -0 "$tray_host_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the notification area did not come up:" >&2
  cat "$1" >&2
  return 1
}

watcher_property() {  # watcher_property NAME
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1"
}

# tray_item SECONDS: the bus name and object path ("NAME PATH") of the one
# icon registered with the host, once there is one; empty after SECONDS.
tray_item() {
  local items item
  for _ in $(seq $(($1 * 10))); do
    items=$(watcher_property RegisteredStatusNotifierItems 2>/dev/null)
    item=$(grep -o "'[^']*'" <<<"$items" | head -1 | tr -d "'")
    if [ -n "$item" ]; then
      case $item in
        */*) echo "${item%%/*} /${item#*/}" ;;
        *) echo "$item /StatusNotifierItem" ;;
      esac
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# tray_tooltip NAME PATH: the icon's tooltip as the host reads it: its icon
# name, title and text, separated by |.
tray_tooltip() {
  gdbus call --session --dest "$1" --object-path "$2" --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem ToolTip 2>/dev/null |
    sed -nE "s/^\(<\('([^']*)', @a\(iiay\) \[\], '([^']*)', '([^']*)'\)>,\)$/\1|\2|\3/p"
}

# tray_bar: the id of the host's bar window.
tray_bar() {
  local window
  for window in $(xdotool search --onlyvisible --name '^gtk-sni-tray-standalone$' 2>/dev/null); do
    xdotool getwindowgeometry "$window" | grep -qE 'Geometry: [0-9]{3,}x' && { echo "$window"; return 0; }
  done
  return 1
}

# window_box WINDOW: "X Y WIDTH HEIGHT" of WINDOW on the screen.
window_box() {
  xdotool getwindowgeometry --shell "$1" | sed -n 's/^[XYWIDTHEG]*=//p' | tr '\n' ' '
}

# point_at_icon: moves the pointer onto the first icon of the bar, as a
# person does to see its tooltip.
point_at_icon() {
  local x y width height
  read -r x y width height <<<"$(window_box "$(tray_bar)")"
  xdotool mousemove $((x + height / 2)) $((y + height / 2))
}

# open_icon_menu: right-clicks the first icon of the bar; echoes the id of the
# menu that the host opens ("X Y WIDTH HEIGHT" in menu_box), once it is there
# with its items.
open_icon_menu() {
  local before window
  before=" $(xdotool search --onlyvisible --name '^gtk-sni-tray-standalone$' 2>/dev/null | tr '\n' ' ')"
  point_at_icon
  xdotool click 3
  for _ in $(seq 50); do
    for window in $(xdotool search --onlyvisible --name '^gtk-sni-tray-standalone$' 2>/dev/null); do
      [[ $before == *" $window "* ]] && continue
      read -r _ _ _ menu_height <<<"$(window_box "$window")"
      if [ "${menu_height:-0}" -gt 20 ]; then
        menu_box=$(window_box "$window")
        echo "$window"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# choose_menu_item INDEX COUNT: clicks item INDEX (from 1) of the COUNT items,
# each of one height, of the menu open_icon_menu opened.
choose_menu_item() {
  local x y width height
  read -r x y width height <<<"$menu_box"
  xdotool mousemove $((x + width / 2)) $((y + height * (2 * $1 - 1) / (2 * $2))) click 1
}
