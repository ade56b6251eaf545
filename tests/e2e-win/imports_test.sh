#!/usr/bin/env bash
# vask.exe must run on a bare Windows: it may import the system's DLLs only.
# (Wine ships DLLs such as zlib1.dll of its own, which would hide a missing one.)
set -uo pipefail
exe=$1/vask.exe
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort)
system="ADVAPI32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL OLE32.DLL SHELL32.DLL USER32.DLL WININET.DLL"
status=0
for dll in $imports; do
  case " $system " in
    *" $dll "*) echo "ok: $dll" ;;
    *) echo "FAIL: vask.exe needs $dll, which Windows does not have" >&2; status=1 ;;
  esac
done
exit $status
