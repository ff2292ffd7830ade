"""The gates of the product code, read from its sources.

Only the file library (SystemAccess/FSLib) creates, opens for writing,
renames or copies a file or removes a tree by name, and only the platform's
process runners start an outside program, each with a time limit. This
script reads the C++ sources of both programs and names every place that
goes around a gate, except the places listed in SourceGateExceptions.txt,
each with its reason.

Usage: source_gate.py SOURCE_ROOT  (exit status 1 when a place is named)
"""

import re
import sys
from pathlib import Path

# The folders whose code goes into touchpanel or ovenboard.
PRODUCT_FOLDERS = ["DataKeeping", "DevelopmentLog", "Interfaces", "MemoryMonitor", "SystemAccess", "controlUnit",
                   "core_comp", "module_if", "panel", "platform"]
# The folders with C++ that is not product code: the tests, the simulated
# platform, the benchmarks, the file library's demo and build folders.
OTHER_FOLDERS = ["tests", "sim", "bench", "demo"]

FILE_LIBRARY = "SystemAccess/FSLib/"
PROCESS_RUNNERS = ["platform/ProcessRunner.cpp", "platform/AsyncProcess.h", "platform/AsyncProcess.cpp"]

EXCEPTIONS = Path(__file__).resolve().parent / "SourceGateExceptions.txt"

QT_MODE_SCOPE = r"\b(?:QIODevice|QIODeviceBase|QFile|QFileDevice)::"
WRITE_MODE = re.compile(QT_MODE_SCOPE + r"(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b")
# A mode that only reads: ReadOnly, alone or with Text or Unbuffered.
READ_ONLY_FLAG = re.compile(QT_MODE_SCOPE + r"(ReadOnly|Text|Unbuffered)")

# (rule, gate, what it finds): the patterns of a line, with the gate whose
# own folder may use them.
PATTERNS = [
    ("posix-write-open", "files", re.compile(r"\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b|\bcreat\s*\(")),
    ("stream-write-open", "files",
     re.compile(r"\b(?:w?ofstream|w?fstream|basic_ofstream|basic_fstream)\b|\bios(?:_base)?::(?:out|app|trunc)\b")),
    ("save-file-open", "files", re.compile(r"\b(?:QSaveFile|QTemporaryFile|QLockFile)\b")),
    ("picture-save-by-name", "files", re.compile(r"\bQImageWriter\s*(?:\w+\s*)?\(\s*[^&)\s]")),
    ("file-copy", "files",
     re.compile(r"\bQFile::copy\s*\(|\bstd::filesystem::copy(?:_file)?\s*\(|\bcopy_file_range\s*\(|\bsendfile\s*\(")),
    ("file-rename", "files",
     re.compile(r"\bQFile::rename\s*\(|(?<![\w.>:])(?:::|std::)?rename(?:at2?)?\s*\(|\bstd::filesystem::rename\s*\(")),
    ("archive-filename-open", "files",
     re.compile(r"\barchive_write_open_(?:filename|filename_w|file|FILE)\s*\(|\barchive_write_disk_new\s*\(")),
    ("tree-removal-by-name", "files", re.compile(r"\bremoveRecursively\s*\(")),
    ("program-start", "processes",
     re.compile(r"\b(?:std::)?system\s*\(|\bpopen\s*\(|\bposix_spawnp?\s*\(|\b(?:v)?fork\s*\(|"
                r"\bexec(?:l|lp|le|v|vp|vpe|ve)\s*\(|\bQProcess\s+[A-Za-z_]\w*\s*[;({=\[]|"
                r"\bwaitForFinished\s*\(")),
]

# Calls that take a time limit as their last argument, with their count of
# arguments.
LIMITED_CALLS = [
    (re.compile(r"\bProcessRunner::run\s*\("), 3),
    (re.compile(r"\bProcessRunner::runShell\s*\("), 2),
]
ASYNC_START = re.compile(r"(?:\.|->)start\s*\(")

