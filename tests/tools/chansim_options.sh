# The channel simulator's numeric options: a value that is not a number is
# refused with status 2 and its option named, never read as 0 (a mistyped
# "--snr 1O" would otherwise run a 1 dB channel, "--snr abc" a 0 dB one).
#   chansim_options.sh CHANSIM
set -u
chansim=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

refused() {  # refused OPTION VALUE
  err=$("$chansim" "$1" "$2" < /dev/null 2>&1 > /dev/null)
  rc=$?
  [ "$rc" = 2 ] || fail "$1 '$2' taken (status $rc)"
  printf '%s\n' "$err" | grep -q -- "^chansim: $1 " || fail "$1 '$2': the message does not name it: $err"
}
refused --snr abc
refused --snr 1O
refused --snr ''
refused --ref-dbfs -9dB
refused --offset 50Hz
refused --offset nan
refused --delay x
refused --delay -2
refused --spread 1,5
refused --spread -1
refused --seed -3
refused --seed 3x

# Numbers as they are written still pass (empty input: nothing to filter).
"$chansim" --snr -15.5 --ref-dbfs -9.03 --offset -60 --delay 2 --spread 0.5 --seed 7 \
  < /dev/null > /dev/null 2>&1 || fail "plain numbers refused (status $?)"
"$chansim" --snr +10 --offset 1e2 --seed 0 < /dev/null > /dev/null 2>&1 || fail "+10 / 1e2 / 0 refused (status $?)"
echo PASS
