#!/usr/bin/env bash
# The Debian package, as a user gets it: built with cpack, installed with apt-get, used
# by an unprivileged user with a fresh home folder (the command line's version and a real
# conversion into ~/Videos, the window writing its preferences into ~/.config on exit),
# then removed. Nothing may be written outside that home folder. Needs root (it installs
# into the system); exits 77 (skipped) otherwise. Arguments: the build folder.
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package needs root (run ctest as root, as CI does)"
  exit 77
fi
if grep -q "install ok installed" <<<"$(dpkg-query -W -f='${Status}' orvelle 2>/dev/null || true)"; then
  echo "SKIP: a package orvelle is installed already; this test does not replace it"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
chmod 755 "$work"
installed=0
xvfb=""
bus=""
display=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "$bus" ] && kill "$bus" 2>/dev/null || true
  if [ "$installed" = 1 ]; then
    apt-get -o DPkg::Lock::Timeout=600 remove -y orvelle >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Build the package from the built tree.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/orvelle_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for d in ffmpeg xdg-utils libqt6widgets6 libqt6multimedia6 qt6-qpa-plugins gstreamer1.0-plugins-good \
         gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav; do
  grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done

export DEBIAN_FRONTEND=noninteractive
installed=1
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$deb" >/dev/null \
  || fail "apt-get install $deb"
[ -x /usr/bin/orvelle ] && [ -x /usr/bin/orvelle-cli ] || fail "the programs are not in /usr/bin"
[ -f /usr/lib/orvelle/orvelle-preview-media.so ] || fail "the preview's media module is not in /usr/lib/orvelle"

# The user: nobody, with a home folder of its own and every XDG folder inside it.
home="$work/home"
mkdir -p "$home/Videos" "$home/.runtime"
chmod 700 "$home/.runtime"
ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440 -t 1 \
  -c:v mpeg4 -c:a aac -shortest "$home/clip.mp4" || fail "cannot make the clip"
chown -R nobody: "$home"
marker="$work/marker"
touch "$marker"
as_user() {
  runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/.runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/.runtime/bus" LANG=C.UTF-8 DISPLAY="${display:+:$display}" "$@"
}
# The user's session bus where a desktop session has it (else D-Bus would start one in /tmp).
bus=$(as_user dbus-daemon --session --address="unix:path=$home/.runtime/bus" --fork --print-pid) \
  || fail "no session bus"

grep -q '^Orvelle Video Converter V3.0$' <<<"$(as_user orvelle-cli --version)" || fail "orvelle-cli --version"
as_user orvelle-cli --profile "MP4 - H.264 Video + AAC Audio" "$home/clip.mp4" || fail "the conversion"
[ -s "$home/Videos/clip.mp4" ] || fail "no output in ~/Videos"
[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$home/Videos/clip.mp4")" = h264 ] \
  || fail "the output is not H.264"

# The window under a private X server; SIGTERM closes it as the close button does.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.2; done
display=$(cat "$work/display")
[ -n "$display" ] || fail "Xvfb did not start"
as_user sh -c 'echo $$ >"$1"; exec orvelle' sh "$home/gui.pid" &
gui=$!
prefs="$home/.config/orvelle/Preferences.ini"
for _ in $(seq 1 100); do
  [ -f "$prefs" ] && [ -s "$home/gui.pid" ] && break
  sleep 0.2
done
[ -f "$prefs" ] || fail "the window did not seed $prefs"
sleep 3  # the window shows and reads its preferences
kill -TERM "$(cat "$home/gui.pid")" || fail "the window is not running"
for _ in $(seq 1 50); do kill -0 "$gui" 2>/dev/null || break; sleep 0.2; done
kill -0 "$gui" 2>/dev/null && fail "the window did not close on SIGTERM"
wait "$gui" || fail "the window did not exit cleanly"
grep -qx "Output Path=$home/Videos/" <<<"$(tr -d '\r' <"$prefs")" || fail "the window did not write its preferences on exit: $(cat "$prefs")"

# Nothing written outside the home folder by the user.
stray=$(find /tmp /var/tmp /dev/shm -xdev -user nobody -newer "$marker" 2>/dev/null | grep -v "^$home" || true)
[ -z "$stray" ] || fail "files written outside the home folder: $stray"

apt-get -o DPkg::Lock::Timeout=600 remove -y orvelle >/dev/null || fail "apt-get remove"
installed=0
[ ! -e /usr/bin/orvelle ] && [ ! -e /usr/share/orvelle ] && \
  [ ! -e /usr/share/applications/example.brindlewood_softworks.Orvelle.desktop ] || fail "files left after removal"
echo "Debian package OK"
