#!/usr/bin/env bash
# Checks a built .deb without installing it: every file in its place, the
# desktop entries, AppStream metainfo and lintian clean of errors, the
# manual a PDF with its chapters and pictures, the manual pages there, and
# the programs unpacked into a temporary root answering --version.
# Usage: check-package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
check() {  # check WHAT COMMAND...: runs COMMAND, says how it went
    local what=$1
    shift
    if "$@" >"$root.out" 2>&1; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        sed 's/^/    /' "$root.out"
        failures=$((failures + 1))
    fi
    rm -f "$root.out"
}

dpkg-deb -x "$deb" "$root"
share=$root/usr/share
expected=(
    usr/bin/tarvik usr/bin/pelmara usr/bin/klv7306 usr/bin/klv7306-sim
    usr/share/applications/org.klv7306.Tarvik.desktop
    usr/share/applications/org.klv7306.Pelmara.desktop
    usr/share/icons/hicolor/scalable/apps/org.klv7306.Tarvik.svg
    usr/share/icons/hicolor/scalable/apps/org.klv7306.Pelmara.svg
    usr/share/metainfo/org.klv7306.Tarvik.metainfo.xml
    usr/share/metainfo/org.klv7306.Pelmara.metainfo.xml
    usr/share/mime/packages/klv7306.xml
    usr/share/doc/klv7306/Tarvik.pdf usr/share/doc/klv7306/copyright
    usr/share/doc/klv7306/changelog.gz usr/share/doc/klv7306/telegraf-klv7306.conf
    usr/share/man/man1/klv7306.1.gz usr/share/man/man1/klv7306-sim.1.gz
    usr/share/man/man1/tarvik.1.gz usr/share/man/man1/pelmara.1.gz
    usr/lib/systemd/system/klv7306-monitor@.service
)
missing() {
    local file gone=0
    for file in "${expected[@]}"; do
        [ -s "$root/$file" ] || { echo "missing: $file"; gone=1; }
    done
    return $gone
}
check "every file in its place" bash -c "$(declare -p root expected); $(declare -f missing); missing"

check "desktop entries" desktop-file-validate "$share"/applications/*.desktop
check "AppStream metainfo" appstreamcli validate --no-net "$share"/metainfo/*.xml
check "lintian: no errors" lintian --fail-on error --allow-root "$deb"
check ".kr files by glob and magic" grep -q '<match type="string" offset="0" value="KR"/>' \
    "$share/mime/packages/klv7306.xml"
check "Tarvik opens .kr files" grep -q '^MimeType=application/x-klv7306-measurement;' \
    "$share/applications/org.klv7306.Tarvik.desktop"
check "Qt's Russian texts are a dependency" bash -c \
    "dpkg-deb -f '$deb' Depends | grep -q 'qt6-translations-l10n'"
check "the manual's opener is recommended" bash -c \
    "dpkg-deb -f '$deb' Recommends | grep -q 'xdg-utils'"
check "the unit runs the installed tool" grep -q '^ExecStart=/usr/bin/klv7306 monitor' \
    "$root/usr/lib/systemd/system/klv7306-monitor@.service"

manual=$share/doc/klv7306/Tarvik.pdf
check "the manual is a PDF" bash -c "pdfinfo '$manual' | grep -q '^Pages: *[1-9]'"
chapters=("Установка" "Подключение прибора" "Первое измерение" "График" "Каналы и цвета"
          "Влажность" "Сохранение, открытие, выгрузка" "Журнал измерений"
          "Чтение архива: Pelmara" "Командная строка: klv7306" "Если что-то не так"
          "Анализ: статистика, курсоры, рисунок")
text=$(pdftotext "$manual" -)
for chapter in "${chapters[@]}"; do
    check "the manual's chapter «$chapter»" grep -qF "$chapter" <<<"$text"
done
check "the manual's pictures" bash -c "[ \$(pdfimages -list '$manual' | tail -n +3 | wc -l) -ge 5 ]"

for page in klv7306 klv7306-sim tarvik pelmara; do
    check "man $page" bash -c "zcat '$share/man/man1/$page.1.gz' | grep -q '^\.TH \"\\?${page^^}'"
done
check "man tarvik keeps its Russian text" bash -c \
    "zcat '$share/man/man1/tarvik.1.gz' | grep -q 'Руководство пользователя'"
for page in klv7306 klv7306-sim tarvik pelmara; do
    check "man $page has no text lost to '?'" bash -c "! zcat '$share/man/man1/$page.1.gz' | grep -q '???'"
done
check "man klv7306 tells each command" bash -c \
    "zcat '$share/man/man1/klv7306.1.gz' | grep -c '^\.SH \"\\?COMMAND' | grep -qx 6"

versions() {
    local program line
    for program in tarvik pelmara klv7306 klv7306-sim; do
        line=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$program" --version)
        [[ $line =~ ^$program\ [0-9]+\.[0-9]+$ ]] || { echo "$program: '$line'"; return 1; }
    done
}
check "the unpacked programs answer --version" bash -c "$(declare -p root); $(declare -f versions); versions"

if [ $failures -gt 0 ]; then
    echo "package check: $failures failed"
    exit 1
fi
echo "package check: all passed"
