# A CD-ROM index made fit for KORVEN: each title after its "path:" line, and
# a tab for the first eight blanks of each "|" line, making it a continuation.
/^path: / && held { print; print title; held = 0; next }
held { print title }
/^         *\|/ { sub(/^        /, "\t") }
{ title = $0; held = 1 }
END { if (held) print title }
