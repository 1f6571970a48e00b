#!/bin/sh
# The sheetrun chain as the shell script a user would write instead:
#   dash sheetrun.sh   (reads odrform.txt in the current directory)
# del becomes rm -f and dir becomes ls -l; no more, as the output is a file.

pause() {
    printf 'Press any key to continue . . .'
    read -r _
    echo
}

echo_pause_run() {
    echo "$*"
    pause
    "$@"
}

cleanup 30
echo "Before files sweeped."
exec 3<odrform.txt
IFS= read -r cmd <&3
while [ "${cmd#\*}" != "$cmd" ]; do
    IFS= read -r cmd <&3 || break
done
IFS= read -r filename <&3
IFS= read -r keyword <&3
echo_pause_run ref "$filename" "$keyword"
case $cmd in
EZ*) echo_pause_run ez temp.txt "$keyword" ;;
TR*)
    IFS= read -r keyword2 <&3
    echo_pause_run tr temp.txt "$keyword" "$keyword2"
    ;;
esac
rm -f odrform.txt
echo "Process Finished."
rm -f temp.txt
ls -l -- *.txt
pause
exit 1
