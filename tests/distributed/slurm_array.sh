#!/usr/bin/env bash
# The README's Slurm recipe, taken from the README as it stands, on a cluster of one node
# made here: munged, slurmctld and slurmd of this test's own (their configuration, keys,
# sockets, ports and state in the work folder; 127.0.0.1 only; no accounting), with a
# MaxArraySize smaller than the plan, so that the plan goes in several arrays. Checked:
# every good line leaves its whole output, each array element's state and exit code is
# its line's (a broken source's element FAILED with 1, the others COMPLETED with 0).
# Installs slurm-wlm and munge (no service of theirs is started) and so needs root; exits
# 77 (skipped) otherwise. Arguments: the build folder.
set -euo pipefail
build=$(cd "$1" && pwd)
readme="$(cd "$(dirname "$0")/../.." && pwd)/README.md"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing slurm-wlm and munge needs root (run ctest as root, as CI does)"
  exit 77
fi
work=$(mktemp -d)
pids=()
policy_made=0
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $log:" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}
cleanup() {
  # The daemons' jobs end with slurmd; each daemon is asked to end, then made to.
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ "$policy_made" = 1 ] && rm -f /usr/sbin/policy-rc.d
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# ---- packages: their services stay stopped (the only daemons are the ones started below)
missing=()
for p in slurm-wlm munge; do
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
  apt() { apt-get -o DPkg::Lock::Timeout=600 "$@" >"$work/apt.out" 2>&1; }
  apt install -y --no-install-recommends "${missing[@]}" \
    || { apt update && apt install -y --no-install-recommends "${missing[@]}"; } \
    || { cat "$work/apt.out" >&2; fail "apt-get install ${missing[*]}"; }
  if [ "$policy_made" = 1 ]; then rm -f /usr/sbin/policy-rc.d; policy_made=0; fi
fi

# Should this script be killed outright (a ctest timeout), the daemons are told to end too.
ends_with_us=()
command -v setpriv >/dev/null && ends_with_us=(setpriv --pdeathsig TERM)
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# ---- munge: a key and a socket of this test's own
mkdir -m 0700 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 0400 "$work/munge/munge.key"
chmod 0711 "$work" "$work/munge"  # the socket is reached by anyone, the key read by root only
socket="$work/munge/munge.socket"
"${ends_with_us[@]}" munged --foreground --force --socket="$socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munged.seed" >"$work/munged.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
munge --socket="$socket" -n | unmunge --socket="$socket" >/dev/null || fail "munge does not work"

# ---- a cluster of one node, 127.0.0.1
node=$(hostname -s)
max_array=5  # elements 0..4: an array takes at most 4 lines numbered from 1
mkdir -p "$work/state" "$work/spool"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=orvelle-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MaxArraySize=$max_array
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
"${ends_with_us[@]}" slurmctld -D -i -f "$SLURM_CONF" >>"$work/slurmctld.log" 2>&1 &
pids+=($!)
"${ends_with_us[@]}" slurmd -D -f "$SLURM_CONF" >>"$work/slurmd.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do
  state=$(sinfo -h -n "$node" -o '%T' 2>/dev/null || true)
  case "$state" in idle*) break ;; esac
  sleep 0.2
done
case "$state" in idle*) ;; *) fail "the node is not idle: $state" ;; esac
echo "cluster up after ${SECONDS}s"

# ---- the program and the sources
app="$work/app"
mkdir -p "$app"
cp "$build/bin/orvelle-cli" "$app/"
cp -r "$build/bin/Profiles" "$build/bin/Preferences.ini" "$app/"
ln -s "$(command -v ffmpeg)" "$app/wmaspi.dll"
src="$work/in"
mkdir -p "$src" "$work/out"
ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440 -t 1 \
  -c:v mpeg4 -c:a mp3 -shortest "$src/clip.avi" || fail "cannot make a clip"
for n in 2 3 4 5 6 7 8; do cp "$src/clip.avi" "$src/clip $n.avi"; done
echo "not a video" >"$src/broken.avi"
cd "$work"
"$app/orvelle-cli" --plan --profile "MP4 - H.264 Video + AAC Audio" --output "$work/out" "$src" >jobs.txt \
  2>"$work/plan.log" || fail "the plan"
lines=$(wc -l <jobs.txt)
[ "$lines" = 9 ] || fail "the plan has $lines lines, not 9"

# ---- the recipe as the README gives it: the batch script and the submission
awk '/^    #!\/bin\/sh$/ { taking = 1 } taking && /^$/ { exit } taking { print substr($0, 5) }' "$readme" >orvelle.sbatch
submit=$(awk '/^    step=\$\(/ { taking = 1 } taking { print substr($0, 5) } taking && /^    done$/ { exit }' "$readme")
grep -q 'SLURM_ARRAY_TASK_ID' orvelle.sbatch || fail "no batch script in the README: $(cat orvelle.sbatch)"
case "$submit" in *sbatch*orvelle.sbatch*done) ;; *) fail "no submission in the README: $submit" ;; esac
sh -c "$submit" >submit.out 2>&1 || { cat submit.out >&2; fail "the submission failed"; }
arrays=$(grep -c '^Submitted batch job ' submit.out || true)
[ "$arrays" = 3 ] || { cat submit.out >&2; fail "$arrays arrays submitted for 9 lines of at most 4, not 3"; }

echo "submitted after ${SECONDS}s"
# ---- every element ends; each one's state and exit code are its line's
for _ in $(seq 900); do
  [ -z "$(squeue -h -t pending,running,completing,configuring -o %i)" ] && break
  sleep 0.2
done
[ -z "$(squeue -h -t pending,running,completing,configuring -o %i)" ] || fail "jobs still not ended: $(squeue)"
echo "every element ended after ${SECONDS}s"
# "<array> <index> <state> <exit code>" of each element
for id in $(sed -n 's/^Submitted batch job //p' submit.out); do
  scontrol -o show job "$id" \
    | sed -n "s/.*ArrayTaskId=\([0-9]*\) .*JobState=\([A-Z]*\) .*ExitCode=\([0-9]*\):.*/$id \1 \2 \3/p"
done >elements.txt
[ "$(wc -l <elements.txt)" = 9 ] || { cat elements.txt >&2; fail "not 9 elements"; }
failed=$(awk '$3 != "COMPLETED" || $4 != 0' elements.txt)
[ "$(echo "$failed" | wc -l)" = 1 ] && [ "$(echo "$failed" | awk '{ print $3, $4 }')" = "FAILED 1" ] \
  || { cat elements.txt >&2; fail "not one element FAILED with 1: $failed"; }
# The failed element is the broken source's line.
read -r id index _ <<<"$failed"
first=$(sed -n 's/^Submitted batch job //p' submit.out | grep -n "^$id$" | cut -d: -f1)
line=$(( (first - 1) * (max_array - 1) + index ))
sed -n "${line}p" jobs.txt | grep -q "broken.avi'$" || fail "element ${id}_$index (line $line) is not the broken source's"

n=$(find "$work/out" -type f | wc -l)
[ "$n" = 8 ] || { ls -la "$work/out" >&2; fail "$n outputs, not 8"; }
for f in "$work/out"/*; do
  case "$f" in *.orvelle-tmp-*) fail "a temporary file is left: $f" ;; esac
  codecs=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$f" | tr '\n' ' ')
  [ "$codecs" = "h264 aac " ] || fail "$f: $codecs"
done
echo "PASS: a plan of 9 lines in 3 arrays (MaxArraySize $max_array) on a one-node Slurm: 8 outputs, the broken source's element FAILED with 1"
