#!/usr/bin/env bash
# Tries every way a file leaves the programs against every kind of target, every ending signal,
# full disks of several sizes, a read-only folder and long names, and prints a table of results.
#
#   scripts/exit_campaign.sh [BUILD-DIR]
#
# The ways: zorbix-dasm -o FILE, zorbix-dasm --project -o FILE, zorbix-dasm to stdout, and
# zorbix --print-to-pdf FILE (the window's Save has no scripted entry; it runs the save that
# --project runs). A row fails when a file is replaced that should not be, a temporary file is
# left, a failure exits 0 or says no reason, a success leaves a target that is not whole, or a run
# takes more than 10 s. Rows that need root (device nodes, other owners, small file systems, the
# nobody user) are skipped without it. Exits 1 when any row failed.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dasm="$build/zorbix-dasm"
window="$build/zorbix"
for program in "$dasm" "$window"; do
  [ -x "$program" ] || { echo "no $program: build first" >&2; exit 2; }
done
root=0
[ "$(id -u)" -eq 0 ] && root=1
work=$(mktemp -d)
chmod 755 "$work" # the nobody user's runs reach their folders through it
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/config"
mkdir -p "$XDG_CONFIG_HOME" && chmod 777 "$XDG_CONFIG_HOME"
unset DISPLAY WAYLAND_DISPLAY

sample="$PWD/samples/hello.exe"
# The listing every case's program (a copy of the sample named prog.exe) has.
mkdir "$work/reference" && cp "$sample" "$work/reference/prog.exe"
listing="$work/listing.alf"
(cd "$work/reference" && "$dasm" prog.exe >"$listing" 2>/dev/null)
# A program of a large listing, for the runs that must still be going when something happens.
big="$work/big.bin"
head -c 8000000 /dev/urandom >"$big"
# A script's background runs start with SIGINT and SIGQUIT ignored; these get them as a
# terminal's would; run with & in a subshell of its own, which becomes the program.
background() { exec env --default-signal=INT,QUIT "$@"; }

rows=0 failed=0 skipped=0
row() { # way kind result detail
  rows=$((rows + 1))
  [ "$3" = FAIL ] && failed=$((failed + 1))
  [ "$3" = skip ] && skipped=$((skipped + 1))
  printf '%-9s %-30s %-5s %s\n' "$1" "$2" "$3" "$4"
}

# Hidden names below a folder: temporary and working files.
hidden() { find "$1" -name '.*' ! -name . 2>/dev/null | sort; }
# What a folder holds, but for the runtime folder Qt makes in the temporary folder.
snapshot() { (cd "$1" && find . -path './tmp/runtime-*' -prune -o -printf '%p %y %m %u %s\n' 2>/dev/null | sort); }
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

# A case folder: the program and a temporary folder of its own.
new_case() {
  case_dir=$(mktemp -d "$work/case-XXXXXX")
  chmod 777 "$case_dir"
  cp "$sample" "$case_dir/prog.exe" && chmod 644 "$case_dir/prog.exe"
  mkdir -p "$case_dir/tmp" && chmod 777 "$case_dir/tmp"
  reader_pid=""
}

