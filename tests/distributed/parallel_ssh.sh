#!/usr/bin/env bash
# A batch spread as the README's recipe spreads it: orvelle-cli --plan writes one command
# a task and GNU parallel runs them, first over SSH (an sshd of this test's own, on
# 127.0.0.1 only, with its own host key, configuration and authorized key), then locally
# two at a time. Checked: every good task leaves a whole output, the job log has each
# task's exit status, a task with a broken source fails with 1 and the others go on, and
# the outputs have the names and streams of a local orvelle-cli run of the same sources.
# Installs parallel and openssh-server (no service of theirs is started) and so needs
# root; exits 77 (skipped) otherwise. Arguments: the build folder.
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing parallel and openssh-server needs root (run ctest as root, as CI does)"
  exit 77
fi
fail() {
  echo "FAIL: $*" >&2
  [ -f "${work:-}/sshd.log" ] && { echo "--- sshd log:" >&2; cat "$work/sshd.log" >&2; }
  exit 1
}
work=$(mktemp -d)
sshd_pid=""
policy_made=0
rundir_made=0
cleanup() {
  if [ -n "$sshd_pid" ]; then
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
  fi
  [ "$policy_made" = 1 ] && rm -f /usr/sbin/policy-rc.d
  [ "$rundir_made" = 1 ] && rmdir /run/sshd 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ---- packages: their services stay stopped (the only sshd is the one started below)
missing=()
for p in parallel openssh-server openssh-client; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
    chmod 755 /usr/sbin/policy-rc.d
    policy_made=1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt() { apt-get -o DPkg::Lock::Timeout=600 "$@" >"$work/apt.log" 2>&1; }
  apt install -y --no-install-recommends "${missing[@]}" \
    || { apt update && apt install -y --no-install-recommends "${missing[@]}"; } \
    || { cat "$work/apt.log" >&2; fail "apt-get install ${missing[*]}"; }
  if [ "$policy_made" = 1 ]; then rm -f /usr/sbin/policy-rc.d; policy_made=0; fi
fi

# ---- the sshd: 127.0.0.1, a free port, keys and configuration in the work folder
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
cat >"$work/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
AllowUsers root
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
CONF
cat >"$work/ssh_config" <<CONF
Host orvelle-test
  HostName 127.0.0.1
  Port $port
  User root
  IdentityFile $work/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 10
CONF
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" >"$work/known_hosts"
if [ ! -d /run/sshd ]; then
  mkdir -m 0755 /run/sshd
  rundir_made=1
fi
/usr/sbin/sshd -t -f "$work/sshd_config" || fail "sshd does not take the configuration"
# Should this script be killed outright (a ctest timeout), the sshd is told to end too.
ends_with_us=()
command -v setpriv >/dev/null && ends_with_us=(setpriv --pdeathsig TERM)
"${ends_with_us[@]}" /usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
sshd_pid=$!
ssh_cmd="ssh -F $work/ssh_config"
for _ in $(seq 50); do
  $ssh_cmd orvelle-test true 2>/dev/null && break
  kill -0 "$sshd_pid" 2>/dev/null || fail "sshd ended"
  sleep 0.2
done
[ "$($ssh_cmd orvelle-test echo reached)" = reached ] || fail "cannot log in to the test's sshd"

# ---- the program directory and the sources
app="$work/app"
mkdir -p "$app"
cp "$build/bin/orvelle-cli" "$app/"
cp -r "$build/bin/Profiles" "$build/bin/Preferences.ini" "$app/"
ln -s "$(command -v ffmpeg)" "$app/wmaspi.dll"
src="$work/sources"
mkdir -p "$src/one" "$src/two"
clip() {  # clip PATH VIDEO-CODEC AUDIO-CODEC
  ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440 -t 3 \
    -c:v "$2" -c:a "$3" -shortest "$1" || fail "cannot make $1"
}
clip "$src/one/take.mp4" libx264 aac
clip "$src/two/take.mp4" libx264 aac
clip "$src/it's \$x & \"y\".avi" mpeg4 mp3
clip "$src/plain.avi" mpeg4 mp3
echo "not a video" >"$src/broken.avi"
sources=("$src/one/take.mp4" "$src/broken.avi" "$src/two/take.mp4" "$src/it's \$x & \"y\".avi" "$src/plain.avi")
options=(--profile "MP4 - H.264 Video + AAC Audio" --set "Video Size=320x240" --set "Channels=Mono" --end 00:00:02 --rename)

plan() {  # plan OUTPUT-FOLDER > jobs
  mkdir -p "$1"
  "$app/orvelle-cli" --plan "${options[@]}" --output "$1" "${sources[@]}" 2>>"$work/plan.err"
}
# The streams of a file and its length to the tenth, for comparing two outputs.
streams() {
  ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,channels -of csv=p=0 "$1"
  ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" | awk '{ printf "%.1f\n", $1 }'
}
# Checks a folder of outputs made from the plan: four whole files, no temporary file left.
check_outputs() {
  local dir=$1 n
  n=$(find "$dir" -type f | wc -l)
  [ "$n" = 4 ] || { ls -la "$dir" >&2; fail "$dir holds $n files, not 4"; }
  for f in "$dir"/*; do
    case "$f" in *.orvelle-tmp-*) fail "a temporary file is left: $f" ;; esac
    [ "$(streams "$f" | tr '\n' ' ')" = "h264,video,320,240 aac,audio,1 2.0 " ] \
      || fail "$f: $(streams "$f" | tr '\n' ' ')"
  done
}
# The job log's exit status of each job: "0" for the four clips, "1" for the broken source.
check_joblog() {
  local log=$1 statuses
  statuses=$(awk -F'\t' 'NR > 1 { print ($NF ~ /broken\.avi/ ? "broken" : "clip") "=" $7 }' "$log" | sort | tr '\n' ' ')
  [ "$statuses" = "broken=1 clip=0 clip=0 clip=0 clip=0 " ] || { cat "$log" >&2; fail "job log exit statuses: $statuses"; }
}

# ---- over SSH
plan "$work/out-ssh" >"$work/jobs-ssh.txt"
[ "$(wc -l <"$work/jobs-ssh.txt")" = 5 ] || { cat "$work/jobs-ssh.txt" "$work/plan.err" >&2; fail "the plan has not 5 lines"; }
status=0
parallel --will-cite --ssh "$ssh_cmd" --sshlogin 2/orvelle-test --joblog "$work/ssh.joblog" \
  <"$work/jobs-ssh.txt" >"$work/ssh.out" 2>&1 || status=$?
[ "$status" = 1 ] || { cat "$work/ssh.out" >&2; fail "parallel over SSH ended with $status, not 1 (one failed job)"; }
check_joblog "$work/ssh.joblog"
awk -F'\t' 'NR > 1 && $2 != "orvelle-test" { exit 1 }' "$work/ssh.joblog" || fail "a job did not run over SSH"
check_outputs "$work/out-ssh"

# ---- locally, two at a time, against a local run of the same sources
plan "$work/out-par" >"$work/jobs-par.txt"
status=0
parallel --will-cite -j2 --joblog "$work/par.joblog" <"$work/jobs-par.txt" >"$work/par.out" 2>&1 || status=$?
[ "$status" = 1 ] || { cat "$work/par.out" >&2; fail "parallel -j2 ended with $status, not 1"; }
check_joblog "$work/par.joblog"
check_outputs "$work/out-par"
mkdir -p "$work/out-local"
status=0
"$app/orvelle-cli" "${options[@]}" --output "$work/out-local" "${sources[@]}" >"$work/local.out" 2>&1 || status=$?
[ "$status" = 1 ] || { cat "$work/local.out" >&2; fail "the local run ended with $status, not 1"; }
names_local=$(cd "$work/out-local" && ls)
for dir in out-par out-ssh; do
  [ "$(cd "$work/$dir" && ls)" = "$names_local" ] \
    || fail "names differ: $dir: $(cd "$work/$dir" && ls | tr '\n' '|'); local: $(tr '\n' '|' <<<"$names_local")"
done
while IFS= read -r name; do
  [ "$(streams "$work/out-par/$name")" = "$(streams "$work/out-local/$name")" ] || fail "streams differ: $name"
done <<<"$names_local"
echo "PASS: 5 planned tasks over SSH and with parallel -j2: 4 outputs each as a local run names them, 1 failure"
