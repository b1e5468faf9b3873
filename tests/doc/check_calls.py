#!/usr/bin/env python3
# check_calls.py HEADER PAGE - zorvel2(3) against the header it is made
# from.  The header has the shape the page is made from: every entry point
# declared with ZR_API stands right after a comment that begins with its
# name ("zr_init: ...", or "a, b: ..." for a pair).  Read as a user reads
# it (man, no hyphenation or justification), the page gives each
# declaration and, below it, the whole text of its comment in the header's
# order, word for word; its DESCRIPTION is the header's opening comment;
# and its tables give every status number and trace switch with the
# header's number.
import os
import re
import subprocess
import sys

header_path, page_path = sys.argv[1], sys.argv[2]
header = open(header_path, encoding="utf-8").read()
failures = []


def words(text):
    return " ".join(text.split())


def comment_text(comment):
    """A comment's text without its /* */ and leading " * "."""
    body = re.sub(r"^/\*|\*/$", "", comment.strip())
    return words(" ".join(re.sub(r"^ ?\* ?", "", line)
                          for line in body.split("\n")))


def declaration_text(declaration):
    """A declaration as the page shows it: no ZR_API or ZR_CALL, the '*'
    of a pointer beside the name."""
    text = words(re.sub(r"\bZR_(API|CALL)\b", "", declaration))
    return re.sub(r"\s*\*\s*", " *", text).replace("( ", "(")


def render(path):
    env = dict(os.environ, MANWIDTH="250", MANPAGER="cat", PAGER="cat",
               LC_ALL="C")
    man = subprocess.run(["man", "--nh", "--nj", "-l", path], env=env,
                         capture_output=True, text=True)
    if man.returncode != 0:
        sys.exit("FAILED: man -l %s: %s" % (path, man.stderr))
    return subprocess.run(["col", "-b"], input=man.stdout, env=env,
                          capture_output=True, text=True,
                          check=True).stdout


# ---- the header's shape --------------------------------------------------------
# A comment, then the declarations right after it.
blocks = re.findall(r"(/\*(?:(?!\*/).)*\*/)\n((?:ZR_API [^;]*;\n)+)", header,
                    re.S)
declared = re.findall(r"ZR_API [^;(]*ZR_CALL\s+(\w+)\s*\(", header)
documented = []
for comment, declarations in blocks:
    names = re.findall(r"ZR_CALL\s+(\w+)\s*\(", declarations)
    documented += names
    lead = re.match(r"/\* (\w+(?:, \w+)*): ", comment)
    if not lead or lead.group(1).split(", ") != names:
        failures.append("the comment before %s does not begin with '%s: '"
                        % (" and ".join(names), ", ".join(names)))
for name in declared:
    if name not in documented:
        failures.append("%s is declared without a comment right before it"
                        % name)
if len(declared) != 21:
    failures.append("%d entry points in the header, not 21" % len(declared))

# ---- the page, as it reads -------------------------------------------------
page = words(render(page_path))
position = 0
for comment, declarations in blocks:
    names = re.findall(r"ZR_CALL\s+(\w+)\s*\(", declarations)
    for declaration in declarations.strip().split(";")[:-1]:
        shown = declaration_text(declaration) + ";"
        found = page.find(shown, position)
        if found < 0:
            failures.append("the page lacks, or has out of order: " + shown)
            continue
        position = found + len(shown)
    text = re.sub(r"^\w+(?:, \w+)*: ", "", comment_text(comment))
    text = text[:1].upper() + text[1:]
    found = page.find(text, position)
    if found < 0:
        # The first words that differ, for the report.
        common = 0
        tail = page[position:position + len(text) + 200].lstrip()
        while common < len(text) and common < len(tail) and \
                text[common] == tail[common]:
            common += 1
        failures.append("the text of %s differs from the header's at: "
                        "'%s' (page: '%s')" % (", ".join(names),
                                               text[common:common + 60],
                                               tail[common:common + 60]))
        continue
    position = found + len(text)

# The opening comment less its first paragraph, the file's name and title.
opening = re.match(r"/\*.*?\*/", header, re.S).group(0)
description = re.sub(r"^\S+ - [^.]*\. ", "", comment_text(opening))
if description not in page:
    failures.append("DESCRIPTION is not the header's opening comment")

# Status numbers and trace switches: name and number in one table row.
for group in ("Status numbers", "Trace switches"):
    section = re.search(r"/\* %s[^\n]*\*/\n((?:#define[^\n]*\n)+)" % group,
                        header)
    if not section:
        failures.append("no '%s' in the header" % group)
        continue
    for name, number in re.findall(r"#define (\w+) (-?\d+)",
                                   section.group(1)):
        if not re.search(r"\b%s\b[\s|]+%s\b" % (name, re.escape(number)),
                         page):
            failures.append("the tables lack %s (%s)" % (name, number))

for failure in failures:
    print("FAILED: " + failure)
if failures:
    sys.exit(1)
print("ok: %d calls in %d blocks, as the header gives them" %
      (len(documented), len(blocks)))
