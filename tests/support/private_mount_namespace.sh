# Sourced by a test that changes system files for itself alone (the trusted
# certificates): private_mount_namespace FILE SCRIPT [ARG...] runs SCRIPT again
# in a mount namespace of its own, where FILE can be mounted over, unless it
# runs in one already; it skips the test (exit 77) when none can be made.
# unshare execs the script, so its parent stays the caller: a mount namespace
# apart from the parent's is the private one.
private_mount_namespace() {
  local file=$1 unshare
  shift
  namespace_of() { stat -L -c %i "/proc/$1/ns/mnt"; }
  [ "$(namespace_of $$)" != "$(namespace_of "$PPID")" ] && return 0
  [ -e "$file" ] || { echo "skipped: no $file"; exit 77; }
  for unshare in "unshare -m" "unshare -Urm"; do
    if $unshare mount --bind "$file" "$file" 2>/dev/null; then
      exec $unshare bash "$@"
    fi
  done
  echo "skipped: no private mount namespace"
  exit 77
}
