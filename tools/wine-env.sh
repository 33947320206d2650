# Sourced by the scripts that run Windows binaries: a Wine prefix of the build's own (made on first
# use), quiet, and without the .NET and browser engines Wine would otherwise offer to install.
export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"
LANTERN_WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
LANTERN_WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# The prefix is made on a display of the tests' size: made without one, Wine records a small
# screen for the display devices, and the programs started first may find that screen.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '"$0" wineboot --init; "$1" -w' \
        "$LANTERN_WINE" "$LANTERN_WINESERVER" > /dev/null 2>&1 || true
fi
