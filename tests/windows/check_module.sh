#!/usr/bin/env bash
# Checks a built Windows binary from outside: the names it exports (exactly the expected ones), the
# DLLs it imports (system DLLs only: nothing that would have to lie beside it) and its version
# resource.
# usage: check_module.sh OBJDUMP FILE [EXPORT...]
set -u
objdump="$1"
file="$2"
shift 2

headers=$("$objdump" -p "$file") || { echo "cannot read $file"; exit 1; }
status=0

exported=$(awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && /^[ \t]*\[/ { print $NF; next } table { table = 0 }' <<< "$headers" | sort)
expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
if [ "$exported" != "$expected" ]; then
    echo "exports differ from the expected set"; echo "exported:"; echo "$exported"; echo "expected:"; echo "$expected"
    status=1
fi

imported=$(awk '/DLL Name:/ { print tolower($3) }' <<< "$headers" | sort -u)
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|shlwapi|version|winmm|wininet|ws2_32|msvcrt|dsound|opengl32|uuid|rpcrt4|setupapi|dwmapi|winspool\.drv|api-ms-win-[a-z0-9-]*|bcrypt|crypt32|dxgi|d2d1|dwrite|iphlpapi|netapi32|wsock32|mpr|userenv|shcore|avrt|mfplat|mf|mfreadwrite|propsys)(\.dll)?$'
unexpected=$(grep -Ev "$allowed" <<< "$imported")
if [ -n "$unexpected" ]; then
    echo "imports DLLs that would have to ship beside it:"; echo "$unexpected"
    status=1
fi

# The version resource is stored as UTF-16 text.
if ! python3 -c 'import sys; d = open (sys.argv[1], "rb").read(); sys.exit (0 if all (t.encode ("utf-16-le") in d for t in sys.argv[2:]) else 1)' \
    "$file" "CompanyName" "Sorrel Harbor" "0.6.0"; then
    echo "no version resource naming Sorrel Harbor and 0.6.0"
    status=1
fi

[ "$status" -eq 0 ] && echo "exports, imports and version resource as expected"
exit "$status"
