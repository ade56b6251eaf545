#!/usr/bin/env bash
# vask.exe under Wine without a server: the registration of the link scheme,
# the shell's way from a vask:// link to the program, the hidden form, the
# viewer launch and the quick end when no recording is pending.
source "$(dirname "$0")/lib.sh" "$@"

# No link: the registry values, then the end 3000 ms after the job. The first
# start of a program in the prefix also brings the desktop up.
first="$work/first prog"
make_program "$first"
run_vask "$first"
expect_eq "exit status of the registration" "$status" 0
expect_eq "every value of the scheme, with its type" "$(reg_values 'HKCR\vask')" \
  "\\DefaultIcon|(Default)|REG_SZ|$(windows_path "$first")\\vask.exe,0
\\shell\\open\\command|(Default)|REG_SZ|\"$(windows_path "$first")\\vask.exe\" %1 %2
|(Default)|REG_SZ|URL:vask viewer protocol
|URL Protocol|REG_SZ|"
expect_between "registration ends 3000 ms after the job" "$elapsed_ms" 3000 15000

# A second run writes the same values again; from another folder, the command
# follows the program.
"$wine" reg add 'HKCR\vask' /ve /d "stale" /f >/dev/null 2>&1
wine_before=$(wine_start_ms)
run_vask "$first"
wine_after=$(wine_start_ms)
expect_eq "scheme key rewritten" "$(reg_default 'HKCR\vask')" "URL:vask viewer protocol"
# Less the longer of two bare Wine starts around it: on a loaded machine
# Wine's own start and end take seconds.
wine_ms=$((wine_before > wine_after ? wine_before : wine_after))
expect_between "second registration ends 3000 ms after the job, less a bare Wine start of $wine_ms ms" \
  "$((elapsed_ms - wine_ms))" "$((3000 - wine_ms))" 8000
second="$work/second prog"
make_program "$second"
run_vask "$second"
expect_eq "open command follows the program" "$(reg_default 'HKCR\vask\shell\open\command')" \
  "\"$(windows_path "$second")\\vask.exe\" %1 %2"

# The shell's path: Wine's start follows the link through the registry, and
# the viewer gets the quoted file-list address.
(cd "$work" && timeout 60 "$wine" start /wait "vask://localhost/open?userid=u1&protocol=http:&rec=778&uid=4.7.19" \
  >/dev/null 2>&1)
for _ in $(seq 100); do [ "$(viewer_runs "$second")" -ge 1 ] && break; sleep 0.2; done
expect_eq "viewer started through the registration" "$(viewer_command_line "$second")" \
  "\"$(windows_path "$second")\\\\bin\\vaskviewer.exe\" \"http://localhost/vask/filelistprovider.php?rec=778&uid=4.7.19\""

# A link, a viewer that stays 4 s (longer than the closing delay) and fails:
# the form exists, transparent and hidden, with its controls; the job runs
# once; with nothing pending the program ends right after the viewer.
prog="$work/prog"
make_program "$prog"
viewer_behaviour "$prog" 3 4000
"$wine" "$helpers/window_watcher.exe" form "$(windows_path "$work/form.txt")" 30000 >/dev/null 2>&1 &
form_watcher=$!
run_vask "$prog" "vask://imgserver:81/open?userid=reader7&protocol=https:&rec=5&uid=1.2"
wait "$form_watcher"
expect_eq "exit status with a link" "$status" 0
expect_eq "the job ran once" "$(viewer_runs "$prog")" 1
expect_eq "viewer address" "$(viewer_command_line "$prog" | sed 's/^"[^"]*" //')" \
  "\"https://imgserver/vask/filelistprovider.php?rec=5&uid=1.2\""
expect_between "ends right after the viewer" "$((ended_ms - $(viewer_exit_ms "$prog")))" 0 1500
expect_eq "the form as seen from outside" "$(cat "$work/form.txt" 2>/dev/null)" "client=344x162
layered=1
alpha=0
dialogframe=1
form_visible=0
owner=1
owner_visible=0
centred=1
control=Static|$(printf 'Direcci\xf3n') IP/nombre del servidor PACS|visible|-
control=Edit||visible|-
control=Button|Guardar|visible|-
control=Button|Cancelar|visible|-
control=Button|Http|visible|checked
control=Button|Https|visible|-
control=Button|Crear protocolo vask://|visible|checked
control=Button||invisible|-"

# The viewer missing: the shell reports it in its own box, and the program
# goes on to the batch and ends.
rm "$prog/bin/vaskviewer.exe"
watch_boxes "Error" "$work/shell-box.txt" 1 90000 press
run_vask "$prog" "vask://imgserver/open?userid=reader7&protocol=http:&rec=5&uid=1.2"
watcher_result && pass "the shell reported the missing viewer" || fail "no box of the shell"
expect_eq "exit status without a viewer" "$status" 0
expect_between "ends once the shell's box is gone" "$elapsed_ms" 0 15000

finish
