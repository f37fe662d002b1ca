# The file the transfer runs send: its bytes come from the seed alone, so that a
# run in audio time repeats with its seed (over a noisy channel the bytes decide
# which frames are garbled, and with them the time a transfer takes).
#   seeded_file.sh WORKDIR
set -u
work=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/lib.sh"
rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"

e2e_seeded_file "$work/a" 20480 7
e2e_seeded_file "$work/b" 20480 7
e2e_seeded_file "$work/c" 20480 8
e2e_seeded_file "$work/d" 1024 7

[ "$(stat -c %s "$work/a")" = 20480 ] || fail "size $(stat -c %s "$work/a"), not 20480"
[ "$(stat -c %s "$work/d")" = 1024 ] || fail "size $(stat -c %s "$work/d"), not 1024"
cmp -s "$work/a" "$work/b" || fail "two files of seed 7 differ"
cmp -s "$work/a" "$work/c" && fail "seeds 7 and 8 give the same file"
# Random-looking: nearly every byte value occurs, and it does not compress.
values=$(od -An -v -tu1 "$work/a" | tr -s ' ' '\n' | grep -v '^$' | sort -u | wc -l)
[ "$values" -ge 250 ] || fail "only $values byte values in 20480 bytes"
packed=$(gzip -9 -c "$work/a" | wc -c)
[ "$packed" -ge 20000 ] || fail "20480 bytes compress to $packed"
rm -rf "$work"
echo "seeded file: ok"
