#!/usr/bin/env bash
# A headless station asked for 8,000 listings keeps its memory flat: what it
# prints is not kept without bound. RSS at the end within 5 MB of the start.
set -euo pipefail
KESTREL=${KESTREL:-build/kestrel}
slow=${E2E_SLOW:-1}
dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-e2e-memory.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; tail -5 "$dir/log" >&2 || true; exit 1; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
# Each listing of the own addresses ends with the row of slots 16 to 19.
listings() { grep -c '^16 \.\{15\} 17 ' "$dir/log" || true; }
# Looks ten times a second: the listings come much faster than one a second.
wait_listings() {
  local want=$1 limit=$2 t=0
  while [ "$(listings)" -lt "$want" ]; do
    kill -0 "$pid" 2>/dev/null || fail "station ended early"
    [ "$t" -lt "$((limit * 10))" ] || fail "only $(listings) of $want listings after $limit s"
    sleep 0.1
    t=$((t + 1))
  done
}

# Under AddressSanitizer freed blocks wait in a quarantine, which would count
# as growth here: memory is reused at once, as in a release build.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
mkdir "$dir/station"
mkfifo "$dir/cmd"
exec {hold}<>"$dir/cmd"
"$KESTREL" --headless --dir "$dir/station" --audio-in sim --port 1=none < "$dir/cmd" > "$dir/log" 2> "$dir/err" &
pid=$!
# The start-up listing, then a few more so the first allocations are behind us.
wait_listings 1 $((30 * slow))
for _ in $(seq 200); do printf 'OWN\n' >&"$hold"; done
wait_listings 201 $((60 * slow))
sleep 1
start=$(rss_kb)
# 8,000 more, written in pieces the pipe holds.
want=201
for _ in $(seq 40); do
  for _ in $(seq 200); do printf 'OWN\n' >&"$hold"; done
  want=$((want + 200))
  wait_listings "$want" $((60 * slow))
done
end=$(rss_kb)
echo "RSS at start ${start} kB, after 8,000 listings ${end} kB"
[ "$end" -le $((start + 5120)) ] || fail "RSS grew by $((end - start)) kB (limit 5120 kB)"
printf 'EXIT\n' >&"$hold"
for _ in $(seq $((50 * slow))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "EXIT did not end the station"
wait "$pid" || fail "exit status $?"
echo PASS
