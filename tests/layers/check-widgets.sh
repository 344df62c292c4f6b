#!/bin/sh
# check-widgets.sh RULE NAME FILE [RULE NAME FILE ...]
# RULE "without": FILE must not need Qt Widgets; "with": FILE must need it.
# Prints one line per file and fails when any rule is broken.
command -v readelf >/dev/null 2>&1 || {
    echo "readelf is missing: install the package binutils (scripts/install-deps installs g++, which brings it)"
    exit 1
}
broken=0
while [ $# -ge 3 ]; do
    rule=$1 name=$2 file=$3
    shift 3
    needed=$(readelf -d "$file" | grep NEEDED) || {
        echo "$name: cannot read the dynamic section of $file"
        broken=1
        continue
    }
    widgets=$(echo "$needed" | grep -o 'libQt6[A-Za-z]*Widgets[^]]*' | tr '\n' ' ')
    if [ "$rule" = without ] && [ -n "$widgets" ]; then
        echo "$name links Qt Widgets ($widgets) but is a layer without widgets"
        broken=1
    elif [ "$rule" = with ] && [ -z "$widgets" ]; then
        echo "$name shows no Qt Widgets although it is built on them: the check cannot see links"
        broken=1
    else
        echo "$name: ${widgets:-no Qt Widgets}"
    fi
done
exit $broken
