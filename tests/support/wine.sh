# Sourced by the scripts that run Windows programs under Wine: Debian's Wine
# loader and server, named here once, the way into a prefix that
# wine_prefix.sh made, and how paths and registry values look to Windows
# programs.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# windows_path PATH: the path as Wine's programs see it (drive Z: is /).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# reg_default KEY: the default value of a registry key, as Wine's reg prints it.
# reg_set KEY NAME TYPE DATA: writes the value with Wine's reg, tried again
# up to five times: on a loaded machine a start of reg at times fails.
reg_set() {
  local _
  for _ in 1 2 3 4 5; do
    "$wine" reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}

reg_default() {
  "$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'
}

# reg_values KEY: every value of KEY and of the keys below it, one a line,
# sorted: "SUBKEY|NAME|TYPE|DATA", SUBKEY relative to KEY ("" for KEY itself)
# and NAME "(Default)" for a key's default value.
reg_values() {
  "$wine" reg query "$1" /s 2>/dev/null | tr -d '\r' |
    awk -F'    ' '/^HKEY_/ { if (root == "") root = $0; key = substr($0, length(root) + 1); next }
                  /^    / { print key "|" $2 "|" $3 "|" $4 }' | LC_ALL=C sort
}

# use_wine_prefix PREFIX: Wine runs in PREFIX, quietly, on its display.
use_wine_prefix() {
  [ -f "$1.display" ] || { echo "no Wine prefix $1: run wine_prefix.sh up first" >&2; return 1; }
  export WINEPREFIX=$1 WINEDEBUG=-all
  DISPLAY=$(cat "$1.display")
  export DISPLAY
}
