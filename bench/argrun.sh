#!/bin/sh
# The argrun chain as the shell script a user would write instead:
#   dash argrun.sh EZ|TR FILE KEYWORD [KEYWORD2]
# del becomes rm -f and dir becomes ls -l; no more, as the output is a file.

pause() {
    printf 'Press any key to continue . . .'
    read -r _
    echo
}

if [ $# -lt 3 ]; then
    echo "Usage : argrun.sh EZ filename.txt keyword"
    echo "Usage : argrun.sh TR filename.txt keyword1 keyword2"
    exit 1
fi

cleanup 20
echo "Before files sweeped."
pause
ref "$2" "$3"
case $1 in
[Ee]*) ez temp.txt "$3" ;;
[Tt]*) tr temp.txt "$3" "$4" ;;
esac
echo "Process Finished."
rm -f temp.txt
ls -l -- *.txt
pause
exit 1
