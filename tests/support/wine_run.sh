#!/usr/bin/env bash
# Runs a Windows test program under Wine in a prefix of its own: a copy of
# TEMPLATE (made by wine_prefix.sh template), with a wineserver and a display
# of its own, removed at the end. Programs side by side in one prefix would
# share its one wineserver, which serves them in turn: a busy neighbour then
# delays replies beyond a test's time limits. The program's exit status is
# this script's.
# Usage: wine_run.sh TEMPLATE PROGRAM [ARG...]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine.sh"
template=$1
shift
[ -f "$template/system.reg" ] || { echo "no Wine prefix $template: run wine_prefix.sh template first" >&2; exit 1; }
dir=$(mktemp -d /tmp/vask-wine-XXXXXX)
trap 'bash "$here/wine_prefix.sh" down "$dir" wineprefix; rm -rf "$dir"' EXIT
env -u DISPLAY bash "$here/wine_prefix.sh" up "$dir" wineprefix "$template" || exit 1
use_wine_prefix "$dir/wineprefix" || exit 1
"$wine" "$@"
