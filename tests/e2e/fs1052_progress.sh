# AAA sends BBB a 20 KB file over the FS-1052 data link: while it goes, AAA
# prints progress lines (bytes sent of the whole, those confirmed, the rate in
# use, the time left) and BBB a line when it starts (from whom, what, how big)
# and progress lines of its own. AAA's lines follow BBB's: the series on air
# counts as it is played, so the two ends agree on how far the file is and
# how long the rest takes, also through the minutes of one long series. The run goes on to AAA's confirmation (about
# three minutes of audio time, a few seconds of wall time); how fast it goes
# is the throughput bench's business.
set -u
. "$(dirname "$0")/lib.sh"
: "${DATALINK_SETUP:=$(dirname "$CHANSIM")/datalink_setup}"
[ -x "$DATALINK_SETUP" ] || e2e_fail "no set-up tool at $DATALINK_SETUP (build first, or set DATALINK_SETUP)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
for s in A B; do
  "$DATALINK_SETUP" "$E2E_DIR/$s" MODEM=LINKED MODE=FS1052 > /dev/null || e2e_fail "cannot set up station $s"
done
mkdir -p "$E2E_DIR/files"
for i in $(seq 1 320); do printf 'RECORD %03d: 0123456789 THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\n' "$i"; done |
  head -c 20480 > "$E2E_DIR/files/report.txt"
[ "$(stat -c %s "$E2E_DIR/files/report.txt")" = 20480 ] || e2e_fail "cannot make the test file"
e2e_start --snr 15

e2e_call_and_link A BBB B AAA || e2e_fail "AAA and BBB did not link"
e2e_send A "FTP FS1052 BBB $E2E_DIR/files/report.txt"
size=20480  # the file's own bytes (its payload adds a name, a NUL and a CRC)
e2e_wait B "\]\[REMOTE\]\[RECEIVING\] file report\.txt from AAA, $size bytes$" 60 ||
  e2e_fail "BBB did not tell the start of the transfer"
# A line at least every 15 s: two of them within the first minute.
left='[0-9]+[SL], about [0-9]+ (s|min [0-9]+ s) left$'
e2e_wait A "\]\[LOCAL\]\[PROGRESS\] report\.txt \(ID [0-9]+\) to BBB: [0-9]+ of $size bytes sent \([0-9]+ %\), [0-9]+ confirmed, $left" 60 2 ||
  e2e_fail "AAA printed no progress lines"
e2e_wait B "\]\[REMOTE\]\[PROGRESS\] file report\.txt from AAA: [0-9]+ of $size bytes received \([0-9]+ %\), $left" 30 ||
  e2e_fail "BBB printed no progress lines"
[ "$(e2e_count A '\]\[LOCAL\]\[FAILED\]')" = 0 ] || e2e_fail "AAA reported a failure"
# The series grow to two and a half minutes on air at 1200S, through which
# BBB is silent by design: AAA's lines never call that silence.
e2e_wait A '\]\[LOCAL\]\[CONFIRMED\] report\.txt \(ID [0-9]+\) to BBB, '"$size"' bytes in ' 600 ||
  e2e_fail "AAA did not confirm the transfer"
[ "$(e2e_count A 'nothing heard from BBB')" = 0 ] || e2e_fail "AAA took its own series for silence of BBB"
# Lines of both ends printed within a second of each other: the percentages
# within 5 points, the times left within 30 s.
pairs=$(cat "$E2E_DIR/A.log" "$E2E_DIR/B.log" | awk '
  function secs(l) { return substr(l, 2, 2) * 3600 + substr(l, 5, 2) * 60 + substr(l, 8, 2) }
  function left(l,   m) {
    if (match(l, /about [0-9]+ min [0-9]+ s left/)) { split(substr(l, RSTART + 6), m, " "); return m[1] * 60 + m[3] }
    if (match(l, /about [0-9]+ s left/)) { split(substr(l, RSTART + 6), m, " "); return m[1] }
    return -1 }
  function pct(l) { match(l, /\([0-9]+ %\)/); return substr(l, RSTART + 1, RLENGTH - 4) + 0 }
  /\]\[LOCAL\]\[PROGRESS\] report\.txt / { st[++ns] = secs($0); sp[ns] = pct($0); sl[ns] = left($0) }
  /\]\[REMOTE\]\[PROGRESS\] file report\.txt / { rt[++nr] = secs($0); rp[nr] = pct($0); rl[nr] = left($0) }
  END {
    n = 0
    for (i = 1; i <= nr; ++i) for (j = 1; j <= ns; ++j) {
      if (st[j] - rt[i] > 1 || rt[i] - st[j] > 1 || sl[j] < 0 || rl[i] < 0) continue
      d = sp[j] - rp[i]; e = sl[j] - rl[i]
      if (d > 5 || d < -5 || e > 30 || e < -30) { printf "disagree at %d s: %d %% %d s against %d %% %d s\n", rt[i], sp[j], sl[j], rp[i], rl[i]; exit 1 }
      ++n
    }
    print n }') || e2e_fail "AAA's progress does not follow BBB's: $pairs"
[ "$pairs" -ge 5 ] || e2e_fail "only $pairs pairs of progress lines to compare"
e2e_log "$pairs pairs of progress lines agree"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
