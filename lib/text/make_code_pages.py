#!/usr/bin/env python3
"""Writes lib/text/code_page_tables.cc: the upper halves of the overlay's code
pages and the fallback text of characters a page lacks.

    python3 lib/text/make_code_pages.py > lib/text/code_page_tables.cc

The bytes come from Python's codecs. A byte a page leaves undefined is the
character of its own value (CP1252's 0x81 is U+0081), both ways, so that no
byte of a string is ever lost. The fallbacks are what a letter becomes in a
page that lacks it: its base letters (NFKD without combining marks) or one of
the few letters NFKD leaves alone, and ASCII for typographic punctuation.
Only fallbacks that some page can hold are written. Text given decomposed
(a letter, then combining marks) is put together first: the pairs of the
canonical compositions that lead to a character a page has or to one with a
fallback, and the ranges of the combining marks left over.
"""

import codecs
import sys
import unicodedata

# In the order of lmk::CodePage.
PAGES = [
    ("cp1250", "CP1250"),
    ("cp1251", "CP1251"),
    ("cp1252", "CP1252"),
    ("cp1253", "CP1253"),
    ("cp1254", "CP1254"),
    ("cp1257", "CP1257"),
    ("iso8859_1", "ISO-8859-1"),
    ("iso8859_2", "ISO-8859-2"),
    ("iso8859_15", "ISO-8859-15"),
]

# Letters without a decomposition, and their base letters.
LETTERS = {
    "Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "Ħ": "H", "ħ": "h", "ı": "i",
    "Ŧ": "T", "ŧ": "t", "Ŋ": "N", "ŋ": "n",
    "Æ": "AE", "æ": "ae", "Œ": "OE", "œ": "oe", "Ø": "O", "ø": "o",
    "Þ": "TH", "þ": "th", "ð": "d", "ß": "ss",
}

# Typographic quotes, dashes, the ellipsis and the spaces that do not break.
PUNCTUATION = {
    "\u2018": "'", "\u2019": "'", "\u201A": "'", "\u201B": "'",
    "\u201C": '"', "\u201D": '"', "\u201E": '"', "\u201F": '"',
    "\u2039": "<", "\u203A": ">", "\u00AB": "<<", "\u00BB": ">>",
    "\u2032": "'", "\u2033": '"',
    "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "-",
    "\u2015": "-", "\u2212": "-",
    "\u2026": "...",
    "\u00A0": " ", "\u2007": " ", "\u202F": " ",
}


def high_half(codec):
    chars = []
    for b in range(0x80, 0x100):
        try:
            chars.append(ord(bytes([b]).decode(codec)))
        except UnicodeDecodeError:
            chars.append(b)
    return chars


def base_letters(ch):
    decomposed = unicodedata.normalize("NFKD", ch)
    base = "".join(c for c in decomposed if not unicodedata.category(c).startswith("M"))
    return base if base and base != ch else None


def fallbacks(held):
    table = {}
    for cp in range(0x80, 0x110000):
        ch = chr(cp)
        if not unicodedata.category(ch).startswith("L"):
            continue
        base = base_letters(ch)
        if base is not None:
            table[cp] = base
    for ch, text in LETTERS.items():
        table[ord(ch)] = text
    for ch, text in PUNCTUATION.items():
        table[ord(ch)] = text

    # A fallback is kept when a page holds all of its text, each letter
    # directly or through a fallback of its own (Ǿ to Ø to O).
    def holdable(text):
        return any(all(ord(c) < 0x80 or ord(c) in page or
                       (ord(c) in table and all(ord(d) < 0x80 or ord(d) in page for d in table[ord(c)]))
                       for c in text)
                   for page in held)

    return {cp: text for cp, text in sorted(table.items()) if holdable(text)}


def compositions(wanted):
    """(first, second, composed) of every canonical composition that leads to
    a character of `wanted`, its intermediate steps included."""
    pairs = {}
    todo = list(wanted)
    while todo:
        cp = todo.pop()
        fields = unicodedata.decomposition(chr(cp)).split()
        if len(fields) != 2 or fields[0].startswith("<"):
            continue
        first, second = (int(f, 16) for f in fields)
        # Composition exclusions stay decomposed in NFC.
        if unicodedata.normalize("NFC", chr(first) + chr(second)) != chr(cp):
            continue
        if (first, second) not in pairs:
            pairs[(first, second)] = cp
            todo.append(first)
    return sorted((first, second, cp) for (first, second), cp in pairs.items())


