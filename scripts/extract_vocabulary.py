#!/usr/bin/env python3
"""Extracts the game vocabulary tables from the markdown reference text into the tab-separated data file
that the build turns into plugin/items/VerbageTables.cpp.

Run once when the reference tables change:
    scripts/extract_vocabulary.py REFERENCE.md > plugin/items/data/Vocabulary.tsv

The markdown names each table in a paragraph that starts with its title, e.g.
    Slayers (`SlayerText`): 1 "Olthoi", 2 "Ghost", ...
    Materials (`MaterialText`, 72 entries, number and text): 1 Ceramic; 2 Porcelain; ...
and holds the augmentations as a markdown table and the titles as a list of texts over a range of numbers.
"""
import re
import sys

SECTION_TITLE = "Game vocabulary tables"


def fail(msg):
    sys.exit("extract_vocabulary: " + msg)


def section(text):
    # The section runs from its level-one heading to the next one.
    m = re.search(r"^# [^\n]*" + re.escape(SECTION_TITLE) + r"[^\n]*$", text, re.M)
    if not m:
        fail("vocabulary section not found")
    end = text.find("\n# ", m.end())
    return text[m.start():end if end > 0 else len(text)]


def paragraph(sec, title):
    for line in sec.splitlines():
        if line.startswith(title + " ("):
            return line[line.index("): ") + 3:]
    fail("table not found: " + title)


def quoted_pairs(body):
    return [(int(n), t) for n, t in re.findall(r'(\d+) "([^"]*)"', body)]


def semicolon_pairs(body):
    body = body.rstrip()
    if body.endswith("."):
        body = body[:-1]
    pairs = []
    for part in body.split("; "):
        m = re.fullmatch(r"(\d+) (.+)", part)
        if not m:
            fail("bad entry: " + part)
        pairs.append((int(m.group(1)), m.group(2)))
    return pairs


def titles(sec):
    body = paragraph(sec, "Titles")
    m = re.match(r"the numbers (\d+) to (\d+) in ascending order, except (.*?), which have no entry, "
                 r"take these texts in this order: (.*)\.$", body)
    if not m:
        fail("titles paragraph has an unexpected form")
    first, last = int(m.group(1)), int(m.group(2))
    missing = {int(x) for x in re.findall(r"\d+", m.group(3))}
    texts = m.group(4).split("; ")
    numbers = [n for n in range(first, last + 1) if n not in missing]
    if len(numbers) != len(texts):
        fail("titles: %d numbers but %d texts" % (len(numbers), len(texts)))
    return list(zip(numbers, texts))


def augmentations(sec):
    rows = []
    for line in sec.splitlines():
        m = re.fullmatch(r'\| (\d+) \| "([^"]*)" \| (?:"([^"]*)"|\S+) \| (yes|no) \|', line)
        if m:
            rows.append((int(m.group(1)), m.group(2), m.group(3) or "", m.group(4)))
    if not rows:
        fail("augmentation table not found")
    return rows


def main():
    if len(sys.argv) != 2:
        fail("usage: extract_vocabulary.py REFERENCE.md")
    with open(sys.argv[1], encoding="utf-8") as f:
        sec = section(f.read())

    out = [
        "# Game vocabulary tables, one entry a line, fields separated by one tab:",
        "#   table, number, text (augmentation lines add the description and whether the id is an augmentation).",
        "# Generated once by scripts/extract_vocabulary.py; the build turns it into VerbageTables.cpp.",
        "# Texts are kept byte for byte, blanks included.",
    ]

    def emit(table, pairs):
        for n, t in pairs:
            out.append("%s\t%d\t%s" % (table, n, t))

    emit("slayer", quoted_pairs(paragraph(sec, "Slayers")))
    emit("race", quoted_pairs(paragraph(sec, "Races")))
    emit("mastery", quoted_pairs(paragraph(sec, "Masteries")))
    classes = re.findall(r'"([^"]*)"', paragraph(sec, "Object classes"))
    emit("objectclass", list(enumerate(classes)))
    emit("material", semicolon_pairs(paragraph(sec, "Materials")))
    emit("skill", semicolon_pairs(paragraph(sec, "Skills")))
    attribute = re.search(r'\| `AttributeText` \|.*\| (\d+) gives "([^"]*)"; no other entries \|', sec)
    if not attribute:
        fail("attribute row not found")
    emit("attribute", [(int(attribute.group(1)), attribute.group(2))])
    emit("lootset", semicolon_pairs(paragraph(sec, "Loot sets")))
    for n, name, desc, flag in augmentations(sec):
        out.append("augmentation\t%d\t%s\t%s\t%s" % (n, name, desc, flag))
    emit("title", titles(sec))

    text = "\n".join(out) + "\n"
    text.encode("cp1252")  # the tables must stay in the game's code page
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
