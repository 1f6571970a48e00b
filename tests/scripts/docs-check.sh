#!/usr/bin/env bash
# The documents against the code. Each manual page's DIAGNOSTICS names every
# message its program's sources can print: the string literals of the folders
# of the program and of each library it links, *_test.cpp left out, each cut
# at its printf conversions, and each piece of two words or more looked for in
# the page as mandoc renders it. The pieces of what a program prints by design
# (its command lines, its banner and form, "Before files sweeped." and the
# like) are looked for in the whole page instead. Then what the pages, the
# README and the Windows README.txt say: each page's exit status, its header,
# argrun's banner byte for byte, and the rows below.
#   tests/scripts/docs-check.sh VERSION NAME=PROGRAM=DIR:DIR... ...
set -euo pipefail
version=${1:?usage: tests/scripts/docs-check.sh VERSION NAME=PROGRAM=DIR:DIR...}
shift
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
command -v mandoc >/dev/null || { fail "no mandoc, which renders the pages here"; exit 1; }

# The page as a reader sees it, each section on one line of its own:
# "NAME<TAB>its text, blanks squeezed".
sections() { # PAGE
    mandoc -T ascii -O width=1000 "$1" | sed 's/.\x08//g' |
        awk 'NR > 1 && /^[A-Z][A-Z ]*$/ { if (name) print name "\t" text; name = $0; text = ""; next }
             name { text = text " " $0 }
             END { print name "\t" text }' | tr -s ' '
}
section() { # PAGE NAME
    sections "$1" | awk -F '\t' -v name="$2" '$1 == name { print $2 }'
}
# Every string literal of the C++ files in the folders, one per line, its
# escapes read; comments, #include lines and static_assert's text are no
# literal a program prints.
literals() { # DIR...
    find "$@" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' -print0 |
        LC_ALL=C sort -z | xargs -0 perl -0777 -ne '
            while (m{(//[^\n]*)|(/\*.*?\*/)|(^[ \t]*#[ \t]*include[^\n]*)|(static_assert\s*\(.*?\);)|(\x27(?:[^\x27\\\n]|\\.)*\x27)|"((?:[^"\\\n]|\\.)*)"}gsm) {
                next unless defined $6;
                my $s = $6;
                $s =~ s/\\x([0-9A-Fa-f]{2})/chr(hex($1))/ge;
                $s =~ s/\\([nrt])/ /g;
                $s =~ s/\\(.)/$1/g;
                print "$s\n";
            }'
}
# The pieces of a literal between its printf conversions, blanks squeezed,
# that hold two words of two letters or more: what a reader would look for.
pieces() {
    perl -ne 'chomp; for my $p (split /%[-+ #0]*[0-9*]*(?:\.[0-9*]+)?(?:hh|h|ll|l|z|j|t|L)?[diouxXcsp%]/) {
                  $p =~ s/\s+/ /g; $p =~ s/^ | $//g;
                  my @words = $p =~ /[A-Za-z]{2,}/g;
                  print "$p\n" if @words >= 2;
              }' | LC_ALL=C sort -u
}
# What a program prints by design, not as a diagnostic: a command line of
# the chain, a line of the banner or the form, a line of the listing.
by_design() { # PIECE
    case $1 in
    cleanup\ * | ref\ * | ez\ * | tr\ * | del\ * | dir\ * | pause* | "**"* | EZ/TR | "Usage : "*) return 0 ;;
    "Before files sweeped." | "Process Finished." | "Press any key to continue . . ." | "Directory of" | "bytes free") return 0 ;;
    esac
    return 1
}
# Messages a program's sources hold that it cannot print, each with why.
cannot_print() { # NAME PIECE
    case "$1: $2" in
    "sheetnew: write error"*) return 0 ;; # it writes nothing on standard output
    "sheetnew: not valid UTF-16 at byte" | "sheetnew: not valid UTF-8 at byte" | "sheetnew: ; read up to there" | "sheetnew: ("*"; read up to there" | "sheetnew: over 2 MiB, too large for an order form") return 0 ;; # it reads no form
    "sheetrun: is a symbolic link" | "sheetrun: has other links" | "sheetrun: ; the "*) return 0 ;; # sheetnew's, writing the form
    esac
    return 1
}

