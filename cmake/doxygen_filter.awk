# Doxygen's input filter (docs/Doxyfile.in). The public headers' plain //
# comments are written as documentation of what follows them, so they become
# /// comments; the comment that opens a header describes the file, one
# after a member on its line describes that member, and lines indented
# inside a comment are examples, code in Markdown. In the Markdown guide the
# links to other documents of the source tree, which the reference does not
# hold, become their text.
function body(text) {
  sub(/^[ \t]*\/\/ ?/, "", text)
  if (text ~ /^  /) text = "  " text
  return text
}
BEGIN { opening = 1 }
FILENAME ~ /\.md$/ {
  while (match($0, /\[[^]]*\]\([^)]*\.md\)/)) {
    link = substr($0, RSTART, RLENGTH)
    sub(/\]\(.*/, "", link)
    $0 = substr($0, 1, RSTART - 1) substr(link, 2) substr($0, RSTART + RLENGTH)
  }
  print
  next
}
opening && /^\/\// {
  if (!started) { print "/// \\file"; started = 1 }
  print "/// " body($0)
  next
}
{ opening = 0 }
/^[ \t]*\/\// {
  indent = $0
  sub(/\/\/.*/, "", indent)
  print indent "/// " body($0)
  next
}
match($0, /[;,{][ \t]+\/\/ /) {
  print substr($0, 1, RSTART + RLENGTH - 4) "///< " substr($0, RSTART + RLENGTH)
  next
}
{ print }