def mark_ranges():
    ranges = []
    for cp in range(0x110000):
        if unicodedata.category(chr(cp)).startswith("M"):
            if ranges and ranges[-1][1] == cp - 1:
                ranges[-1][1] = cp
            else:
                ranges.append([cp, cp])
    return ranges


def literal(text):
    # Letters, digits and plain punctuation as they are; every other byte as
    # a three-digit octal escape, which no following digit can extend.
    out = ""
    for byte in text.encode("utf-8"):
        out += chr(byte) if 0x20 <= byte < 0x7F and chr(byte) not in '"\\?' else "\\%03o" % byte
    return '"' + out + '"'


def generate():
    halves = [high_half(codec) for codec, _ in PAGES]
    held = [set(half) for half in halves]
    table = fallbacks(held)
    lines = []
    w = lines.append
    w("// Made by lib/text/make_code_pages.py from Python %d.%d's codecs and\n" % sys.version_info[:2])
    w("// Unicode %s; rerun it rather than edit this file.\n" % unicodedata.unidata_version)
    w('#include "lib/text/code_page_tables.h"\n\n')
    w("LMK_BEGIN_NAMESPACE\n\n")
    w("const char16_t kCodePageHighHalves[kCodePageCount][128] = {\n")
    for (_, name), half in zip(PAGES, halves):
        w("    // %s\n    {\n" % name)
        for row in range(0, 128, 8):
            w("        " + " ".join("0x%04X," % c for c in half[row:row + 8]) + "\n")
        w("    },\n")
    w("};\n\n")
    w("const PageChar kCodePageChars[kCodePageCount][128] = {\n")
    for (_, name), half in zip(PAGES, halves):
        w("    // %s\n    {\n" % name)
        pairs = sorted((c, 0x80 + i) for i, c in enumerate(half))
        for row in range(0, 128, 6):
            w("        " + " ".join("{0x%04X, 0x%02X}," % p for p in pairs[row:row + 6]) + "\n")
        w("    },\n")
    w("};\n\n")
    w("const CharFallback kCharFallbacks[] = {\n")
    for cp, text in table.items():
        w("    {0x%04X, %s},\n" % (cp, literal(text)))
    w("};\n\n")
    w("const std::size_t kCharFallbackCount = sizeof(kCharFallbacks) / sizeof(kCharFallbacks[0]);\n\n")
    wanted = set().union(*held) | set(table)
    pairs = compositions(wanted)
    # What follows a character and joins it is a mark, which no page holds:
    # the bytes of a page read back as themselves.
    assert all(second >= 0x80 and not any(second in page for page in held) for _, second, _ in pairs)
    w("const CharComposition kCharCompositions[] = {\n")
    for first, second, cp in pairs:
        w("    {0x%04X, 0x%04X, 0x%04X},\n" % (first, second, cp))
    w("};\n\n")
    w("const std::size_t kCharCompositionCount = sizeof(kCharCompositions) / sizeof(kCharCompositions[0]);\n\n")
    w("const CharRange kCombiningMarks[] = {\n")
    for first, last in mark_ranges():
        w("    {0x%04X, 0x%04X},\n" % (first, last))
    w("};\n\n")
    w("const std::size_t kCombiningMarkCount = sizeof(kCombiningMarks) / sizeof(kCombiningMarks[0]);\n\n")
    w("LMK_END_NAMESPACE\n")
    return "".join(lines)


def main():
    text = generate()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            committed = f.read()
        version = "Unicode %s;" % unicodedata.unidata_version
        if version not in committed.splitlines()[1]:
            print("skipped: this Python has %s the committed tables were made with another" % version[:-1])
            return 77
        if committed != text:
            print("%s differs from what make_code_pages.py makes now: rerun it" % sys.argv[2])
            return 1
        print("%s is what make_code_pages.py makes" % sys.argv[2])
        return 0
    if len(sys.argv) != 1:
        print("usage: make_code_pages.py [--check code_page_tables.cc]", file=sys.stderr)
        return 2
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
