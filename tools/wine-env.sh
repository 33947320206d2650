# Sourced by the scripts that run Windows binaries: a Wine prefix of the build's own (made on first
# use), quiet, and without the .NET and browser engines Wine would otherwise offer to install.
export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"
LANTERN_WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
LANTERN_WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$LANTERN_WINE" wineboot --init > /dev/null 2>&1 || true
    "$LANTERN_WINESERVER" -w || true
fi
