# AAA has a GPS receiver on a pseudo-terminal sending $GPRMC and $GPGGA; its clock
# follows the receiver and its report soundings carry the fix. The stations run in
# audio time: the receiver's fixes carry the time of the bus and come every minute
# of it (the station's GPS clock counts the seconds between them). BBB, with the heard-station file on, turns the report into a placemark
# of stations.kml that xmllint reads.
set -u
. "$(dirname "$0")/lib.sh"
: "${CONFIG_SET:=$(dirname "$CHANSIM")/config_set}"
[ -x "$CONFIG_SET" ] || e2e_fail "no config_set at $CONFIG_SET (build first, or set CONFIG_SET)"
command -v socat > /dev/null || e2e_fail "socat is needed (Debian package socat)"
command -v xmllint > /dev/null || e2e_fail "xmllint is needed (Debian package libxml2-utils)"
# No desktop viewer is asked to show the file.
unset DISPLAY WAYLAND_DISPLAY

e2e_init --clock audio
GPS_PIDS=()
trap 'rc=$?; for p in "${GPS_PIDS[@]}"; do kill "$p" 2> /dev/null; done; e2e_cleanup $rc' EXIT

e2e_station A 'ADD OWN AAA' 'ADD OTHER BBB' 'ADD CHANNELS 7000000' 'SET SOUNDING RPT' 'START'
e2e_station B 'ADD OWN BBB' 'ADD OTHER AAA' 'ADD CHANNELS 7000000'
# Radio type 0 has no CAT set-up, so the radio needs no port of its own.
"$CONFIG_SET" "$E2E_DIR/A" RadioType=0 GpsPort=2 GpsPortEnabled=1 PosReportGps=1 \
  PosReportObject=UNIT1 PosReportComment=DEMO PosReportAddress=BBB || e2e_fail "config_set A"
"$CONFIG_SET" "$E2E_DIR/B" RadioType=0 GoogleEarthEnabled=1 || e2e_fail "config_set B"

socat pty,raw,echo=0,link="$E2E_DIR/gps.station" pty,raw,echo=0,link="$E2E_DIR/gps.receiver" \
  2> "$E2E_DIR/socat.err" &
GPS_PIDS+=($!)
for _ in $(seq 50); do [ -e "$E2E_DIR/gps.receiver" ] && break; sleep 0.1; done
[ -e "$E2E_DIR/gps.station" ] || e2e_fail "socat made no pseudo-terminal pair"

# "$BODY*HH": the checksum is the XOR of the body's characters.
nmea() {
  local body=$1 sum=0 i c
  for ((i = 0; i < ${#body}; i++)); do
    printf -v c '%d' "'${body:i:1}"
    sum=$((sum ^ c))
  done
  printf '$%s*%02X\r\n' "$body" "$sum"
}
# The receiver: 1 July 2026 from 12:35:19 UTC on (at the bus's start), at 48 N 11 E,
# 545.4 m. Its end stays open for the whole run.
exec {gps}> "$E2E_DIR/gps.receiver"
fix() {
  local now t hms
  now=$(e2e_now)
  t=$((12 * 3600 + 35 * 60 + 19 + ${now%.*}))
  hms=$(printf '%02d%02d%02d' $((t / 3600)) $((t / 60 % 60)) $((t % 60)))
  {
    nmea "GPRMC,$hms,A,4800.000,N,01100.000,E,000.0,000.0,010726,,"
    nmea "GPGGA,$hms,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,"
  } >&"$gps"
  # socat hands the sentences on while the bus stands still.
  sleep 0.05
}

e2e_station_args A --port "2=$E2E_DIR/gps.station"
e2e_start --snr 20

# A report goes out on the sounding minute when that minute finds AAA scanning.
# On this noisy channel a scanning station spends about 40 % of its time paused
# to listen, and a minute that finds it paused passes without a report: nine
# minutes leave a chance of 0.4^9 (3 in 10^4) that none is sent.
report='GPR\*UNIT1\*48N000000\*011E000000\*545M\*20260701Z1[23][0-9]{4}\*DEMO'
t0=$(e2e_now)
got=0
for _ in $(seq 10); do
  fix
  if e2e_wait B "\[AMD\]\[AAA *\]\[$report" 60 > /dev/null 2>&1; then
    got=1
    break
  fi
done
[ "$got" = 1 ] || e2e_fail "BBB did not receive AAA's report"
e2e_log "report received $(e2e_since_s "$t0") s after the start"
kml=$E2E_DIR/B/stations.kml
[ -s "$kml" ] || e2e_fail "BBB wrote no stations.kml"
xmllint --noout "$kml" || e2e_fail "stations.kml is not well-formed"
xp() { xmllint --xpath "$1" "$kml" | tr -d '\n'; }
[ "$(xp "count(//*[local-name()='Placemark'])")" = 1 ] || e2e_fail "not one placemark"
[ "$(xp "normalize-space(//*[local-name()='Placemark']/*[local-name()='name'])")" = AAA ] ||
  e2e_fail "the placemark is not named AAA"
[ "$(xp "normalize-space(//*[local-name()='Placemark']/*[local-name()='description'])")" = DEMO ] ||
  e2e_fail "the placemark does not say DEMO"
[ "$(xp "normalize-space(//*[local-name()='coordinates'])")" = 11.000000,48.000000,1000 ] ||
  e2e_fail "the placemark is not at 48 N 11 E"
# AAA's clock runs on GPS time: date and time of the receiver (TIMEOUT prints them).
e2e_since A
e2e_send A 'TIMEOUT'
e2e_wait A '^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9:]{8}$' 10 || e2e_fail "AAA printed no date and time"
[ "$(e2e_count A '^07-01-2026 12:(3[5-9]|4[0-9]):[0-9]{2}$')" = 1 ] || e2e_fail "AAA's clock does not follow the GPS"
! grep -q 'NOT Available' "$E2E_DIR/A.log" "$E2E_DIR/A.err" || e2e_fail "AAA could not open a port"

e2e_stop A || e2e_fail "AAA exit status $?"
e2e_stop B || e2e_fail "BBB exit status $?"
e2e_log PASS
