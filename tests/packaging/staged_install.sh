#!/usr/bin/env bash
# The install target into a staging folder (DESTDIR), then moved elsewhere: every file in
# its place, the menu entry and AppStream data valid, and the moved orvelle-cli finding
# its shared data relative to itself. Arguments: the build folder.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
# Moved after staging: nothing may depend on the prefix given at install time.
mkdir -p "$work/moved"
mv "$work/stage/usr" "$work/moved/prefix"
p="$work/moved/prefix"
id=example.brindlewood_softworks.Orvelle
fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/orvelle bin/orvelle-cli share/orvelle/Preferences.ini \
         "share/orvelle/Profiles/MP4 - H.264 Video + AAC Audio.apf" \
         share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg share/metainfo/$id.metainfo.xml; do
  [ -f "$p/$f" ] || fail "$f is not installed"
done
[ -x "$p/bin/orvelle" ] && [ -x "$p/bin/orvelle-cli" ] || fail "the programs are not executable"
# The preview's media module sits in the program's library folder; only it links Qt Multimedia.
module="$p/lib/orvelle/orvelle-preview-media.so"
[ -f "$module" ] || fail "lib/orvelle/orvelle-preview-media.so is not installed"
# ldd's output is read whole before it is searched: under pipefail, "ldd | grep -q" fails
# at random when grep ends early and ldd dies writing into the closed pipe.
module_libs=$(ldd "$module")
program_libs=$(ldd "$p/bin/orvelle")
grep -q 'libQt6Multimedia\.so' <<<"$module_libs" || fail "the media module does not link Qt Multimedia"
! grep -q 'not found' <<<"$module_libs" || fail "the media module misses libraries"
! grep -q 'libQt6Multimedia' <<<"$program_libs" || fail "the program links Qt Multimedia itself"
[ ! -e "$p/bin/Profiles" ] && [ ! -e "$p/bin/wmaspi.dll" ] || fail "bin/ holds portable files"
if [ -d "$(dirname "$0")/../../data/manual" ]; then
  [ -f "$p/share/orvelle/manual/index.html" ] || fail "the manual is not installed"
fi
desktop-file-validate "$p/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q '^Exec=orvelle %F$' "$p/share/applications/$id.desktop" || fail "Exec does not take files"
# The moved command reads the moved tree's profiles; the user's folders go to a temporary home.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME
mkdir -p "$HOME"
grep -q '^Orvelle Video Converter V3.0$' <<<"$("$p/bin/orvelle-cli" --version)" || fail "--version"
grep -q '^MP4 - H.264 Video + AAC Audio$' <<<"$("$p/bin/orvelle-cli" --list-profiles)" || fail "--list-profiles"
[ -z "$(find "$HOME" -mindepth 1)" ] || fail "orvelle-cli wrote into the home folder"
echo "staged install OK"
