#!/usr/bin/env bash
# The real program's output rules, one case after the other: the package flushed to the disk
# before it takes its name and the folder after (system calls traced, host only), two builds of
# one package at once, a build ended by a signal (under Wine: Ctrl-C, which Wine hands the program
# as a console control event), a refused build. Under Wine also
# extract against the names a folder already holds, made from the Linux side where Wine would
# not make them (two names that differ in case, a trailing dot).
# Usage: output_rules.sh host|wine WORK TXEPACK...   (TXEPACK: the program, under Wine with its
# emulator before it)
set -uo pipefail
where=$1
work=$2
shift 2
txepack=("$@")

failures=0
fail() {
    echo "FAILED: $case_name: $*"
    failures=$((failures + 1))
}
passed() { echo "ok: $case_name"; }

rm -rf "$work"
mkdir -p "$work/src"
# Enough text for two builds that overlap (level 9 on text is slow), even where each build
# starts Wine.
for k in 1 2 3 4; do
    head -c 1000000 /dev/urandom | base64 >"$work/src/part$k.txt"
done
{
    echo "title = Output rules"
    for k in 1 2 3 4; do echo "file = C:\\RQ5\\part$k.txt | src/part$k.txt"; done
} >"$work/big.manifest"
# A build that is ended long before it would finish.
head -c 2000000 /dev/urandom | base64 >"$work/src/slow.txt"
{
    echo "title = Slow"
    for k in 1 2 3 4; do echo "file = C:\\RQ5\\slow$k.txt | src/slow.txt"; done
} >"$work/slow.manifest"
printf 'title = Refused\nfile = C:\\RQ5\\a.txt | src/part1.txt\nfile = C:\\rq5\\A.TXT. | src/part2.txt\n' \
    >"$work/refused.manifest"
out=$work/out
mkdir -p "$out"
package=$out/UPDATE.TXE

parts_left() { find "$out" -name '*.part' | sed 's|.*/||'; }
build() { "${txepack[@]}" build "$work/$1" -o "$package" >"$work/$2.log" 2>&1; }

# The temporary file: created exclusively, flushed before it is closed or renamed, renamed onto
# the package; then the package's folder opened and flushed.
case_name="flushed before the rename"
if [ "$where" = host ]; then
    trace=$work/trace.log
    # LeakSanitizer does not run under ptrace.
    if ! ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o "$trace" -e trace=openat,close,fsync,fdatasync,rename,renameat,renameat2 \
        "${txepack[@]}" build "$work/big.manifest" -o "$package" >"$work/trace-build.log" 2>&1; then
        fail "the traced build failed: $(cat "$work/trace-build.log")"
    else
        step=open temp="" fd="" folder_fd=""
        # Each line without its thread id and strace's padding before the result.
        while IFS= read -r line; do
            case $step in
            open)
                if [[ $line =~ ^openat\(AT_FDCWD,\ \"([^\"]*\.part)\",\ O_WRONLY\|O_CREAT\|O_EXCL[^\)]*\)\ =\ ([0-9]+)$ ]]; then
                    temp=${BASH_REMATCH[1]} fd=${BASH_REMATCH[2]} step=flush
                fi
                ;;
            flush)
                if [[ $line == "fsync($fd) = 0" || $line == "fdatasync($fd) = 0" ]]; then
                    step=rename
                elif [[ $line == "close($fd)"* || $line == rename* ]]; then
                    fail "closed or renamed before it was flushed: $line"
                    step=refused
                    break
                fi
                ;;
            rename)
                [[ $line == rename*\"$temp\"*\"$package\"*") = 0" ]] && step=open-folder
                ;;
            open-folder)
                if [[ $line == "openat(AT_FDCWD, \"$out\", O_RDONLY|"*O_DIRECTORY* ]] && [[ $line =~ \ =\ ([0-9]+)$ ]]; then
                    folder_fd=${BASH_REMATCH[1]} step=flush-folder
                fi
                ;;
            flush-folder)
                [[ $line == "fsync($folder_fd) = 0" ]] && step=done
                ;;
            esac
        done < <(sed -E 's/^[0-9]+ +//; s/\) +=/) =/' "$trace")
        if [ "$step" = refused ]; then
            :
        elif [ "$step" != done ]; then
            fail "the trace stops short at the step \"$step\" (temporary file \"$temp\"; trace in $trace)"
        elif [ -n "$(parts_left)" ]; then
            fail "left behind: $(parts_left)"
        else
            passed
        fi
    fi
fi

# Each build writes a temporary file of its own; the last rename wins and the package verifies.
case_name="two builds at once"
build big.manifest first-old || fail "the first build failed: $(cat "$work/first-old.log")"
build big.manifest one &
one=$!
build big.manifest two &
two=$!
wait $one
one_code=$?
wait $two
two_code=$?
if [ $one_code -ne 0 ] || [ $two_code -ne 0 ]; then
    fail "exit codes $one_code and $two_code: $(cat "$work/one.log" "$work/two.log")"
elif ! "${txepack[@]}" verify "$package" >"$work/verify.log" 2>&1; then
    fail "the package left does not verify: $(cat "$work/verify.log")"
elif [ -n "$(parts_left)" ]; then
    fail "left behind: $(parts_left)"
else
    passed
fi

