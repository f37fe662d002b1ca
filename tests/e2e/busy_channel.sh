# A station on a busy frequency, in audio time: a minute each of calls to the
# station at -11..-8 dB on a CCIR poor channel and on AWGN, calls between two other
# stations (14-word scanning sections, -3..+3 dB), frames of stations one character
# from its own address and mixed traffic, and half a minute of noise, made by a coder apart from the station's
# (tools/ale_traffic) and passed through chansim. No line names a station that was
# never on the air, the calls between others are printed, no AMD or DTM that nobody
# sent is shown, and only a call to it makes the station link or key
# (tools/busy-channel; its long run is the bench).
set -u
. "$(dirname "$0")/lib.sh"
e2e_init --clock audio
: "${ALE_TRAFFIC:=$(dirname "$CHANSIM")/ale_traffic}"
[ -x "$ALE_TRAFFIC" ] || e2e_fail "no traffic generator at $ALE_TRAFFIC (build first)"
export KESTREL CHANSIM ALE_TRAFFIC
TMPDIR=$E2E_DIR BUSY_DETAIL=1 "$E2E_ROOT/tools/busy-channel" --short --seed 7 --jobs 2 ||
  e2e_fail "a target of the busy channel was not met"
