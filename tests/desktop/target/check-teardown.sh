#!/usr/bin/env bash
# The harness leaves nothing behind: not the command's children, not a child that left the
# command's session, not its services or scratch folder; and CMD's exit status comes through.
# Arguments: the harness and any of its own (with-wayland-desktop takes the desktop first).
set -euo pipefail
harness=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

set +e
"${harness[@]}" bash -c '
    sleep 300 & echo $! >"$0/child"
    setsid sleep 301 & echo $! >"$0/escaped"
    echo "$QUILLMAR_DESKTOP_DIR" >"$0/dir"
    exit 7' "$out"
status=$?
set -e
[ "$status" = 7 ] || { echo "exit status $status, expected 7"; exit 1; }
sleep 0.2
for f in child escaped; do
    pid=$(cat "$out/$f")
    # A zombie is gone already; it only waits for init to reap it.
    if [ -r "/proc/$pid/stat" ] && ! awk '{exit $3 != "Z"}' "/proc/$pid/stat"; then echo "$f process $pid still runs"; kill "$pid"; exit 1; fi
done
dir=$(cat "$out/dir")
[ ! -e "$dir" ] || { echo "scratch folder $dir left behind"; exit 1; }
left=$(env -u QUILLMAR_DESKTOP_DIR grep -lzxF "QUILLMAR_DESKTOP_DIR=$dir" /proc/[0-9]*/environ 2>/dev/null || true)
[ -z "$left" ] || { echo "processes left: $left"; exit 1; }

# A command that runs too long is stopped at the time limit.
start=$SECONDS
set +e
QUILLMAR_DESKTOP_TIMEOUT=2 "${harness[@]}" sleep 60
status=$?
set -e
[ "$status" = 124 ] || { echo "timeout status $status, expected 124"; exit 1; }
[ $((SECONDS - start)) -lt 20 ] || { echo "time limit not kept"; exit 1; }
echo "harness teardown ok"
