#!/usr/bin/env bash
# Without a display: the server refuses the first chunk ("1 ..." reply) for a
# minute. The first refusal is told once, with when vask tries again; the
# attempt 30 s later is refused without a message and the next wait is a
# minute; the attempt after it sends every recording whole, once, under its
# author, and the run ends within 5 s of the balloon.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
head -c 100000 /dev/urandom >"$work/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
printf '1 reply 1 Disco lleno\n2 reply 1 Disco lleno\n' >"$store/control"

start_headless "$prog" "$link"
wait_for_line "$work/stderr" '^vask: waiting: ' 20 || fail "the run does not wait"
expect_eq "the refusal, and when vask tries again" "$(grep '^vask: message: ' "$work/stderr")" \
  'vask: message: 1 Disco lleno\nvask lo intentara de nuevo por si solo dentro de 30 segundos y, si sigue sin poder, durante 12 horas; no hace falta volver a abrir el enlace.'
[ "$("$prog/vask" --pending >"$work/pending"; echo $?)" = 1 ] && pass "--pending: something waits (exit 1)" \
  || fail "--pending did not exit 1"
expect_match "--pending names the recording, its size, the link's radiologist the click noted it for, and why it waits" "$(cat "$work/pending")" \
  "^rec01\\.mp3: 100000 bytes, grabado hace [0-9]+ min, anotado para reader7 en http://$address; espera porque el envio fallo: 1 Disco lleno; proximo intento a las [0-9]{2}:[0-9]{2}\$"
wait_for_line "$work/stderr" 'next attempt in 60 s' 45 && pass "refused again: the next wait is a minute" \
  || fail "no second wait"
expect_eq "the later refusal shows no message" "$(grep -c '^vask: message: ' "$work/stderr")" 1
expect_eq "nor a balloon: the first failure's alone" "$(grep -c '^vask: balloon: ' "$work/stderr")" 1
wait_for_line "$work/stderr" '^vask: balloon: Envio de archivo: El dictado ha sido guardado[.]{3}$' 75 && balloon_at=$(date +%s%N) || fail "no balloon of success"
wait_for_end "$vask_pid" 10
after=$(( ($(date +%s%N) - ${balloon_at:-0}) / 1000000 ))
expect_eq "exit status" "$status" 0
expect_eq "the Part's balloon" "$(grep '^vask: balloon: ' "$work/stderr" | tail -n 1)" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
[ "$after" -lt 5000 ] && pass "ends within 5 s of the balloon ($after ms)" || fail "ended $after ms after the balloon"
expect_stored "stored byte for byte after two refusals" reader7 "$work/rec01.mp3"
expect_eq "saved once" "$(cut -f2 "$store/requests.log" | grep -c save)" 1
expect_eq "three starts: the two refused and the one that went" "$(cut -f2 "$store/requests.log" | grep -c start)" 3
expect_cache_empty "cache emptied" "$prog"

finish
