# AQC-ALE soundings. AAA, scanning with AQC-ALE enabled, sounds every minute: first
# THIS IS soundings, then THIS WAS ones. BBB, listening, prints each as an AQC
# sounding line of its kind from AAA, with the noise value AAA's sounding carried
# (the LQA score in the DE of its FROM words, which AAA's transmit trace shows), and
# takes none for a call.
set -u
. "$(dirname "$0")/lib.sh"
: "${CONFIG_SET:=$(dirname "$CHANSIM")/config_set}"
[ -x "$CONFIG_SET" ] || e2e_fail "no config_set at $CONFIG_SET (build first, or set CONFIG_SET)"
e2e_init --clock audio
e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000' 'SET SOUNDING TIS' 'SET SOUNDING 1' 'SET RESOUND 1' 'START'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
"$CONFIG_SET" "$E2E_DIR/A" AqcEnabled=1 TraceTxWords=1 || e2e_fail "config_set A"
"$CONFIG_SET" "$E2E_DIR/B" AqcEnabled=1 || e2e_fail "config_set B"
e2e_start --snr 10 --seed 3

# sounded KIND: waits for BBB's line of AAA's sounding of KIND (TIS or TWS) and checks
# its noise value against the DE of the FROM words AAA sent.
sounded() {
  local kind=$1 line sent heard
  e2e_wait B "\\[AQC SND\\]\\[ {15}\\]\\[$kind\\]\\[AAA {12}\\]\\[AL0\\] BER [ 0-9-]{2} SN [0-9]{2} NOISE [0-9]{2}$" 150 ||
    e2e_fail "BBB printed no $kind sounding of AAA"
  # AAA's trace: "[TIS AAA - n]" then "[PT2 @@@ - score]" per pair.
  sent=$(e2e_output A | grep -E '^\[PT2 @@@ - [0-9]+\]$' | tail -1 | sed -E 's/.* - ([0-9]+)\]/\1/')
  line=$(e2e_output B | grep -E "\\[AQC SND\\].*\\[$kind\\]\\[AAA" | tail -1)
  heard=$(printf '%s' "$line" | sed -E 's/.*NOISE ([0-9]+)$/\1/')
  [ -n "$sent" ] || e2e_fail "AAA's trace shows no sounding words"
  [ "$((10#$heard))" = "$sent" ] || e2e_fail "BBB shows NOISE $heard, AAA sent $sent: $line"
  [ "$(e2e_count A "^\\[$kind AAA - [0-9]+\\]$")" -ge 2 ] || e2e_fail "AAA sent no $kind pairs"
}

sounded TIS
e2e_since A
e2e_since B
e2e_send A 'SET SOUNDING TWS'
sounded TWS
for s in A B; do
  [ "$(e2e_count "$s" 'LINKED|FAILED|CALLING|\[TIS\]\[AAA')" = 0 ] || e2e_fail "station $s took a sounding for a call"
done
[ "$(e2e_count B '\[AQC SND\].*\[TIS\]')" = 0 ] || e2e_fail "BBB printed a TIS sounding after AAA sounded THIS WAS"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