# QProcess's own ways of starting a program, called on an object of it.
PROCESS_STARTS = r"(?:start|startDetached|startCommand|open)"
# An element of a container, by index or by a member that names one.
ELEMENT = r"(?:\s*\[[^\]]*\]|\s*\.\s*(?:at|value|front|back|first|last|constFirst|constLast)\s*\([^()]*\))?"
# Templates that hold one object by its address, not a copy of it.
POINTER_TEMPLATES = {"unique_ptr", "shared_ptr", "weak_ptr", "QPointer", "QScopedPointer", "QSharedPointer",
                     "QWeakPointer", "make_unique", "make_shared", "allocate_shared", "qobject_cast",
                     "static_cast", "dynamic_cast", "reinterpret_cast", "const_cast"}


def blank(text, keep_strings):
    """The text with comments, preprocessor lines and (unless kept) the
    contents of string and character literals blanked out; every character
    keeps its place."""
    out = list(text)
    i = 0
    n = len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            if not keep_strings:
                for k in range(i + 1, min(j, n)):
                    out[k] = " "
            i = j + 1
            line_start = False
            continue
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        else:
            if c == "\n":
                line_start = True
            elif not c.isspace():
                line_start = False
            i += 1
            continue
        for k in range(i, j):
            if out[k] != "\n":
                out[k] = " "
        i = j
    return "".join(out)


