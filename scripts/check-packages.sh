#!/usr/bin/env bash
# The packages as a user gets them: builds the Debian package (cpack in
# build/linux32) and the Windows zip (cpack in build/win32) from the build
# trees (configured and brought up to date first), then
#
# - checks the package's fields (Architecture, Version, Depends on the i386
#   libraries the binaries link, with versions) and its file list;
# - unpacks it into a fresh root (dpkg -x: nothing of the system changes)
#   and runs the installed programs: their versions, and a print onto the
#   demo spooler with every piece of state in a scratch folder, which must
#   load the installed plug-in, platform library and language file, not
#   the build tree's, and queue the document byte for byte;
# - checks the installed man pages' sections and their order;
# - checks the zip's file list, unpacks it and runs quillet-host.exe under
#   Wine from the unpacked folder (a fresh prefix), which loads Quillet.dll
#   and its language file beside itself.
#
# The scratch folder and the prefix's wineserver go at the end, also on a
# failure. The last line is "N passed, N failed"; the exit status is 1 when
# a check failed.
#
# Usage: scripts/check-packages.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
# Bounds: making the Wine prefix, and any one program.
boot_seconds=180
program_seconds=60

run=$(mktemp -d /tmp/quillet-test-packages.XXXXXX)
cleanup() {
    local status=$?
    [[ -d $run/prefix ]] && WINEPREFIX=$run/prefix wineserver -k 2>/dev/null || true
    rm -rf "$run"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

passed=0
failed=0
# check NAME COMMAND...: one check, counted; the command's output is shown
# only when it fails.
check() {
    local name=$1
    shift
    if "$@" >"$run/check.log" 2>&1; then
        passed=$((passed + 1))
        echo "ok      $name"
    else
        failed=$((failed + 1))
        echo "FAILED  $name"
        sed 's/^/        /' "$run/check.log"
    fi
}
finish() {
    echo "$passed passed, $failed failed"
    exit $((failed == 0 ? 0 : 1))
}
# A check's body runs as an if's condition, where set -e does not hold:
# each step of a body of several says itself when it fails.
#
# same EXPECTED-FILE ACTUAL-FILE: a check body that shows the difference.
same() {
    diff -u "$1" "$2"
}

# --- Building both packages ---------------------------------------------------------
# build_package PRESET PATTERN: configures when needed, brings the tree up to
# date and packs it, leaving exactly one fresh package.
build_package() {
    local preset=$1 pattern=$2 tree=$root/build/$1
    { [[ -f $tree/build.ninja ]] || cmake --preset "$preset"; } &&
        cmake --build --preset "$preset" &&
        rm -f "$tree"/$pattern &&
        (cd "$tree" && cpack) &&
        compgen -G "$tree/$pattern" >/dev/null
}
check "cpack makes the Debian package" build_package linux32 'quillet_*_i386.deb'
check "cpack makes the Windows zip" build_package win32 'Quillet-*-win32.zip'
deb=$(compgen -G "build/linux32/quillet_*_i386.deb" || true)
zip=$(compgen -G "build/win32/Quillet-*-win32.zip" || true)
[[ -n $deb && -n $zip ]] || finish
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/linux32/CMakeCache.txt)

# --- The Debian package -------------------------------------------------------------
field() {
    dpkg-deb --field "$deb" "$1"
}
check "Architecture is i386" test "$(field Architecture)" = i386
check "Version is the project's ($version-1)" test "$(field Version)" = "$version-1"
# Every library a binary of the package names as NEEDED (objdump -p), each
# with the lowest version its symbols ask for.
depends_on() {
    local depends
    depends=$(field Depends)
    echo "Depends: $depends"
    for library in libc6 libstdc++6 libgcc-s1 libsqlite3-0 libcups2 libncursesw6 libtinfo6; do
        grep -Eq "(^|, )${library//+/\\+} \(>= [0-9][^)]*\)(,|$)" <<<"$depends" || { echo "no versioned $library"; return 1; }
    done
    # and nothing of another architecture or beyond those.
    test "$(tr ',' '\n' <<<"$depends" | grep -c .)" -eq 7
}
check "Depends names the seven i386 libraries with versions" depends_on