# A build ended by Ctrl-C or SIGTERM removes its temporary file and ends as the signal would.
# Under Wine the signal goes to the Windows program's own process (beneath the emulator's), and
# Wine ends the program with 0 after its Ctrl-C handlers ran.
descendants() { for child in $(ps -o pid= --ppid "$1"); do echo "$child"; descendants "$child"; done; }
signals=(INT TERM)
[ "$where" = wine ] && signals=(INT)
# Wine's 32-bit loader (run natively, where the kernel runs 32-bit code) never turned the signal
# into a Ctrl-C for the program: the build went on to its end. The 64-bit tool shows the rule.
if [ "$where" = wine ] && [ "$(od -An -tx2 -j $(($(od -An -tu4 -j 60 -N 4 "${txepack[-1]}" 2>/dev/null || echo 0) + 4)) -N 2 "${txepack[-1]}" 2>/dev/null | tr -d ' ')" = 014c ]; then
    echo "skipped: a build ended by SIGINT (the 32-bit tool under Wine gets no Ctrl-C from a signal)"
    signals=()
fi
for signal in "${signals[@]}"; do
    case_name="a build ended by SIG$signal"
    before=$(md5sum <"$package")
    # Job control on: a background job of a script would otherwise start with SIGINT ignored.
    set -m
    "${txepack[@]}" build "$work/slow.manifest" -o "$package" >"$work/signal-$signal.log" 2>&1 &
    pid=$!
    set +m
    for _ in $(seq 1000); do
        [ -n "$(parts_left)" ] && break
        sleep 0.01
    done
    target=$pid
    if [ "$where" = wine ]; then
        for each in $(descendants $pid); do
            tr '\0' ' ' <"/proc/$each/cmdline" 2>/dev/null | grep '\.exe build ' >/dev/null && target=$each
        done
    fi
    if [ -z "$(parts_left)" ] || { [ "$where" = wine ] && [ "$target" = "$pid" ]; }; then
        wait $pid
        fail "the build was not caught at work (temporary file: $(parts_left); process: $target)"
        continue
    fi
    kill -s "$signal" "$target"
    wait $pid
    code=$?
    expected=$((128 + $(kill -l "$signal")))
    [ "$where" = wine ] && expected=0
    if [ $code -ne $expected ]; then
        fail "exit status $code, not $expected: $(cat "$work/signal-$signal.log")"
    elif grep -q '^wrote ' "$work/signal-$signal.log"; then
        fail "the build finished before the signal"
    elif [ -n "$(parts_left)" ]; then
        fail "left behind: $(parts_left)"
    elif [ "$(md5sum <"$package")" != "$before" ]; then
        fail "the package changed"
    else
        passed
    fi
done

case_name="a refused build leaves the old package"
before=$(md5sum <"$package")
if build refused.manifest refused; then
    fail "the build was not refused"
elif ! grep -q 'are one file on Windows' "$work/refused.log"; then
    fail "unexpected message: $(cat "$work/refused.log")"
elif [ "$(md5sum <"$package")" != "$before" ] || [ -n "$(parts_left)" ]; then
    fail "the package changed or a temporary file is left: $(parts_left)"
else
    passed
fi

# extract against names that Wine shows from the Linux folder: a refusal writes nothing, and
# --overwrite writes under the existing name, never beside it.
if [ "$where" = wine ]; then
    printf 'title = Extract\nfile = C:\\RQ5\\\xc3\x84.txt | src/a.txt\nfile = C:\\RQ5\\read.me | src/b.txt\n' \
        >"$work/extract.manifest"
    echo new-a >"$work/src/a.txt"
    echo new-b >"$work/src/b.txt"
    "${txepack[@]}" build "$work/extract.manifest" -o "$work/extract.txe" >"$work/extract-build.log" 2>&1 ||
        fail "the extract package was not built: $(cat "$work/extract-build.log")"
    listing() { (cd "$work/x" && for f in *; do printf '%s=%s\n' "$f" "$(cat "$f")"; done) | LC_ALL=C sort; }
    declare -a names contents options expected_codes messages afters
    add_case() { names+=("$1") contents+=("$2") options+=("$3") expected_codes+=("$4") messages+=("$5") afters+=("$6"); }
    # name | files before (name=content, ";" between) | option | exit | message | files after
    add_case "one file on Windows: refused" $'\xc3\xa4.txt=old' "" 1 \
        $'block 1: "\xc3\x84.txt" would overwrite "\xc3\xa4.txt" in' ""
    add_case "one file on Windows: replaced" $'\xc3\xa4.txt=old;READ.ME=old' --overwrite 0 "" \
        $'READ.ME=new-b\n\xc3\xa4.txt=new-a'
    add_case "two names Wine sees as one" $'a.txt=x;\xc3\x84.TXT=old;\xc3\xa4.txt=old' --overwrite 1 \
        $'block 1: "\xc3\x84.txt" is one file on Windows with each of "\xc3\x84.TXT" and "\xc3\xa4.txt" in' ""
    for k in "${!names[@]}"; do
        case_name="extract: ${names[k]}"
        rm -rf "$work/x"
        mkdir -p "$work/x"
        IFS=';' read -ra files <<<"${contents[k]}"
        for file in "${files[@]}"; do echo "${file#*=}" >"$work/x/${file%%=*}"; done
        before=$(listing)
        "${txepack[@]}" extract ${options[k]} "$work/extract.txe" "$work/x" >"$work/extract.log" 2>&1
        code=$?
        after=${afters[k]:-$before}
        if [ $code -ne "${expected_codes[k]}" ]; then
            fail "exit code $code: $(cat "$work/extract.log")"
        elif [ -n "${messages[k]}" ] && ! grep -qF "${messages[k]}" "$work/extract.log"; then
            fail "the message does not name both: $(cat "$work/extract.log")"
        elif [ "$(listing)" != "$after" ]; then
            fail "the folder holds $(listing | tr '\n' ' '), not $(tr '\n' ' ' <<<"$after")"
        else
            passed
        fi
    done
fi

[ $failures -eq 0 ] && echo "all output rules kept" && exit 0
echo "$failures case(s) failed"
exit 1