# Makes the target of a kind in the case folder. Sets target (the name given), expect (written,
# streamed or refused), reason (part of the message of a refusal), written (the file that gets
# the bytes), mode and owner (what it must have, and the project file beside it that --project
# replaces, when one stands there), nobody (run as that user), need_root, source (what the program
# opens: the program, or for the project kinds the project made of it).
make_target() {
  local d=$case_dir long
  long=$(printf 'n%.0s' $(seq 251))
  expect=refused reason="" written="" mode="" owner=$(id -u) nobody=0 need_root=0 source=$d/prog.exe
  project=""
  case $1 in
    new-file) target=$d/out.alf expect=written written=$target mode=$(printf '%o' $((0666 & ~$(umask)))) ;;
    kept-mode) target=$d/out.alf expect=written written=$target mode=604 project=$d/out.opj
      echo old >"$target"; echo old >"$project"; chmod 604 "$target" "$project" ;;
    other-owner) target=$d/out.alf expect=written written=$target mode=600 need_root=1 project=$d/out.opj
      echo old >"$target"; echo old >"$project"; chmod 600 "$target" "$project"
      chown 65534:65534 "$target" "$project" 2>/dev/null && owner=65534 ;;
    link-to-file) target=$d/out.alf expect=written written=$d/elsewhere/real.alf mode=640
      mkdir "$d/elsewhere"; echo old >"$written"; chmod 640 "$written"; ln -s elsewhere/real.alf "$target" ;;
    dangling-link) target=$d/out.alf reason="dangling symlink"; ln -s missing.alf "$target" ;;
    self-link) target=$d/out.alf reason="Too many levels of symbolic links"; ln -s out.alf "$target" ;;
    fifo-with-reader) target=$d/out.fifo expect=streamed; mkfifo "$target"
      timeout 15 cat "$target" >"$d/fifo.out" & reader_pid=$! ;;
    fifo-without-reader) target=$d/out.fifo reason="No process reads the FIFO"; mkfifo "$target" ;;
    null-device) target=$d/mynull expect=streamed need_root=1; mknod "$target" c 1 3 2>/dev/null ;;
    full-device) target=$d/myfull reason="No space left on device" need_root=1; mknod "$target" c 1 7 2>/dev/null ;;
    folder) target=$d/out.alf reason="Is a directory"; mkdir "$target" ;;
    the-input) target=$d/prog.exe reason="input file|Being Disassembled" ;;
    hard-link-to-input) target=$d/other.alf reason="input file|Being Disassembled"; ln "$d/prog.exe" "$target" ;;
    read-only-folder) target=$d/ro/out.alf reason="Permission denied" nobody=$root
      mkdir "$d/ro"; echo old >"$target"; chmod 555 "$d/ro" ;;
    missing-folder) target=$d/missing/out.alf reason="No such file or directory" ;;
    longest-name) target=$d/$long.alf expect=written written=$target mode=$(printf '%o' $((0666 & ~$(umask)))) ;;
    name-too-long) target=$d/${long}n.alf reason="File name too long" ;;
    project-listing | project-file) # the open project's own files
      "$dasm" --project -o "$d/prog.alf" "$d/prog.exe" >/dev/null 2>&1 && chmod 644 "$d/prog.alf" "$d/prog.opj"
      source=$d/prog.opj reason="Open Project"
      target=$d/prog.alf && [ "$1" = project-file ] && target=$d/prog.opj ;;
  esac
}
kinds=(new-file kept-mode other-owner link-to-file dangling-link self-link fifo-with-reader fifo-without-reader
       null-device full-device folder the-input hard-link-to-input read-only-folder missing-folder longest-name
       name-too-long project-listing project-file)

# Runs a way on the target within 10 s; sets status and err.
run_way() { # way
  local -a cmd
  case $1 in
    -o) cmd=("$dasm" -o "$target" "$case_dir/prog.exe") ;;
    --project) cmd=("$dasm" --project -o "$target" "$case_dir/prog.exe") ;;
    pdf) cmd=("$window" --print-to-pdf "$target" "$source") ;;
  esac
  [ "$nobody" -eq 1 ] && cmd=(setpriv --reuid=65534 --regid=65534 --clear-groups "${cmd[@]}")
  TMPDIR="$case_dir/tmp" timeout 10 "${cmd[@]}" >"$work/out" 2>"$work/err"
  status=$?
  err=$(grep -v XDG_RUNTIME_DIR "$work/err")
}

is_content() { # way file
  case $1 in
    pdf) head -c 5 "$2" | grep -q '%PDF-' && tail -c 6 "$2" | grep -q '%%EOF' ;;
    *) cmp -s "$2" "$listing" ;;
  esac
}

