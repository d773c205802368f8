#!/usr/bin/python3
"""Reads CHANGELOG.md, where every release's notes come from, for the build and the release scripts.

    changelog.py CHANGELOG.md notes VERSION        the version's notes as plain text
    changelog.py CHANGELOG.md date VERSION         its release date (YYYY-MM-DD)
    changelog.py CHANGELOG.md appstream VERSION    its AppStream <release> element
    changelog.py CHANGELOG.md debian PACKAGE MAINTAINER   every version as a Debian changelog

A section starts with "## VERSION (YYYY-MM-DD)". Exits with 3 when the version has no section.
"""

import datetime
import email.utils
import re
import sys
import textwrap
from html import escape

HEADING = re.compile(r"^## +v?(\d+(?:\.\d+){0,3}) +\((\d{4}-\d{2}-\d{2})\)\s*$")


def sections(path):
    """(version, date, notes) for every section, in the file's order."""
    found, current = [], None
    for line in open(path, encoding="utf-8").read().splitlines():
        heading = HEADING.match(line)
        if heading:
            current = [heading.group(1), heading.group(2), []]
            found.append(current)
        elif line.startswith("## "):
            sys.exit(f"{path}: a heading that is not '## VERSION (YYYY-MM-DD)': {line}")
        elif current is not None:
            current[2].append(line)
    return [(version, date, "\n".join(lines).strip()) for version, date, lines in found]


def blocks(notes):
    """The notes as ("p", text) paragraphs and ("li", text) list items, continuation lines joined."""
    result = []
    for line in notes.splitlines():
        text = line.strip()
        if not text:
            result.append(None)
        elif text.startswith("- "):
            result.append(["li", text[2:]])
        elif result and result[-1] is not None:
            result[-1][1] += " " + text
        else:
            result.append(["p", text])
    return [tuple(b) for b in result if b is not None]


def appstream(version, date, notes):
    lines = [f'    <release version="{version}" date="{date}">', "      <description>"]
    in_list = False
    for kind, text in blocks(notes):
        if kind == "li" and not in_list:
            lines.append("        <ul>")
        if kind != "li" and in_list:
            lines.append("        </ul>")
        in_list = kind == "li"
        lines.append(f"          <li>{escape(text, quote=False)}</li>" if in_list else f"        <p>{escape(text, quote=False)}</p>")
    if in_list:
        lines.append("        </ul>")
    lines += ["      </description>", "    </release>"]
    return "\n".join(lines)


def debian(entries, package, maintainer):
    out = []
    for version, date, notes in entries:
        stamp = datetime.datetime.fromisoformat(date).replace(tzinfo=datetime.timezone.utc)
        out.append(f"{package} ({version}) stable; urgency=medium\n")
        for _, text in blocks(notes):
            out.append(textwrap.fill(text, 78, initial_indent="  * ", subsequent_indent="    "))
        out.append(f"\n -- {maintainer}  {email.utils.format_datetime(stamp)}\n")
    return "\n".join(out)


def main():
    path, command, *rest = sys.argv[1:]
    entries = sections(path)
    if command == "debian":
        print(debian(entries, *rest), end="")
        return
    chosen = [e for e in entries if e[0] == rest[0]]
    if not chosen:
        print(f"{path} has no section for version {rest[0]}", file=sys.stderr)
        sys.exit(3)
    version, date, notes = chosen[0]
    print({"notes": notes, "date": date}.get(command) or appstream(version, date, notes))


if __name__ == "__main__":
    main()
