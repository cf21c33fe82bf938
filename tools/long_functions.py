#!/usr/bin/env python3
"""Lists the C++ functions longer than a limit, from the line of their name to their closing brace.

    tools/long_functions.py [--limit 150] [PATH ...]     (folders or files; default: engine model rules client bench tools)

A function is a brace block opened at namespace or class level after a closing parenthesis (with its
qualifiers, trailing return type or constructor initialisers), a lambda given to a name at that level, or a
test case. Braces inside a function count towards it. The list is longest first; the exit status is 1 when
anything is listed, so the script can stand in a check.
"""
import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".inl"}
DEFAULT_FOLDERS = ["engine", "model", "rules", "client", "bench", "tools"]
SKIPPED_PARTS = {"build", ".git", "third_party"}
SCOPE_WORDS = re.compile(r"\b(namespace|class|struct|union|enum)\b")
CONTROL_WORDS = {"if", "for", "while", "switch", "catch", "do", "else", "try"}
QUALIFIERS = re.compile(r"(\s*(const|noexcept|override|final|mutable|volatile|&&|&|requires\b.*))*\s*$", re.S)


def strip_code(text):
    """The text with comments, strings and character literals blanked out, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                                                        or text[i - 1] in "uU8L"):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            j = text.find(")" + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator: 1'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def strip_preprocessor(code):
    """Blanks preprocessor lines (and their continuations) so a macro's braces never count."""
    lines = code.split("\n")
    continuing = False
    for k, line in enumerate(lines):
        if continuing or line.lstrip().startswith("#"):
            continuing = line.rstrip().endswith("\\")
            lines[k] = ""
    return "\n".join(lines)


def opens_function(head):
    """Whether the text between the last statement boundary and a `{` at namespace or class level is a
    function's head (its signature, or a name given a lambda)."""
    head = head.strip()
    if not head or SCOPE_WORDS.search(head.split("(")[0]):
        return None
    lambda_head = re.search(r"([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]\s*(\([^()]*\))?\s*(mutable|constexpr|noexcept|\s)*(->[^{}]*)?$", head)
    if lambda_head:
        return lambda_head.group(1) + " (lambda)"
    if "=" in head.split("(")[0]:
        return None  # a variable's braced initialiser
    words = re.findall(r"[A-Za-z_]\w*", head)
    if words and words[0] in CONTROL_WORDS:
        return None
    body_head = re.sub(r"->[^(){}]*$", "", head)  # a trailing return type
    if re.search(r"\)" + QUALIFIERS.pattern, body_head, re.S) or re.search(r"\)\s*:", head):
        name = re.search(r"([~A-Za-z_][\w:<>~]*(?:operator\s*\S+)?)\s*\(", head)
        return name.group(1) if name else head[:40]
    return None


def long_functions(path, limit):
    text = path.read_text(encoding="utf-8", errors="replace")
    code = strip_preprocessor(strip_code(text))
    found = []
    stack = []  # one entry a brace open: (kind, start line, name)
    boundary = 0  # where the current statement at this level began
    line = 1
    for i, c in enumerate(code):
        if c == "\n":
            line += 1
        if stack and stack[-1][0] == "function":
            if c == "{":
                stack.append(("inner", line, None))
            elif c == "}":
                kind, start, name = stack.pop()
                if kind == "function":
                    length = line - start + 1
                    if length > limit:
                        found.append((length, str(path), start, name))
                    boundary = i + 1
            continue
        if c == "{":
            head = code[boundary:i]
            name = opens_function(head)
            if name:
                first = len(head) - len(head.lstrip())
                start = line - code[boundary + first:i].count("\n")
                stack.append(("function", start, name))
            else:
                stack.append(("scope", line, None))
            boundary = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            boundary = i + 1
        elif c == ";":
            boundary = i + 1
        elif c == ":" and code[i - 1:i + 1] != "::" and code[i:i + 2] != "::" and re.search(
                r"\b(public|private|protected)\s*$", code[boundary:i]):
            boundary = i + 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--limit", type=int, default=150)
    parser.add_argument("paths", nargs="*", default=DEFAULT_FOLDERS)
    arguments = parser.parse_args()
    found = []
    for folder in arguments.paths:
        root = pathlib.Path(folder)
        for path in [root] if root.is_file() else sorted(root.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and not SKIPPED_PARTS & set(path.parts):
                found += long_functions(path, arguments.limit)
    for length, path, start, name in sorted(found, reverse=True):
        print(f"{length:5d}  {path}:{start}  {name}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
