#!/usr/bin/env bash
# A batch spread as the README's recipe spreads it: orvelle-cli --plan writes one command
# a task and GNU parallel runs them, first over SSH (an sshd of this test's own, on
# 127.0.0.1 only, with its own host key, configuration and authorized key), then locally
# two at a time. Checked: every good task leaves a whole output, the job log has each
# task's exit status, a task with a broken source fails with 1 and the others go on, and
# the outputs have the names and streams of a local orvelle-cli run of the same sources.
# Then the README's recipe for machines without shared storage, taken from the README as
# it stands: two more sshd on 127.0.0.1, each letting in a user of this test's own who
# has a copy of the program and cannot read the other's files nor the sources, so that
# the sources and the outputs travel (rsync); names with spaces, quotes and "&" come back.
# Installs parallel, rsync and openssh-server (no service of theirs is started) and adds
# two users (removed at the end), and so needs root; exits 77 (skipped) otherwise.
# Arguments: the build folder.
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing parallel, rsync and openssh-server and adding users needs root (run ctest as root, as CI does)"
  exit 77
fi
fail() {
  echo "FAIL: $*" >&2
  for log in "${work:-/nonexistent}"/sshd-*.log; do
    [ -s "$log" ] && { echo "--- $log:" >&2; cat "$log" >&2; }
  done
  exit 1
}
work=$(mktemp -d)
sshd_pids=()
users_made=()
policy_made=0
rundir_made=0
cleanup() {
  for pid in "${sshd_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  for user in "${users_made[@]}"; do
    userdel -f "$user" 2>/dev/null || true
  done
  [ "$policy_made" = 1 ] && rm -f /usr/sbin/policy-rc.d
  [ "$rundir_made" = 1 ] && rmdir /run/sshd 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ---- packages: their services stay stopped (the only sshd is the one started below)
missing=()
for p in parallel rsync openssh-server openssh-client; do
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

# ---- the sshds: 127.0.0.1, a free port each, keys and configuration in the work folder
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
chmod 644 "$work/authorized_keys"  # read by each user's sshd session as that user
: >"$work/known_hosts"
: >"$work/ssh_config"
if [ ! -d /run/sshd ]; then
  mkdir -m 0755 /run/sshd
  rundir_made=1
fi
# Should this script be killed outright (a ctest timeout), the sshds are told to end too.
ends_with_us=()
command -v setpriv >/dev/null && ends_with_us=(setpriv --pdeathsig TERM)
# start_sshd HOST-ALIAS USER [NAME=VALUE...]: an sshd that lets USER in, with those
# variables in its sessions, and a Host entry of that name in $work/ssh_config. The
# sanitizers' options of a sanitizer build's run reach the programs run over SSH too.
start_sshd() {
  local alias=$1 user=$2 port
  shift 2
  local env=("$@")
  for name in ASAN_OPTIONS UBSAN_OPTIONS; do
    [ -n "${!name:-}" ] && env+=("$name=${!name}")
  done
  local extra=()
  [ "$user" = root ] && extra+=("PermitRootLogin prohibit-password")
  [ "${#env[@]}" -gt 0 ] && extra+=("SetEnv ${env[*]}")
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  {
    printf '%s\n' "ListenAddress 127.0.0.1" "Port $port" "HostKey $work/host_key" "PidFile $work/sshd-$alias.pid" \
      "AuthorizedKeysFile $work/authorized_keys" "AllowUsers $user" "PubkeyAuthentication yes" \
      "PasswordAuthentication no" "KbdInteractiveAuthentication no" "UsePAM no" "StrictModes no" "${extra[@]}"
  } >"$work/sshd-$alias.conf"
  cat >>"$work/ssh_config" <<CONF
Host $alias
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $work/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 10
CONF
  echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" >>"$work/known_hosts"
  /usr/sbin/sshd -t -f "$work/sshd-$alias.conf" || fail "sshd does not take the configuration of $alias"
  "${ends_with_us[@]}" /usr/sbin/sshd -D -e -f "$work/sshd-$alias.conf" 2>"$work/sshd-$alias.log" &
  sshd_pids+=($!)
  local pid=$!
  for _ in $(seq 50); do
    ssh -F "$work/ssh_config" "$alias" true 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the sshd of $alias ended"
    sleep 0.2
  done
  [ "$(ssh -F "$work/ssh_config" "$alias" echo reached)" = reached ] || fail "cannot log in to $alias"
}
start_sshd orvelle-test root
ssh_cmd="ssh -F $work/ssh_config"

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

echo "set up after ${SECONDS}s"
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

echo "shared storage and local runs checked after ${SECONDS}s"
# ---- without shared storage: the README's recipe, run as it stands there, over two
# "machines" (an sshd and a user each) that cannot read the sources nor each other's files
readme="$(cd "$(dirname "$0")/../.." && pwd)/README.md"
recipe=$(awk '
  /^    PARALLEL_RSYNC_OPTS=/ { if (prev ~ /^    mkdir -p out$/) print substr(prev, 5); taking = 1 }
  taking { print substr($0, 5); if ($0 !~ /\\$/) exit }
  { prev = $0 }' "$readme")
case "$recipe" in
  "mkdir -p out"*"--sshlogin host1,host2"*"::: in/*.avi") ;;
  *) fail "the README's recipe without shared storage is not found: $recipe" ;;