for entry in "$@"; do
    name=${entry%%=*}
    rest=${entry#*=}
    program=${rest%%=*}
    IFS=: read -r -a dirs <<<"${rest#*=}"
    page="$top/man/$name.1"
    diagnostics=$(section "$page" DIAGNOSTICS)
    whole=$(sections "$page" | cut -f2 | tr '\n' ' ')
    [ -n "$diagnostics" ] || fail "$name.1: no DIAGNOSTICS"
    literals "${dirs[@]}" | pieces >"$scratch/$name.pieces"
    [ -s "$scratch/$name.pieces" ] || fail "$name: no message found in ${dirs[*]}"
    # What --help prints is printed by design, and shown whole in the page
    # under the option, byte for byte; argrun's is its banner, checked below.
    help=
    if [ "$name" != argrun ]; then
        help=$(env -u COMSPEC "$program" --help | tr -s ' ')
        shown=$(awk '/^\.It Fl \\-help$/ { on = 1; next }
                     on && /^\.Bd -literal/ { inside = 1; next }
                     inside && /^\.Ed/ { exit }
                     inside' "$page")
        same_or_fail "$name.1: the usage under --help is what $name --help prints, byte for byte" \
            "$(env -u COMSPEC "$program" --help | cat -A)" "$(printf '%s\n' "$shown" | cat -A)"
    fi
    version_line=$(env -u COMSPEC "$program" --version)
    same_or_fail "$name --version: its name and the package's version" \
        "$name (formchain) $version" "$version_line"
    if [[ $whole == *"$version_line"* ]]; then
        pass "$name.1: shows what --version prints"
    else
        fail "$name.1: does not show what --version prints, $version_line"
    fi
    missing=()
    while IFS= read -r piece; do
        if cannot_print "$name" "$piece"; then
            continue
        elif by_design "$piece" || [[ -n $help && $help == *"$piece"* ]]; then
            [[ $whole == *"$piece"* ]] || missing+=("$piece (printed by design: anywhere in the page)")
        else
            [[ $diagnostics == *"$piece"* ]] || missing+=("$piece")
        fi
    done <"$scratch/$name.pieces"
    if [ "${#missing[@]}" = 0 ]; then
        pass "$name.1: DIAGNOSTICS names each of the $(wc -l <"$scratch/$name.pieces") messages in its sources"
    else
        fail "$name.1: DIAGNOSTICS does not name what its sources can print:"
        printf '    %s\n' "${missing[@]}" >&2
    fi

    # Exit status: 1 whenever the program exits, and a signal that ends it is
    # its status, said once.
    status=$(section "$page" "EXIT STATUS")
    if [[ $status == *"status 1"* ]]; then
        pass "$name.1: EXIT STATUS says 1"
    else
        fail "$name.1: EXIT STATUS does not say status 1: $status"
    fi
    if [ "$name" != sheetnew ]; then
        said=yes
        for n in 130 131 143 129 141; do [[ $status == *"$n"* ]] || said=no; done
        for s in Ctrl-C 'Ctrl-\' SIGTERM SIGHUP SIGPIPE; do [[ $status == *"$s"* ]] || said=no; done
        if [ "$said" = yes ]; then
            pass "$name.1: EXIT STATUS says the signals that end a run and their statuses"
        else
            fail "$name.1: EXIT STATUS does not give Ctrl-C, Ctrl-\\, SIGTERM, SIGHUP, SIGPIPE as 130, 131, 143, 129, 141: $status"
        fi
    fi
    if grep -qi 'one exception' "$page"; then
        fail "$name.1: speaks of one exception to the exit status"
    fi

    # The header as man-db shows it with no locale, as on a minimal system.
    if command -v man >/dev/null; then
        header=$(env -i PATH="$PATH" MANPAGER=cat MANWIDTH=80 man -l "$page" 2>/dev/null | head -1)
        footer=$(env -i PATH="$PATH" MANPAGER=cat MANWIDTH=80 man -l "$page" 2>/dev/null | tail -1)
        if [[ $header == *" General Commands Manual "* && $header != *BSD* && $footer != *BSD* ]]; then
            pass "$name.1: man heads it \"General Commands Manual\" and names no BSD"
        else
            fail "$name.1: man's header and footer: '$header' '$footer'"
        fi
    else
        fail "no man here: the pages' header is not checked"
    fi

    [ "$name" = argrun ] && argrun=$program
done

# argrun's banner, as the page shows it, is what argrun prints, its trailing
# spaces too.
banner=$(awk '/^\.Ss The usage banner/ { on = 1; next }
              on && /^\.Bd -literal/ { inside = 1; next }
              inside && /^\.Ed/ { exit }
              inside' "$top/man/argrun.1" | sed -e 's/\\ / /g' -e 's/\\&//g' -e 's/\\e/\\/g')
same_or_fail "argrun.1: the usage banner is argrun's, byte for byte" \
    "$(env -u COMSPEC "${argrun:?argrun not given}" | cat -A)" "$(printf '%s\n' "$banner" | cat -A)"

# README.txt: each title's underline as long as the title, the version in.
sed "s/@PROJECT_VERSION@/$version/" "$top/windows/README.txt" >"$scratch/README.txt"
underlines=$(awk 'prev != "" && /^(=+|-+)$/ && length($0) != length(prev) { print NR ": " prev }
                  { prev = $0 }' "$scratch/README.txt")
same_or_fail "windows/README.txt: each underline is as long as its title" "" "$underlines"

# Rows of what the documents say.
says() { # WHAT FILE TEXT: FILE holds TEXT
    if grep -qF -- "$3" "$2"; then pass "$1"; else fail "$1: no '$3' in ${2#"$top"/}"; fi
}
says_not() { # WHAT FILE TEXT
    if grep -qiF -- "$3" "$2"; then fail "$1: '$3' in ${2#"$top"/}"; else pass "$1"; fi
}
for page in sheetrun argrun; do
    if [[ $(sections "$top/man/$page.1" | cut -f2) == *"and more itself"* ]]; then
        fail "$page.1: says cmd.exe runs more itself, a program it starts"
    else
        pass "$page.1: more is a program cmd.exe starts, not one of its own commands"
    fi
done
says_not "argrun.1: argrun pauses twice" "$top/man/argrun.1" "pauses once"
says_not "README.md: argrun pauses twice" "$top/README.md" "one pause"
says_not "sheetrun.1: standard output carries the prompts and the listing too" \
    "$top/man/sheetrun.1" "standard output carries only"
says_not "windows/README.txt: the limit of 123 counts characters, not UTF-16 units" \
    "$top/windows/README.txt" "UTF-16 units"
for doc in README.md windows/README.txt; do
    says "$doc: Wine takes names and arguments through the Unix locale, and the line that sets one" \
        "$top/$doc" "LANG=C.UTF-8"
done
says "README.md: an uninstall beside the install" "$top/README.md" \
    "cmake -P build-demo/uninstall.cmake"
# The README's second command, and beside it what it does to the machine.
readme_top=$(sed -n '1,/^## /p' "$top/README.md")
if grep -q binfmt_misc <<<"$readme_top"; then
    pass "README.md: binfmt_misc is said beside the second command"
else
    fail "README.md: the second command's binfmt_misc registration is not said beside it"
fi
# After the demo the README points at man -l: the demo's packages bring the
# man that is here.
demo_packages=$(sed -n '/^demo_packages=(/,/)/p' "$top/.ci/install-deps" | sed 's/#.*//' |
    tr -s '() \t' '\n' | grep -v -e '^demo_packages=' -e '^$' || true)
man_package=$(dpkg -S "$(readlink -f "$(command -v man)")" 2>/dev/null | cut -d: -f1 || true)
if [ -z "$man_package" ]; then
    fail "no man from a Debian package here to look for among the demo's packages"
elif grep -qx -- "$man_package" <<<"$demo_packages"; then
    pass ".ci/install-deps demo brings $man_package, whose man reads the pages after the demo"
else
    fail ".ci/install-deps demo does not bring $man_package (its man): $(echo $demo_packages)"
fi

# The README is for the programs' users, short; the developers' part and
# the bench's figures have files of their own.
lines=$(wc -l <"$top/README.md")
if [ "$lines" -le 230 ]; then
    pass "README.md: $lines lines, about 200"
else
    fail "README.md: $lines lines, where about 200 were meant: the details go into the pages"
fi
if grep -qE '^(## Working on it|stage +what)' "$top/README.md"; then
    fail "README.md holds the developers' part, which is HACKING.md's"
else
    pass "README.md leaves the developers' part to HACKING.md"
fi
figures='^(argrun|sheetrun) +(runner|script|floor|steps) +[0-9]|^[0-9]+ +[0-9.]+ \('
if grep -qE "$figures" "$top/bench/README.md"; then
    fail "bench/README.md holds measured figures, which are bench/LOG.md's"
elif grep -qE "$figures" "$top/bench/LOG.md"; then
    pass "bench/README.md holds the method, bench/LOG.md the figures"
else
    fail "bench/LOG.md holds no figures"
fi

# HACKING.md's layout names every folder at the top of the tree.
layout=$(awk '/^## The layout/ { on = 1; next } on && /^## / { exit } on' "$top/HACKING.md")
unnamed=()
for folder in "$top"/* "$top"/.ci; do
    name=${folder##*/}
    [ -d "$folder" ] && [[ $name != build* ]] || continue
    [[ $layout == *"\`$name/\`"* ]] || unnamed+=("$name/")
done
same_or_fail "HACKING.md: its layout names every folder at the top of the tree" "" "${unnamed[*]}"

# Every file and folder HACKING.md names is in the tree, its layout above all:
# a path from the top as it stands, a bare name (a file of a folder the text
# has just named) anywhere. Build trees, devices and patterns are no file of it.
for doc in HACKING.md; do
    gone=()
    while IFS= read -r path; do
        case $path in build* | /* | *'<'* | *'*'* | *' '*) continue ;; esac
        name=${path%/}
        if [[ $name == */* ]]; then
            [ -e "$top/$name" ] || gone+=("$path")
        elif [ -z "$(find "$top" -path "$top/build*" -prune -o -name "$name" -print -quit)" ]; then
            gone+=("$path")
        fi
    done < <(grep -o '`[^`]*`' "$top/$doc" | tr -d '`' |
        grep -E '(/$|^[^ ]*/[^ ]*$|^[^ /]+\.(cpp|h|sh|md|cmake|c|py|txt|1)$)' | LC_ALL=C sort -u)
    if [ "${#gone[@]}" = 0 ]; then
        pass "$doc: every file and folder it names is in the tree"
    else
        fail "$doc names what is not in the tree: ${gone[*]}"
    fi
done

[ "$failures" = 0 ] || exit 1