cat >"$run/deb-files.expected" <<'EOF'
./usr/bin/quillet-host
./usr/bin/quillet-tui
./usr/lib/quillet/Quillet.so
./usr/lib/quillet/libquillet-cups.so
./usr/lib/quillet/libquillet-platform.so
./usr/share/man/man1/quillet-host.1.gz
./usr/share/man/man1/quillet-tui.1.gz
./usr/share/quillet/Quillet.en.lng
EOF
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort >"$run/deb-files"
check "the package holds the programs, libraries, language file and man pages" \
    same "$run/deb-files.expected" "$run/deb-files"

# Installed into a root of its own; HOME and the XDG folders point there
# too, so no default location of the user's is touched.
installed=$run/root
dpkg -x "$deb" "$installed"
export HOME=$run/home XDG_CONFIG_HOME=$run/home/config XDG_STATE_HOME=$run/home/state
export QUILLET_REGISTRY=$run/state/registry.txt QUILLET_SPOOLER_DIR=$run/state/spooler QUILLET_TEMP=$run/state/tmp
unset QUILLET_PLUGIN QUILLET_LANGUAGE QUILLET_SPOOLER QUILLET_CODEPAGES
mkdir -p "$HOME" "$QUILLET_TEMP"
host=$installed/usr/bin/quillet-host

runpaths() {
    local status=0
    for binary in usr/bin/quillet-host usr/bin/quillet-tui; do
        objdump -p "$installed/$binary" | grep -Eq 'RUNPATH +\$ORIGIN/\.\./lib/quillet$' || { echo "$binary"; status=1; }
    done
    for library in Quillet.so libquillet-cups.so; do
        objdump -p "$installed/usr/lib/quillet/$library" | grep -Eq 'RUNPATH +\$ORIGIN$' || { echo $library; status=1; }
    done
    return $status
}
check "the installed binaries search lib/quillet beside them, not the build tree" runpaths

printf 'quillet-host (Quillet) %s\nThe stand-in host for the Quillet printer manager plug-in.\n' "$version" >"$run/version.expected"
version_installed() {
    "$host" --version | diff -u "$run/version.expected" -
}
check "installed quillet-host --version" version_installed
check "installed quillet-tui --version" "$installed/usr/bin/quillet-tui" --version

# A print onto the paused demo printer, loads traced: the document queued
# must be the file's lines with CR LF and the closing form feed.
printf 'First line\nSecond line\n' >"$run/note.txt"
printed() {
    (cd "$run" && LD_DEBUG=files timeout "$program_seconds" "$host" --demo --open --goto "Draft Printer" --key Enter \
        --press Print --copy note.txt --last-document >"$run/print.out" 2>"$run/print.err")
}
check "installed quillet-host prints onto the demo spooler" printed
cat "$run/print.out"
cat >"$run/document.expected" <<'EOF'
[document of job 4 "note.txt" on Draft Printer, 26 bytes]
First line\r\n
Second line\r\n
\f
[end of document]
EOF
sed -n '/^\[document of job/,/^\[end of document\]/p' "$run/print.out" >"$run/document"
check "the printed document as the host reads it back" same "$run/document.expected" "$run/document"
printf 'First line\r\nSecond line\r\n\f' >"$run/job.expected"
check "the job's bytes in the scratch spooler" cmp "$run/job.expected" "$QUILLET_SPOOLER_DIR/jobs/4.prn"
loaded_from_root() {
    for library in libquillet-platform.so Quillet.so; do
        grep -Fq "calling init: $installed/usr/bin/../lib/quillet/$library" "$run/print.err" ||
            { echo "$library not loaded from the installed root"; return 1; }
    done
    ! grep -F "$root/build" "$run/print.err"
}
check "the installed plug-in and platform library were the ones loaded" loaded_from_root
# The CUPS back-end is loaded only when chosen, from beside the platform
# library: not at all for the print above, from lib/quillet when
# QUILLET_SPOOLER=cups (a server nobody listens on: the listing fails, the
# load is what counts).
check "the installed host on the embedded spooler maps neither libcups nor the CUPS back-end" \
    bash -c "! grep -E 'file=libcups|libquillet-cups' '$run/print.err'"
