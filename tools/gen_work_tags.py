#!/usr/bin/python3
"""Generates the data engine's vocabulary from its description.

Usage: gen_work_tags.py <description> <output folder>

Writes XsdEnumTypes.h (the three enumerations) and XParseWorkTags.h/.cpp
(the static names, templates, expressions and maps of the engine).
"""

import re
import sys
from pathlib import Path

TABLE_NAME = "DataKeeping/Access/XParseWorkTags.txt"
STORAGE = {"string": 0, "bool": 1, "int": 2, "double": 3}
FAMILIES = {"numeric": "mcztsTempReXsdNumericTag",
            "boolean": "mcztsTempReXsdBooleanTag",
            "string": "mcztsTempReXsdStringTag"}
TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|\S+')
MEMBER = re.compile(r"^m[a-z]+[A-Z][A-Za-z0-9]*$")
HEADER_NOTE = "// Generated from %s by tools/gen_work_tags.py. Do not edit." % TABLE_NAME


class TableError(Exception):
    pass


def unquote(token, line):
    if len(token) < 2 or token[0] != '"' or token[-1] != '"':
        raise TableError("%s:%d: a quoted text expected, not %s" % (TABLE_NAME, line, token))
    return token[1:-1].encode("latin-1").decode("unicode_escape")


class Vocabulary:
    def __init__(self):
        self.types = []        # (number, name, member, storage, family)
        self.whitespace = []   # (word, number)
        self.statics = []      # (kind, member, C++ initialiser), in order
        self.templates = {}    # member -> text
        self.members = set()

    def fail(self, line, text):
        raise TableError("%s:%d: %s" % (TABLE_NAME, line, text))

    def declare(self, line, member):
        if not MEMBER.match(member):
            self.fail(line, "'%s' is no member name" % member)
        if member in self.members:
            self.fail(line, "'%s' is declared twice" % member)
        self.members.add(member)

    def add(self, tokens, line):
        kind = tokens[0]
        handler = getattr(self, "add_" + kind, None)
        if handler is None:
            self.fail(line, "unknown entry '%s'" % kind)
        handler(tokens[1:], line)

    def expect(self, args, count, line):
        if len(args) != count:
            self.fail(line, "%d fields expected" % (count + 1))

    def add_type(self, args, line):
        self.expect(args, 5, line)
        number, name, member, storage, family = args
        if int(number) != len(self.types) + 1:
            self.fail(line, "types are numbered 1, 2, ... in order")
        if storage not in STORAGE:
            self.fail(line, "unknown storage '%s'" % storage)
        if family not in FAMILIES and family != "none":
            self.fail(line, "unknown family '%s'" % family)
        self.declare(line, member)
        self.types.append((int(number), name, member, STORAGE[storage], family))
        self.statics.append(("QString", member, 'QStringLiteral("%s")' % name))

    def add_whitespace(self, args, line):
        self.expect(args, 2, line)
        if int(args[1]) != len(self.whitespace):
            self.fail(line, "white-space words are numbered 0, 1, ... in order")
        self.whitespace.append((args[0], int(args[1])))

    def add_text(self, args, line):
        self.expect(args, 2, line)
        self.declare(line, args[0])
        unquote(args[1], line)
        self.statics.append(("QString", args[0], "QStringLiteral(%s)" % args[1]))

    def add_char(self, args, line):
        self.expect(args, 2, line)
        self.declare(line, args[0])
        if len(unquote(args[1], line)) != 1:
            self.fail(line, "a char holds one character")
        self.statics.append(("QChar", args[0], "QLatin1Char('%s')" % args[1][1:-1].replace("'", "\\'")))

    def add_template(self, args, line):
        self.expect(args, 2, line)
        self.declare(line, args[0])
        if unquote(args[1], line).count("%s") != 1:
            self.fail(line, "a template holds one %s")
        self.templates[args[0]] = unquote(args[1], line)
        self.statics.append(("template", args[0], args[1]))

    def add_regexp(self, args, line):
        if len(args) < 2:
            self.fail(line, "an expression needs its pieces")
        self.declare(line, args[0])
        pieces = []
        for piece in args[1:]:
            if piece.startswith('"'):
                unquote(piece, line)
                pieces.append("QStringLiteral(%s)" % piece)
            elif piece in self.members:
                pieces.append(piece)
            else:
                self.fail(line, "'%s' is no member declared above" % piece)
        pattern = " + ".join(pieces) if len(pieces) > 1 else "QString(%s)" % pieces[0]
        self.statics.append(("QRegExp", args[0], "%s, Qt::CaseSensitive, QRegExp::RegExp" % pattern))

    def add_context(self, args, line):
        self.expect(args, 2, line)
        self.declare(line, args[0])
        if "mqsContextPrefix" not in self.members:
            self.fail(line, "the context prefix comes before the context keys")
        word = "" if args[1] == '""' else args[1]
        self.statics.append(("QString", args[0], 'mqsContextPrefix + QStringLiteral("%s")' % word))

    def check(self):
        names = [name for _, name, _, _, _ in self.types]
        for family, member in FAMILIES.items():
            if member not in self.templates:
                raise TableError("%s: the family template %s is missing" % (TABLE_NAME, member))
            listed = re.match(r"^\^%s\((.*)\)\$$", self.templates[member])
            expected = sorted(name for _, name, _, _, f in self.types if f == family)
            if not listed or sorted(listed.group(1).split("|")) != expected:
                raise TableError("%s: %s does not list exactly the %s types" % (TABLE_NAME, member, family))
        if len(set(names)) != len(names):
            raise TableError("%s: a type name is listed twice" % TABLE_NAME)