# The way on every kind of target.
for way in -o --project pdf; do
  for kind in "${kinds[@]}"; do
    # Only the window's printing opens a project.
    case $kind in project-*) [ "$way" = pdf ] || continue ;; esac
    new_case
    make_target "$kind"
    if [ "$need_root" -eq 1 ] && [ "$root" -eq 0 ]; then row "$way" "$kind" skip "needs root"; continue; fi
    before=$(snapshot "$case_dir")
    input_sum=$(md5sum <"$case_dir/prog.exe")
    run_way "$way"
    [ -n "$reader_pid" ] && { wait "$reader_pid" 2>/dev/null; }
    problems=()
    [ "$status" -eq 124 ] && problems+=("hung")
    [ "$(md5sum <"$case_dir/prog.exe")" = "$input_sum" ] || problems+=("the input changed")
    case $expect in
      written)
        [ "$status" -eq 0 ] || problems+=("exit $status: $err")
        is_content "$way" "$written" || problems+=("$written is not whole")
        [ "$(stat -c %a "$written" 2>/dev/null)" = "$mode" ] || problems+=("mode $(stat -c %a "$written" 2>/dev/null), not $mode")
        [ "$(stat -c %u "$written" 2>/dev/null)" = "$owner" ] || problems+=("owner $(stat -c %u "$written" 2>/dev/null), not $owner")
        [ "${target}" != "$written" ] && { [ -L "$target" ] || problems+=("the link was replaced"); }
        if [ "$way" = --project ] && [ -n "$project" ]; then
          [ "$(stat -c %a:%u "$project")" = "$mode:$owner" ] || problems+=("project file $(stat -c %a:%u "$project"), not $mode:$owner")
        fi ;;
      streamed)
        [ "$status" -eq 0 ] || problems+=("exit $status: $err")
        [ "$kind" = fifo-with-reader ] && { is_content "$way" "$case_dir/fifo.out" || problems+=("the reader did not get it whole"); }
        [ -p "$target" ] || [ -c "$target" ] || problems+=("$target was replaced") ;;
      refused)
        [ "$status" -eq 1 ] || problems+=("exit $status")
        echo "$err" | grep -Eq "$reason" || problems+=("no reason ($err)")
        after=$(snapshot "$case_dir")
        [ "$before" = "$after" ] || problems+=("the folder changed: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | head -3 | tr '\n' ' ')") ;;
    esac
    left=$(hidden "$case_dir")
    [ -z "$left" ] || problems+=("left: $left")
    if [ ${#problems[@]} -eq 0 ]; then row "$way" "$kind" ok "$expect"; else row "$way" "$kind" FAIL "${problems[*]}"; fi
  done
done

# stdout, as the shell opens it.
stdout_case() { # kind command expected-status reason
  new_case
  local kind=$1 command=$2 want=$3 reason=$4
  local before_sum
  before_sum=$(md5sum <"$case_dir/prog.exe")
  (cd "$case_dir" && TMPDIR=${stdout_tmp:-$case_dir/tmp} timeout 10 bash -c "$command" 2>"$work/err")
  local got=$?
  local err problems=()
  err=$(cat "$work/err")
  [ "$got" -eq "$want" ] || problems+=("exit $got, not $want")
  [ -z "$reason" ] || echo "$err" | grep -q "$reason" || problems+=("no reason ($err)")
  [ -n "$reason" ] || [ -z "$err" ] || problems+=("said: $err")
  [ "$(md5sum <"$case_dir/prog.exe")" = "$before_sum" ] || problems+=("the input changed")
  [ -z "$(hidden "$case_dir")" ] || problems+=("left: $(hidden "$case_dir")")
  [ -z "$check" ] || eval "$check" || problems+=("$check")
  if [ ${#problems[@]} -eq 0 ]; then row stdout "$kind" ok "exit $got"; else row stdout "$kind" FAIL "${problems[*]}"; fi
  check="" stdout_tmp=""
}
check=""
check='cmp -s "$case_dir/out.alf" "$listing"'
stdout_case regular-file "$dasm prog.exe >out.alf" 0 ""
check='[ "$(head -c 4 "$case_dir/out.alf")" = "kept" ] && [ "$(tail -c +6 "$case_dir/out.alf" | md5sum)" = "$(md5sum <"$listing")" ]'
stdout_case appended "echo kept >out.alf; $dasm prog.exe >>out.alf" 0 ""
stdout_case appended-to-input "$dasm prog.exe >>prog.exe" 1 "stdout: It is the input file"
stdout_case read-write-input "$dasm prog.exe 1<>prog.exe" 1 "stdout: It is the input file"
check='cmp -s "$case_dir/piped.alf" "$listing"'
stdout_case pipe "$dasm prog.exe | cat >piped.alf" 0 ""
stdout_case closed-pipe "$dasm --32 $big | head -c 10 >/dev/null; exit \${PIPESTATUS[0]}" 141 ""
stdout_case pipe-ignoring-sigpipe "trap '' PIPE; $dasm --32 $big | head -c 10 >/dev/null; exit \${PIPESTATUS[0]}" 1 "Broken pipe"
stdout_tmp=/nonexistent/folder
stdout_case no-temporary-folder "$dasm prog.exe >out.alf" 1 "cannot create files in /nonexistent/folder"
if [ "$root" -eq 1 ]; then
  stdout_case own-full-device "mknod myfull c 1 7 && $dasm prog.exe >myfull" 1 "stdout: No space left on device"
else
  row stdout own-full-device skip "needs root"
fi

# Full disks of several sizes: small file systems of their own, and a size that fits.
if [ "$root" -eq 1 ]; then
  for size in 64k 200k 350k 2m; do
    for way in -o --project pdf; do
      new_case
      mkdir "$case_dir/disk" && mount -t tmpfs -o "size=$size,mode=777" tmpfs "$case_dir/disk" && mounts+=("$case_dir/disk")
      target=$case_dir/disk/out.alf nobody=0
      [ "$way" = pdf ] && target=$case_dir/disk/out.pdf
      echo old >"$target"
      run_way "$way"
      problems=()
      if [ "$size" = 2m ]; then
        [ "$status" -eq 0 ] || problems+=("exit $status: $err")
        is_content "$way" "$target" || problems+=("not whole")
      else
        [ "$status" -eq 1 ] || problems+=("exit $status")
        echo "$err" | grep -q "No space left on device" || problems+=("no reason ($err)")
        [ "$(cat "$target")" = old ] || problems+=("the old file was replaced")
      fi
      [ -z "$(hidden "$case_dir")" ] || problems+=("left: $(hidden "$case_dir")")
      umount "$case_dir/disk"
      if [ ${#problems[@]} -eq 0 ]; then row "$way" "full-disk-$size" ok "exit $status"; else row "$way" "full-disk-$size" FAIL "${problems[*]}"; fi
    done
  done
else
  row all full-disk skip "needs root (mount -t tmpfs)"
fi

# Every ending signal, in each way, once its temporary file is being written. The window
# program runs with SIGPIPE ignored (Qt ignores it), so there it ends nothing: the PDF completes.
signals=(HUP INT QUIT ABRT USR1 USR2 PIPE ALRM TERM STKFLT XCPU XFSZ VTALRM PROF IO PWR RTMIN RTMIN+7 RTMAX)
# (The shell's notes of the runs a signal ended are not wanted among the rows.)
exec 4>&2 2>/dev/null
for way in -o --project stdout pdf; do
  for sig in "${signals[@]}"; do
    new_case
    mkdir "$case_dir/out"
    echo old >"$case_dir/out/big.alf"
    echo opj >"$case_dir/out/big.opj"
    echo old >"$case_dir/out/big.pdf"
    watched=$case_dir/out
    reader=""
    case $way in
      -o) TMPDIR=$case_dir/tmp background "$dasm" --32 -o "$case_dir/out/big.alf" "$big" >/dev/null 2>&1 & ;;
      --project) TMPDIR=$case_dir/tmp background "$dasm" --32 --project -o "$case_dir/out/big.alf" "$big" >/dev/null 2>&1 & ;;
      stdout) # into a pipe whose reader reads nothing
        watched=$case_dir/tmp
        mkfifo "$case_dir/pipe"
        sleep 30 <"$case_dir/pipe" &
        reader=$!
        TMPDIR=$case_dir/tmp background "$dasm" --32 "$big" >"$case_dir/pipe" 2>/dev/null & ;;
      pdf) TMPDIR=$case_dir/tmp background "$window" --print-to-pdf "$case_dir/out/big.pdf" "$case_dir/prog.exe" >/dev/null 2>&1 & ;;
    esac
    pid=$!
    caught=0
    for _ in $(seq 2000); do
      [ -n "$(find "$watched" -name '.*' -type f -size +0 2>/dev/null)" ] && { caught=1; break; }
      sleep 0.005
    done
    number=$(kill -l "$sig")
    kill -s "$sig" "$pid" 2>/dev/null
    timeout 10 tail --pid="$pid" -f /dev/null
    wait "$pid" 2>/dev/null
    status=$?
    [ -n "$reader" ] && { kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null; rm -f "$case_dir/pipe"; }
    problems=()
    [ "$caught" -eq 1 ] || problems+=("stopped before a temporary file was seen")
    [ -z "$(hidden "$case_dir")" ] || problems+=("left: $(hidden "$case_dir" | tr '\n' ' ')")
    if [ "$way" = pdf ] && [ "$sig" = PIPE ]; then
      [ "$status" = 0 ] || problems+=("exit $status, not 0")
      is_content pdf "$case_dir/out/big.pdf" || problems+=("the PDF is not whole")
      if [ ${#problems[@]} -eq 0 ]; then row "$way" "SIG$sig" ok "ignored (by Qt), PDF whole"; else row "$way" "SIG$sig" FAIL "${problems[*]}"; fi
      continue
    fi
    [ "$status" = $((128 + number)) ] || problems+=("exit $status, not $((128 + number))")
    [ "$(cat "$case_dir/out/big.alf")" = old ] && [ "$(cat "$case_dir/out/big.opj")" = opj ] &&
      [ "$(head -c 3 "$case_dir/out/big.pdf")" = old ] || problems+=("an old file was replaced")
    if [ ${#problems[@]} -eq 0 ]; then row "$way" "SIG$sig" ok "ended by it"; else row "$way" "SIG$sig" FAIL "${problems[*]}"; fi
  done
done

exec 2>&4 4>&-

# The window whose display goes away: Qt's exit takes the working file with it.
if command -v Xvfb >/dev/null; then
  new_case
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
  background Xvfb ":$n" -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 500); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.01; done
  DISPLAY=:$n QT_QPA_PLATFORM=xcb background "$window" "$case_dir/prog.exe" >/dev/null 2>&1 &
  wpid=$!
  for _ in $(seq 500); do [ -n "$(hidden "$case_dir")" ] && break; sleep 0.02; done
  seen=$(hidden "$case_dir")
  sleep 0.3
  kill "$xpid"
  wait "$xpid" 2>/dev/null
  timeout 10 tail --pid="$wpid" -f /dev/null
  problems=()
  kill -0 "$wpid" 2>/dev/null && { problems+=("hung"); kill -KILL "$wpid"; }
  wait "$wpid" 2>/dev/null
  [ -n "$seen" ] || problems+=("no working file was seen")
  [ -z "$(hidden "$case_dir")" ] || problems+=("left: $(hidden "$case_dir")")
  if [ ${#problems[@]} -eq 0 ]; then row window display-lost ok "working file removed"; else row window display-lost FAIL "${problems[*]}"; fi
else
  row window display-lost skip "needs Xvfb"
fi
row save "(window)" skip "no scripted entry: the window's Save is the save --project runs"

echo "$rows rows, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
