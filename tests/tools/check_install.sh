#!/usr/bin/env bash
# Installs the build into a temporary root as `make install DESTDIR=...` does and checks what a
# desktop finds there: the desktop entry, the AppStream data, the file type (by name and by the
# header size field), the manual pages, both programs' --version and --help, and the command
# line's data folder.
# Usage: check_install.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
bad=0
fail() {
    echo "FAIL: $*"
    bad=1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null || { echo "install failed"; exit 1; }
share=$root/usr/share

for f in usr/bin/oxalune usr/bin/oxalune-cli \
    usr/share/oxalune/Locale/English.lng usr/share/oxalune/Locale/Deutsch.lng \
    usr/share/applications/org.oxalune.Oxalune.desktop \
    usr/share/metainfo/org.oxalune.Oxalune.metainfo.xml \
    usr/share/mime/packages/oxalune.xml \
    usr/share/icons/hicolor/scalable/apps/oxalune.svg \
    usr/share/man/man1/oxalune.1.gz usr/share/man/man1/oxalune-cli.1.gz \
    usr/lib/udev/rules.d/70-oxalune.rules usr/share/doc/oxalune/copyright; do
    [ -f "$root/$f" ] || fail "not installed: /$f"
done

desktop-file-validate "$share/applications/org.oxalune.Oxalune.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/org.oxalune.Oxalune.metainfo.xml" >/dev/null ||
    { appstreamcli validate --no-net "$share/metainfo/org.oxalune.Oxalune.metainfo.xml"; fail "metainfo"; }

# The desktop entry names the installed program, its icon and the recordings' type.
grep -qx 'Exec=oxalune %f' "$share/applications/org.oxalune.Oxalune.desktop" || fail "Exec"
grep -qx 'Icon=oxalune' "$share/applications/org.oxalune.Oxalune.desktop" || fail "Icon"
grep -qx 'MimeType=application/x-oxalune-recording;' \
    "$share/applications/org.oxalune.Oxalune.desktop" || fail "MimeType"

for page in oxalune oxalune-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# The file type: recordings by name, and by the header size field (664, or 344 in old files)
# when the name says nothing.
XDG_DATA_DIRS=$share update-mime-database "$share/mime" || fail "mime database"
samples=$root/samples
mkdir -p "$samples"
header() { # size field, then four more bytes of a header
    printf "$(printf '\\x%02x\\x%02x\\x00\\x00' $(($1 & 255)) $(($1 >> 8)))\\x02\\x00\\x00\\x00"
}
header 664 >"$samples/night.spoR"
header 344 >"$samples/old.spo"
header 664 >"$samples/unnamed"
header 344 >"$samples/unnamed-old"
header 665 >"$samples/other"
for case in night.spoR:application/x-oxalune-recording old.spo:application/x-oxalune-recording \
    unnamed:application/x-oxalune-recording unnamed-old:application/x-oxalune-recording \
    other:application/octet-stream; do
    file=${case%%:*}
    want=${case#*:}
    got=$(XDG_DATA_HOME=$root/nohome XDG_DATA_DIRS=$share:/usr/share \
        gio info -a standard::content-type "$samples/$file" | sed -n 's/.*content-type: //p')
    [ "$got" = "$want" ] || fail "type of $file: $got, not $want"
done

# One version for both programs, answered without a display.
[ "$(env -u DISPLAY "$root/usr/bin/oxalune" --version)" = "oxalune $version" ] || fail "oxalune --version"
[ "$("$root/usr/bin/oxalune-cli" --version)" = "oxalune-cli $version" ] || fail "oxalune-cli --version"
env -u DISPLAY "$root/usr/bin/oxalune" --help | grep -q '^Usage: oxalune' || fail "oxalune --help"

# The installed command line saves downloads in the user's data folder: a name taken there is
# refused before any port is opened.
home=$root/home
data=$home/Documents/Oxalune/Data
mkdir -p "$data"
touch "$data/taken.spoR"
HOME=$home OXALUNE_DEV_DIR=$root/nodev "$root/usr/bin/oxalune-cli" download --port 1 --name taken \
    2>"$root/err"
[ $? = 2 ] && grep -q 'File already exists' "$root/err" || fail "download into the data folder"
HOME=$home OXALUNE_DEV_DIR=$root/nodev "$root/usr/bin/oxalune-cli" download --port 1 --name free \
    2>/dev/null
[ $? = 1 ] || fail "download of a free name goes on to the port"

[ $bad = 0 ] && echo "install: every check passed"
exit $bad
