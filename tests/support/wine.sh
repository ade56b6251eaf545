# Sourced by the scripts that run Windows programs under Wine: Debian's Wine
# loader and server, named here once (CMakeLists.txt reads the loader from
# this file too), and the way into a prefix that wine_prefix.sh made.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# use_wine_prefix PREFIX: Wine runs in PREFIX, quietly, on its display.
use_wine_prefix() {
  [ -f "$1.display" ] || { echo "no Wine prefix $1: run wine_prefix.sh up first" >&2; return 1; }
  export WINEPREFIX=$1 WINEDEBUG=-all
  DISPLAY=$(cat "$1.display")
  export DISPLAY
}