def call_arguments(text, open_paren):
    """The top-level arguments of the call whose "(" is at open_paren."""
    depth = 0
    arguments = []
    start = open_paren + 1
    for i in range(open_paren, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                arguments.append(text[start:i].strip())
                return [a for a in arguments if a]
        elif c == "," and depth == 1:
            arguments.append(text[start:i].strip())
            start = i + 1
    return []


def not_positive(argument):
    return re.fullmatch(r"-?\s*\d+", argument) is not None and int(argument.replace(" ", "")) <= 0


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def plainly_read_only(mode):
    flags = [READ_ONLY_FLAG.fullmatch(re.sub(r"[\s()]", "", flag)) for flag in mode.split("|")]
    return all(flags) and any(flag.group(1) == "ReadOnly" for flag in flags)


def declares_a_parameter(argument):
    """Whether an argument of open() is a parameter of its declaration: a
    type with a name, or a mode's type alone."""
    return (re.fullmatch(r"(?:const\s+)?[\w:]+(?:<[^()]*>)?[\s&*]+\w+(?:\s*=.*)?", argument, re.S) is not None or
            re.fullmatch(r"(?:const\s+)?(?:\w+::)*OpenMode[\s&]*", argument) is not None)


def opens_for_writing(text):
    """(offset, rule) of each open of a named file for writing: open() whose
    first argument is a write mode (an open of a descriptor from the gate
    passes the descriptor first) or whose one argument is any mode but a
    plainly read-only one (a mode held in a variable or a parameter may
    write), and a picture saved by its name (a picture saved into a file
    from the gate passes the file's address). open() is called on an
    object, or in a class derived from a file: unqualified or through a
    base file class."""
    for match in re.finditer(r"(?:\.|->|\b(?:QFile|QFileDevice|QIODevice)::|(?<![\w.:>~]))open\s*\(", text):
        arguments = call_arguments(text, match.end() - 1)
        if arguments and (WRITE_MODE.search(arguments[0]) or
                          (len(arguments) == 1 and not plainly_read_only(arguments[0]) and
                           not declares_a_parameter(arguments[0]))):
            yield match.start(), "named-write-open"
    for match in re.finditer(r"(?:\.|->)save\s*\(", text):
        arguments = call_arguments(text, match.end() - 1)
        if arguments and not arguments[0].startswith("&"):
            yield match.start(), "picture-save-by-name"


def stdio_opens_for_writing(code, literal):
    """fopen() and its kin with a mode that writes (or a mode that is no
    literal)."""
    for match in re.finditer(r"\b(?:fopen|fopen64|freopen)\s*\(", code):
        arguments = call_arguments(literal, match.end() - 1)
        mode = arguments[1] if len(arguments) > 1 else ""
        if not re.fullmatch(r'"[rbe]*"', mode):
            yield match.start(), "stdio-write-open"


def member_copies_and_renames(text):
    """rename() with two names (QDir's), and copy() and rename() of a QFile
    object declared in the same file."""
    for match in re.finditer(r"(?:\.|->)rename\s*\(", text):
        if len(call_arguments(text, match.end() - 1)) == 2:
            yield match.start(), "file-rename"
    names = set(re.findall(r"\bQFile\s+([A-Za-z_]\w*)\s*[;({]", text))
    names |= set(re.findall(r"\bQFile\s*\*\s*([A-Za-z_]\w*)\s*[;=]", text))
    for name in names:
        for match in re.finditer(r"\b" + re.escape(name) + r"\s*(?:\.|->)(copy|rename)\s*\(", text):
            yield match.start(), "file-" + match.group(1)


def process_classes(texts):
    """QProcess and every class derived from it, directly or through
    another, in the given texts."""
    bases = {}
    for text in texts:
        for match in re.finditer(r"\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?:([^;{}]*)\{", text):
            bases.setdefault(match.group(1), set()).update(re.findall(r"\w+", match.group(2)))
    classes = {"QProcess"}
    while True:
        derived = {name for name, named in bases.items() if named & classes} - classes
        if not derived:
            return classes
        classes |= derived


def process_objects(text, classes):
    """The names of objects of the given classes, held by value, address,
    reference or smart pointer, or in a container of them, or made into a
    variable declared auto; and the loop variables that go through a
    container of them."""
    names = set()
    for name in classes:
        kind = r"(?:::)?\b" + re.escape(name) + r"\b"
        names |= set(re.findall(kind + r"\s*(?:const\s*)?[*&]*\s*(?:const\s+)?([A-Za-z_]\w*)\s*[;,)({=\[:]", text))
        held = r"<\s*(?:[^<>;(){}]*,\s*)?" + kind + r"\s*\*?(?:\s*>)+"
        names |= set(re.findall(held + r"\s*[*&]*\s*([A-Za-z_]\w*)\s*[;,)({=\[]", text))
        made = r"\s*=\s*(?:new\s+|(?:std::)?make_(?:unique|shared)\s*<\s*)" + kind
        names |= set(re.findall(r"\bauto\s*[*&]?\s*([A-Za-z_]\w*)" + made, text))
    loops = re.findall(r"\bfor\s*\(\s*(?:const\s+)?auto\s*[*&]*\s*([A-Za-z_]\w*)\s*:\s*([A-Za-z_]\w*)\s*\)", text)
    names |= {variable for variable, container in loops if container in names}
    return names


def program_starts(text, classes, objects):
    """(offset, rule) of each program start through QProcess or a class
    derived from it: a class derived from one of them, an object of one made
    with new, make_unique or make_shared or kept by value in a container (or
    a QProcess held by value, by the patterns), their static starts, and
    QProcess's own starts called on an object of one or on an element of a
    container of them."""
    for match in re.finditer(r"\b(?:class|struct)\s+(?:\w+\s+)*?\w+\s*(?:final\s*)?:([^;{}]*)\{", text):
        if set(re.findall(r"\w+", match.group(1))) & classes:
            yield match.start(), "program-start"
    for name in classes:
        kind = r"(?:::)?\b" + re.escape(name) + r"\b"
        made = r"\bnew\s+" + kind + r"|\b(?:make_unique|make_shared|allocate_shared)\s*<\s*" + kind + r"\s*>|" + \
               r"\b" + re.escape(name) + r"::(?:execute|startDetached)\b"
        for match in re.finditer(made, text):
            yield match.start(), "program-start"
        held = r"\b(\w+)\s*<\s*(?:[^<>;(){}]*,\s*)?(?:const\s+)?" + kind + r"\s*[,>]"
        for match in re.finditer(held, text):
            if match.group(1) not in POINTER_TEMPLATES:
                yield match.start(), "program-start"
    for name in objects:
        start = r"\b" + re.escape(name) + ELEMENT + r"\s*(?:\.|->)\s*" + PROCESS_STARTS + r"\s*\("
        for match in re.finditer(start, text):
            yield match.start(), "program-start"


def limits_not_positive(text, includes_async):
    """Time limits that are not positive, given as a number."""
    for pattern, count in LIMITED_CALLS:
        for match in pattern.finditer(text):
            arguments = call_arguments(text, match.end() - 1)
            if len(arguments) < count or not_positive(arguments[-1]):
                yield match.start(), "unbounded-wait"
    if includes_async:
        for match in ASYNC_START.finditer(text):
            arguments = call_arguments(text, match.end() - 1)
            if len(arguments) == 3 and not_positive(arguments[-1]):
                yield match.start(), "unbounded-wait"


def gate_of(rule):
    for name, gate, _ in PATTERNS:
        if name == rule:
            return gate
    return "processes" if rule == "unbounded-wait" else "files"


def exempt_by_gate(path, rule):
    gate = gate_of(rule)
    if gate == "files":
        return path.startswith(FILE_LIBRARY)
    return path in PROCESS_RUNNERS and rule != "unbounded-wait"


def scan_text(path, text, classes=None, headers=""):
    """(path, line, rule, line text) of each place in one source text. The
    classes derived from QProcess are those of the whole tree (by default,
    those of the text); headers is the text of the headers where the members
    of a source file's class are declared."""
    clean = blank(text, keep_strings=False)
    if classes is None:
        classes = process_classes([clean])
    objects = process_objects(clean, classes) | process_objects(blank(headers, keep_strings=False), classes)
    found = list(stdio_opens_for_writing(clean, blank(text, keep_strings=True)))
    found.extend(program_starts(clean, classes, objects))
    for offset, rule in opens_for_writing(clean):
        found.append((offset, rule))
    for offset, rule in member_copies_and_renames(clean):
        found.append((offset, rule))
    for offset, rule in limits_not_positive(clean, '#include "platform/AsyncProcess.h"' in text):
        found.append((offset, rule))
    for rule, _, pattern in PATTERNS:
        for match in pattern.finditer(clean):
            found.append((match.start(), rule))
    lines = text.splitlines()
    places = set()
    for offset, rule in found:
        if exempt_by_gate(path, rule):
            continue
        line = line_of(clean, offset)
        places.add((path, line, rule, lines[line - 1].strip() if line <= len(lines) else ""))
    return sorted(places)


def read_exceptions(path=EXCEPTIONS):
    """(path or folder/, rule, reason) of each listed exception."""
    exceptions = []
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = [field.strip() for field in line.split("|")]
        if len(fields) != 3 or not all(fields):
            raise ValueError("%s:%d: an exception is: path | rule | reason" % (path.name, number))
        exceptions.append(tuple(fields))
    return exceptions


def excepted(place, exceptions):
    path, _, rule, _ = place
    for where, excepted_rule, _ in exceptions:
        if excepted_rule == rule and (path == where or (where.endswith("/") and path.startswith(where))):
            return (where, excepted_rule)
    return None


def source_files(root):
    for folder in PRODUCT_FOLDERS:
        for file in sorted((root / folder).rglob("*")):
            if file.suffix in (".cpp", ".h") and file.is_file():
                yield file


def unknown_folders(root):
    """Top-level folders with C++ that are neither product nor known others."""
    known = set(PRODUCT_FOLDERS) | set(OTHER_FOLDERS)
    unknown = []
    for folder in sorted(p for p in root.iterdir() if p.is_dir() and not p.name.startswith((".", "build"))):
        if folder.name not in known and any(f.suffix in (".cpp", ".h") for f in folder.rglob("*")):
            unknown.append(folder.name)
    return unknown


def class_headers(file):
    """The text of the headers beside a source file whose names begin its own
    (ImageTransfer.h for ImageTransferDownloads.cpp): a class's source files
    are named after it, topic by topic."""
    if file.suffix != ".cpp":
        return ""
    headers = sorted(h for h in file.parent.glob("*.h") if file.stem.startswith(h.stem))
    return "\n".join(header.read_text(errors="replace") for header in headers)


def scan_tree(root, exceptions):
    """(places that go around a gate, exceptions that excuse nothing)."""
    places = []
    used = set()
    files = list(source_files(root))
    classes = process_classes(blank(file.read_text(errors="replace"), keep_strings=False) for file in files)
    for file in files:
        path = file.relative_to(root).as_posix()
        for place in scan_text(path, file.read_text(errors="replace"), classes, class_headers(file)):
            excuse = excepted(place, exceptions)
            if excuse:
                used.add(excuse)
            else:
                places.append(place)
    stale = [e for e in exceptions if (e[0], e[1]) not in used]
    return places, stale


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2]
    failed = False
    for folder in unknown_folders(root):
        print("%s/: C++ in a folder that is neither product code nor a known other folder" % folder)
        failed = True
    places, stale = scan_tree(root, read_exceptions())
    for path, line, rule, text in places:
        print("%s:%d: %s: %s" % (path, line, rule, text))
    for where, rule, _ in stale:
        print("SourceGateExceptions.txt: %s | %s excuses nothing" % (where, rule))
    return 1 if failed or places or stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