def read_table(path):
    vocabulary = Vocabulary()
    for number, text in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        text = text.strip()
        if text and not text.startswith("#"):
            vocabulary.add(TOKEN.findall(text), number)
    vocabulary.check()
    return vocabulary


def enumerator(name):
    return "DT_" + name.upper()


def enum_header(vocabulary):
    lines = [HEADER_NOTE, "#pragma once", "",
             "// The numbers into which the data engine turns schema words.",
             "class XsdEnumTypes", "{", "public:",
             "    // The whiteSpace facet (\"@wsproc\").",
             "    enum N_WHITE_SPACE_PROCESSING", "    {", "        WS_UNDEFINED = -1,"]
    lines += ["        WS_%s = %d," % (word.upper(), number) for word, number in vocabulary.whitespace]
    lines += ["    };", "",
              "    // The built-in type of a value (\"@dataType\"); DT_NONE for a named type.",
              "    enum N_DATA_TYPE_PROCESSING", "    {", "        DT_NONE = 0,"]
    lines += ["        %s = %d," % (enumerator(name), number) for number, name, _, _, _ in vocabulary.types]
    lines += ["    };", "",
              "    // The storage class of a value (\"@storage\"); IDR_NONE for a named type.",
              "    enum N_INTERNAL_DATA_REPRESENTATION", "    {",
              "        IDR_NONE = -1,", "        IDR_STRING = 0,", "        IDR_BOOL = 1,",
              "        IDR_INT = 2,", "        IDR_DOUBLE = 3,", "    };", "};"]
    return "\n".join(lines) + "\n"


DECLARED_TYPES = {"QString": "static const QString", "QChar": "static const QChar",
                  "template": "static const char* const", "QRegExp": "static const QRegExp"}


def tags_header(vocabulary):
    lines = [HEADER_NOTE, "#pragma once", "",
             '#include "DataKeeping/Access/XsdEnumTypes.h"', "",
             "#include <QChar>", "#include <QMap>", "#include <QRegExp>", "#include <QString>", "",
             "// The one vocabulary of the data engine. Engine classes derive from it",
             "// non-publicly and read its statics directly. The statics are made at",
             "// program start; the three maps are filled by the first construction",
             "// (on the GUI thread, during start-up) and only read afterwards.",
             "class XParseWorkTags : public XsdEnumTypes", "{", "public:", "    XParseWorkTags();", ""]
    lines += ["    %s %s;" % (DECLARED_TYPES[kind], member) for kind, member, _ in vocabulary.statics]
    lines += ["", "    static QMap<QString, int> mqmapWhiteSpace;",
              "    static QMap<QString, int> mqmapDataTypeProcessing;",
              "    static QMap<QString, int> mqmapInternalDataPresentation;", "};"]
    return "\n".join(lines) + "\n"


def definition(kind, member, initialiser):
    if kind == "template":
        return "const char* const XParseWorkTags::%s = %s;" % (member, initialiser)
    if kind == "QRegExp":
        return "const QRegExp XParseWorkTags::%s(%s);" % (member, initialiser)
    return "const %s XParseWorkTags::%s = %s;" % (kind, member, initialiser)


def tags_source(vocabulary):
    lines = [HEADER_NOTE, '#include "DataKeeping/Access/XParseWorkTags.h"', ""]
    lines += [definition(*entry) for entry in vocabulary.statics]
    lines += ["", "QMap<QString, int> XParseWorkTags::mqmapWhiteSpace;",
              "QMap<QString, int> XParseWorkTags::mqmapDataTypeProcessing;",
              "QMap<QString, int> XParseWorkTags::mqmapInternalDataPresentation;", "",
              "XParseWorkTags::XParseWorkTags()", "{", "    if (mqmapWhiteSpace.size() < 1) {"]
    lines += ['        mqmapWhiteSpace.insert(QStringLiteral("%s"), WS_%s);' % (word, word.upper())
              for word, _ in vocabulary.whitespace]
    lines += ["    }", "    if (mqmapDataTypeProcessing.size() < 1) {"]
    lines += ["        mqmapDataTypeProcessing.insert(%s, %s);" % (member, enumerator(name))
              for _, name, member, _, _ in vocabulary.types]
    lines += ["    }", "    if (mqmapInternalDataPresentation.size() < 1) {"]
    storage_names = {value: "IDR_" + key.upper() for key, value in STORAGE.items()}
    lines += ["        mqmapInternalDataPresentation.insert(%s, %s);" % (member, storage_names[storage])
              for _, _, member, storage, _ in vocabulary.types]
    lines += ["    }", "}"]
    return "\n".join(lines) + "\n"


def main(arguments):
    if len(arguments) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        vocabulary = read_table(arguments[1])
    except (TableError, ValueError) as error:
        sys.stderr.write("%s\n" % error)
        return 1
    output = Path(arguments[2])
    output.mkdir(parents=True, exist_ok=True)
    (output / "XsdEnumTypes.h").write_text(enum_header(vocabulary), encoding="utf-8")
    (output / "XParseWorkTags.h").write_text(tags_header(vocabulary), encoding="utf-8")
    (output / "XParseWorkTags.cpp").write_text(tags_source(vocabulary), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
