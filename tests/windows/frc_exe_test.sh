#!/bin/sh
# frc.exe under Wine against the frc program of a Linux build. A case runs one command line with
# each program, in a folder of its own holding the same input files, and compares what they
# leave behind: the exit status (which must be the one expected), standard output, standard
# error and the output files, byte for byte.
#   frc_exe_test.sh CASE WORK LINUX_FRC WINDOWS_FRC
# WINDOWS_FRC is a command that runs frc.exe under Wine; WORK is emptied first.
set -u
name=$1
work=$2
linux_frc=$3
windows_frc=$4

fail() {
    echo "$name: $*" >&2
    exit 1
}

if [ ! -x "$linux_frc" ]; then
    fail "the reference program $linux_frc is missing: build the release preset first" \
        "(tools/run-windows-tests.sh does)"
fi
rm -rf "$work" && mkdir -p "$work/inputs" || fail "cannot make $work"

# The inputs, made by the reference program: a 23.976 and a 29.97 clip of the demo's pictures
# (moving bars and frame numbers, so that every frame differs), raw frames cut from the second,
# a timecode file of uneven steps, the same under names outside ASCII, and a broken header.
(
    cd "$work/inputs" &&
        "$linux_frc" demo -q --frames 24 --size 64x48 --rate 24000/1001 --progressive \
            --whole-frames -o film.y4m >/dev/null &&
        "$linux_frc" demo -q --frames 30 --size 64x48 --in-rate 30000/1001 --rate 30000/1001 \
            -o ntsc.y4m >/dev/null &&
        tail -c +1000 ntsc.y4m | head -c 26112 >frames.bgra &&
        printf '# timecode format v2\n0\n30\n80\n100\n170\n200\n' >times.txt &&
        awk 'BEGIN { for (i = 6; i < 30; ++i) print 200 + i * 33 + (i % 3) * 9 }' >>times.txt &&
        cp film.y4m 'fïlm-日本.y4m' &&
        cp times.txt 'tïmes-ü.txt' &&
        printf 'YUV4MPEG2 W64 H48\nFRAME\n' >noheader.y4m
) || fail "the reference program could not make the inputs"

# compare STATUS COMMAND [FILE...]: COMMAND is a shell command line in which $FRC is the program.
compare() {
    expected_status=$1
    command=$2
    shift 2
    for side in linux windows; do
        if [ "$side" = linux ]; then program=$linux_frc; else program=$windows_frc; fi
        mkdir "$work/$side" && cp -R "$work/inputs/." "$work/$side/" || fail "cannot copy inputs"
        (cd "$work/$side" && FRC=$program sh -c "$command" >stdout 2>stderr; echo $? >status)
    done
    status=$(cat "$work/linux/status")
    if [ "$status" != "$expected_status" ]; then
        fail "the reference program ended with $status, not $expected_status: $command" \
            "$(cat "$work/linux/stderr")"
    fi
    for file in status stdout stderr "$@"; do
        [ -f "$work/linux/$file" ] || fail "the reference program wrote no $file: $command"
        [ -f "$work/windows/$file" ] || fail "frc.exe wrote no $file: $command"
        if ! cmp "$work/linux/$file" "$work/windows/$file"; then
            case $file in
                status | stdout | stderr | *.csv | *.svg)
                    diff "$work/linux/$file" "$work/windows/$file" | head -n 20 ;;
            esac
            fail "frc.exe's $file differs from the reference program's: $command"
        fi
    done
    echo "$name: frc.exe matches the reference program (status $status): $command"
}

case $name in
    telecine)
        compare 0 '$FRC --rate 30000/1001 --timings t.csv film.y4m out.y4m' out.y4m t.csv ;;
    whole_frames)
        compare 0 '$FRC --rate 25 --progressive --whole-frames ntsc.y4m out.y4m' out.y4m ;;
    field_doubling)
        compare 0 '$FRC --field-doubling --bff --timings t.csv ntsc.y4m out.y4m' out.y4m t.csv ;;
    raw_bottom_up)
        compare 0 '$FRC --raw --fourcc RGB32 --size 32x16 --in-rate 25 --rate 30000/1001 \
            --in-stride 136 --out-stride 144 --out-bottom-up frames.bgra out.bgra' out.bgra ;;
    pipes)
        compare 0 'cat film.y4m | $FRC --rate 25 - - | cat >piped.y4m &&
            $FRC -q --rate 25 - - <film.y4m >redirected.y4m' piped.y4m redirected.y4m ;;
    timestamps)
        compare 0 '$FRC --timestamps times.txt --rate 25 --timings t.csv ntsc.y4m out.y4m' \
            out.y4m t.csv ;;
    stretches)
        # Seeking in a file and in a redirected standard input, reading through a pipe.
        compare 0 '$FRC --rate 30000/1001 --from 0.4 --to 0:00.9 --timings t.csv film.y4m out.y4m &&
            $FRC -q --rate 25 --from 0.5 - redirected.y4m <ntsc.y4m &&
            cat film.y4m | $FRC -q --field-doubling --to 0.3 - piped.y4m' \
            out.y4m t.csv redirected.y4m piped.y4m ;;
    cadence)
        compare 0 '$FRC cadence --in-rate 23.976 --rate 29.97 --frames 12 --svg cadence.svg' \
            cadence.svg ;;
    demo)
        compare 0 '$FRC demo --frames 12 --size 96x64 -o demo.y4m' demo.y4m ;;
    listings)
        compare 0 '$FRC formats && $FRC --help && $FRC cadence --help' ;;
    missing_file)
        compare 1 '$FRC --rate 25 nothing.y4m out.y4m' ;;
    bad_header)
        compare 1 '$FRC --rate 25 noheader.y4m out.y4m' ;;
    bad_rate)
        compare 2 '$FRC --rate 30x film.y4m out.y4m' ;;
    same_file)
        compare 1 '$FRC --rate 25 film.y4m film.y4m' film.y4m ;;
    non_ascii_names)
        compare 0 "\$FRC --rate 25 --timestamps 'tïmes-ü.txt' --timings 'tïmings-ß.csv' \
            'fïlm-日本.y4m' 'öut-é.y4m'" 'öut-é.y4m' 'tïmings-ß.csv' ;;
    non_ascii_missing)
        compare 1 "\$FRC --rate 25 'nïchts-日本.y4m' out.y4m" ;;
    *)
        fail "no such case" ;;
esac