cups_module_loaded() {
    (cd "$run" && QUILLET_SPOOLER=cups CUPS_SERVER=127.0.0.1:1 LD_DEBUG=files timeout "$program_seconds" "$host" \
        --open --list >"$run/cups.out" 2>"$run/cups.err") || true
    grep -Fq "calling init: $installed/usr/bin/../lib/quillet/libquillet-cups.so" "$run/cups.err"
}
check "the installed CUPS back-end is loaded from lib/quillet when chosen" cups_module_loaded
# The installed language file is the one read: a title changed there shows.
sed -i 's/^7 "Printers"$/7 "Installed printers"/' "$installed/usr/share/quillet/Quillet.en.lng"
language_installed() {
    (cd "$run" && timeout "$program_seconds" "$host" --open --list) |
        grep -Fx "== Installed printers ==  (prn: Installed printers)"
}
check "the installed language file is the one read" language_installed

man_sections() {
    local page
    for page in quillet-host quillet-tui; do
        zcat "$installed/usr/share/man/man1/$page.1.gz" | sed -n 's/^\.SH //p' | tr -d '"' | paste -sd, >"$run/$page.sections"
        echo "NAME,SYNOPSIS,DESCRIPTION,OPTIONS,$([[ $page == quillet-host ]] && echo 'EXIT STATUS,')ENVIRONMENT,FILES,EXAMPLES,SEE ALSO" \
            >"$run/$page.sections.expected"
        diff -u "$run/$page.sections.expected" "$run/$page.sections" || return 1
        zcat "$installed/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .* \"Quillet $version\"" || { echo "$page: version"; return 1; }
    done
}
check "the man pages' sections in order, with the project's version" man_sections

# --- The Windows zip ----------------------------------------------------------------
folder=Quillet-$version-win32
printf '%s\n' "$folder/Quillet.dll" "$folder/Quillet.en.lng" "$folder/README.txt" "$folder/quillet-host.exe" |
    sort >"$run/zip-files.expected"
mkdir -p "$run/zip"
(cd "$run/zip" && cmake -E tar xf "$root/$zip")
(cd "$run/zip" && find . -type f | sed 's|^\./||' | sort) >"$run/zip-files"
check "the zip holds the DLL, language file, host and README in one folder" same "$run/zip-files.expected" "$run/zip-files"
crlf_lines() {
    local readme=$run/zip/$folder/README.txt
    test "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")"
}
check "the README has Windows line ends" crlf_lines

# A fresh prefix, and a CUPS server name that leads nowhere, so Wine's
# spooler lists no printer of this machine's.
export WINEPREFIX=$run/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d" CUPS_SERVER=$run/no-cups-server
make_prefix() {
    timeout "$boot_seconds" wineboot -i && wineserver -w
}
check "a fresh Wine prefix" make_prefix
under_wine() {
    (cd "$run/zip/$folder" && timeout "$program_seconds" wine quillet-host.exe "$@") | tr -d '\r'
}
version_under_wine() {
    under_wine --version | diff -u "$run/version.expected" -
}
check "quillet-host.exe --version under Wine" version_under_wine
wine_list() {
    under_wine --open --list >"$run/wine-list" || return 1
    cat "$run/wine-list"
    # The title and the key bar are the plug-in's: the DLL loaded and read
    # its language file beside it.
    grep -Fx "== Printers ==  (prn: Printers)" "$run/wine-list" && grep -Eq "^keys:  F5 Resume  F6 Pause  F8 Purge" "$run/wine-list"
}
check "quillet-host.exe loads Quillet.dll from the unpacked folder under Wine" wine_list
WINEPREFIX=$run/prefix wineserver -k 2>/dev/null || true

finish