esac
# The README's check that every output came back.
returned_check=$(sed -n 's/^    \(for f in in\/\*\.avi; do .*; done\)$/\1/p' "$readme")
[ -n "$returned_check" ] || fail "the README's check of the returned outputs is not found"
chmod 711 "$work"  # the users reach their homes; the sources' folder stays closed (0700)
chmod 700 "$src"
for n in 1 2; do
  user="orvelle-t$$-$n"
  home="$work/home$n"
  useradd -M -d "$home" -s /bin/sh "$user" || fail "cannot add the user $user"
  users_made+=("$user")
  usermod -p '*' "$user"  # no password, yet not a locked account
  mkdir -p "$home"
  cp -a "$app" "$home/app"
  chown -R "$user:" "$home"
  chmod 700 "$home"
  # The program is on the user's PATH, as an installed one is.
  start_sshd "host$n" "$user" "PATH=$home/app:/usr/local/bin:/usr/bin:/bin"
done
$ssh_cmd host1 "test -r '$src/plain.avi' || test -r '$work/home2/app/orvelle-cli'" \
  && fail "host1's user reads what it should not: the files would not have to travel"
ctl="$work/controller"
mkdir -p "$ctl/in"
# Four jobs: one round on the two machines' two places each.
cp "$src/it's \$x & \"y\".avi" "$src/broken.avi" "$ctl/in/"
cp "$src/plain.avi" "$ctl/in/two  words (1).avi"
cp "$src/plain.avi" "$ctl/in/a&b;c.avi"
status=0
(cd "$ctl" && PARALLEL_SSH="$ssh_cmd" PARALLEL="--will-cite" timeout 600 sh -c "$recipe") >"$work/transfer.out" 2>&1 \
  || status=$?
[ "$status" = 1 ] || { cat "$work/transfer.out" >&2; fail "the transfer recipe ended with $status, not 1 (one failed job)"; }
log="$ctl/runs.log"
[ -f "$log" ] || { cat "$work/transfer.out" >&2; fail "the recipe left no runs.log"; }
# Every job: the broken one failed, the others completed.
statuses=$(awk -F'\t' 'NR > 1 { print ($NF ~ /broken\.avi/ ? "broken" : "clip") "=" $7 }' "$log" | sort | tr '\n' ' ')
[ "$statuses" = "broken=1 clip=0 clip=0 clip=0 " ] \
  || { cat "$log" "$work/transfer.out" >&2; fail "job statuses: $statuses"; }
hosts=$(awk -F'\t' 'NR > 1 { print $2 }' "$log" | sort -u | tr '\n' ' ')
[ "$hosts" = "host1 host2 " ] || { cat "$log" >&2; fail "the jobs ran on: $hosts"; }
# The README's check names the broken source alone.
not_back=$(cd "$ctl" && sh -c "$returned_check")
[ "$not_back" = "no output: in/broken.avi" ] || fail "the README's check says: $not_back"
expected=$(printf '%s\n' "a&b;c.mp4" "it's \$x & \"y\".mp4" "two  words (1).mp4")
[ "$(cd "$ctl/out" && ls)" = "$expected" ] || fail "returned: $(cd "$ctl/out" && ls | tr '\n' '|')"
for f in "$ctl/out"/*; do
  [ "$(streams "$f" | tr '\n' ' ')" = "h264,video,160,120 aac,audio,2 3.0 " ] || fail "$f: $(streams "$f" | tr '\n' ' ')"
done
# --cleanup with a working folder of each job's own: nothing is left on the machines.
for n in 1 2; do
  left=$($ssh_cmd "host$n" 'find . -path ./app -prune -o -type f -print' | grep -v '^\./\.parallel/' || true)
  [ -z "$left" ] || fail "host$n keeps: $left"
  left=$($ssh_cmd "host$n" 'ls -A .parallel/tmp 2>/dev/null' || true)
  [ -z "$left" ] || fail "host$n keeps job folders: $left"
done
# A return that fails is found as the README says. Without --old-args, rsync 3.2.4 and
# later never returns a name with a space, and parallel reports success: the README's
# check must name that source.
ctl2="$work/controller-old-args"
mkdir -p "$ctl2/in"
cp "$src/plain.avi" "$ctl2/in/two  words (1).avi"
old_recipe=$(sed 's/PARALLEL_RSYNC_OPTS="[^"]*" //' <<<"$recipe")
status=0
(cd "$ctl2" && PARALLEL_SSH="$ssh_cmd" PARALLEL="--will-cite" timeout 300 sh -c "$old_recipe") >"$work/old-args.out" 2>&1 \
  || status=$?
if [ ! -e "$ctl2/out/two  words (1).mp4" ]; then
  echo "without --old-args the output was not returned, and parallel ended with $status"
  [ "$status" = 0 ] || { cat "$work/old-args.out" >&2; fail "parallel ended with $status, not 0 as the README says"; }
  not_back=$(cd "$ctl2" && sh -c "$returned_check")
  [ "$not_back" = "no output: in/two  words (1).avi" ] \
    || { cat "$work/old-args.out" >&2; fail "an output that did not come back is not found: $not_back"; }
fi

echo "PASS: 5 planned tasks over SSH and with parallel -j2: 4 outputs each as a local run names them, 1 failure;" \
  "the transfer recipe over two machines: 3 outputs returned, 1 failure"
