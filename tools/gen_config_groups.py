#!/usr/bin/python3
"""Generates the oven board's configuration group classes and key-name table.

Usage: gen_config_groups.py <key table> <output folder>

Writes AutoGenIf_<root>.h/.cpp for every group of the key table and
ConfigKeyNames.cpp with the key paths by id.
"""

import sys
from pathlib import Path

TABLE_NAME = "module_if/OvenConfiguration/ConfigKeys.txt"
SOURCE_FOLDER = "module_if/OvenConfiguration/Generated"
CPP_TYPES = {"int": "int", "bool": "bool", "double": "double", "text": "QString"}
HANDLINGS = {"clamped": "Clamped", "default": "Default", "unchecked": "Unchecked"}
SLOT_KINDS = ("single", "list", "count")
ALL_KINDS = SLOT_KINDS + ("node", "root", "context")


class TableError(Exception):
    pass


class Key:
    def __init__(self, fields, line):
        fields = fields + [""] * (8 - len(fields))
        self.line = line
        self.id = int(fields[0])
        self.path = fields[1]
        self.kind = fields[2]
        self.type = fields[3]
        self.default = fields[4]
        self.range = fields[5]
        self.handling = fields[6]
        self.static_name = fields[7]
        self.count = None  # the outermost count that bounds a list key
        self.bounded = []  # list keys bounded by a count
        self.check()

    def fail(self, text):
        raise TableError("%s:%d: %s" % (TABLE_NAME, self.line, text))

    def check(self):
        if self.kind not in ALL_KINDS:
            self.fail("unknown kind '%s'" % self.kind)
        if self.kind in SLOT_KINDS and self.type not in CPP_TYPES:
            self.fail("unknown type '%s'" % self.type)
        if self.kind == "count" and self.type != "int":
            self.fail("a count is an int")
        if self.range and self.type != "int":
            self.fail("only int keys have a range")
        if bool(self.range) != bool(self.handling):
            self.fail("a range needs its handling and a handling its range")
        if self.handling and self.handling not in HANDLINGS:
            self.fail("unknown handling '%s'" % self.handling)
        if self.handling == "default" and "=" not in self.range:
            self.fail("the default handling needs a default word")

    def relative(self, group):
        prefix = group.node_path + "/"
        return self.path[len(prefix):] if self.path.startswith(prefix) else ""

    def member(self, group):
        elements = self.relative(group).split("/") if self.relative(group) else [self.path.split("/")[-1]]
        name = "m" + "".join(elements)
        return name + "Count" if self.kind == "count" else name

    def range_type(self):
        if not self.range:
            return None
        handling = "RangeHandling::" + HANDLINGS[self.handling]
        words = "ConfigBoundsDefault" if "=" in self.range else "ConfigBounds"
        return "%s<%s>" % (words, handling)

    def range_words(self):
        bounds, _, default = self.range.partition("=")
        lower, _, upper = bounds.partition("..")
        words = [lower, upper] + ([default] if default else [])
        try:
            for word in words:
                int(word)
        except ValueError:
            self.fail("range '%s' is not lower..upper[=default]" % self.range)
        return "{" + ", ".join(words) + "}"

    def initial(self):
        try:
            return self.literal()
        except ValueError:
            self.fail("default '%s' is not a %s" % (self.default, self.type))

    def literal(self):
        if self.kind == "count":
            return "0"
        if self.type == "text":
            if len(self.default) < 2 or self.default[0] != '"' or self.default[-1] != '"':
                self.fail("a text default is quoted")
            text = self.default[1:-1].replace("\\", "\\\\").replace('"', '\\"')
            return 'QStringLiteral("%s")' % text
        if self.type == "bool" and self.default not in ("true", "false"):
            self.fail("a bool default is true or false")
        if self.type == "int":
            int(self.default)
        if self.type == "double":
            float(self.default)
        return self.default

    def slot_type(self, group):
        value_type = CPP_TYPES[self.type]
        range_type = self.range_type()
        if self.kind == "list":
            arguments = [value_type, "kListCapacity"] + ([range_type] if range_type else [])
            return "ConfigList<%s>" % ", ".join(arguments)
        return "ConfigValue<%s>" % ", ".join([value_type] + ([range_type] if range_type else []))

    def initialiser(self):
        if self.range:
            return "{%s, %s}" % (self.initial(), self.range_words())
        return "{%s}" % self.initial()


class Group:
    def __init__(self, fields, line):
        fields = fields + [""] * (6 - len(fields))
        self.line = line
        self.root = fields[1]
        self.node = fields[2]
        self.capacity = int(fields[3] or 0)
        self.node_static = fields[4] or "mqsKey" + self.node
        self.handler_lines = [int(x) for x in fields[5].split(",")] if fields[5] else None
        self.keys = []
        if self.handler_lines is not None and len(self.handler_lines) != 3:
            raise TableError("%s:%d: three handler lines expected" % (TABLE_NAME, line))

    @property
    def node_path(self):
        return self.root + "/" + self.node

    @property
    def group_class(self):
        return "AutoGenIf_" + self.root + self.node

    @property
    def root_class(self):
        return "AutoGenIf_" + self.root

    def slots(self):
        return [key for key in self.keys if key.kind in SLOT_KINDS]

    def link_lists(self):
        counts = sorted((key for key in self.keys if key.kind == "count"), key=lambda key: key.path.count("/"))
        for key in self.keys:
            if key.kind != "list":
                continue
            owners = [count for count in counts if key.path.startswith(count.path + "/")]
            if not owners:
                key.fail("a list key lies below a count")
            key.count = owners[0]
            owners[0].bounded.append(key)
        if any(count.bounded for count in counts) and self.capacity <= 0:
            raise TableError("%s:%d: a group with lists needs a list capacity" % (TABLE_NAME, self.line))

    def reading_order(self):
        """Keys in id order, every count right before the first key below it."""

        def position(key):
            if key.kind != "count":
                return (key.id, 0)
            below = [other.id for other in self.slots() if other.path.startswith(key.path + "/")]
            return (min(below + [key.id]), -1000 + key.path.count("/"))

        return sorted(self.slots(), key=position)

    def declaration_order(self):
        order = self.reading_order()
        return [key for key in order if key.kind == "single"] + [key for key in order if key.kind != "single"]

    def child_statics(self):
        names = {}
        for key in self.keys:
            relative = key.relative(self)
            if not relative:
                continue
            child = relative.split("/")[0]
            static = key.static_name if key.static_name and "/" not in relative else "mqsKey" + child
            names.setdefault(child, static)
        return sorted(names.items(), key=lambda item: item[1])


def read_table(path):
    groups = []
    for number, text in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), start=1):
        if not text.strip() or text.startswith("#"):
            continue
        fields = text.split("|")
        if fields[0] == "group":
            groups.append(Group(fields, number))
        elif not groups:
            raise TableError("%s:%d: key before the first group" % (TABLE_NAME, number))
        else:
            groups[-1].keys.append(Key(fields, number))
    keys = [key for group in groups for key in group.keys]
    if [key.id for key in keys] != list(range(len(keys))):
        raise TableError("%s: key ids must run from 0 in steps of one" % TABLE_NAME)
    for group in groups:
        for key in group.keys:
            if not key.path.startswith(group.root + "/") and key.path != group.root:
                key.fail("path outside the group's root '%s'" % group.root)
        group.link_lists()
        for key in group.slots():
            key.initialiser()
        members = [key.member(group) for key in group.slots()]
        if len(set(members)) != len(members):
            raise TableError("%s: group %s has two slots of one name" % (TABLE_NAME, group.root))
    return groups, keys


def header(group):
    lines = [
        "// Generated from %s by tools/gen_config_groups.py. Do not edit." % TABLE_NAME,
        "#pragma once",
        "",
        '#include "module_if/OvenConfiguration/AutoGenCommonBase.h"',
        '#include "module_if/OvenConfiguration/ConfigRange.h"',
        '#include "module_if/OvenConfiguration/ConfigSlot.h"',
        "",
        "#include <QString>",
        "",
        "// The configuration group %s: one slot per key of the file." % group.node_path,
        "class %s : public AutoGenCommonBase" % group.group_class,
        "{",
        "public:",
    ]
    if group.capacity > 0:
        lines += ["    static constexpr int kListCapacity = %d;" % group.capacity, ""]
    lines += [
        "    explicit %s(OvenConfiguration* owner);" % group.group_class,
        "",
        "    // Tree to slots, after the file has been read.",
        "    bool retrieve();",
        "    // Changed slots to tree, before the file is written.",
        "    bool serialise();",
        "    // Every slot to tree.",
        "    bool writeDefaults();",
        "",
    ]
    lines += ["    static const QString %s;" % static for _, static in group.child_statics()]
    lines.append("")
    for key in group.declaration_order():
        comment = "    // %s (%d)" % (key.path, key.id)
        if key.kind == "count":
            comment += ", number of entries"
        if key.kind == "list":
            comment += ", one entry per element of %s" % key.count.path
        if key.range:
            comment += ", %s outside its range" % key.handling
        lines.append(comment)
        lines.append("    %s %s%s;" % (key.slot_type(group), key.member(group), key.initialiser()))
    lines += [
        "};",
        "",
        "class %s : public %s" % (group.root_class, group.group_class),
        "{",
        "public:",
        "    using %s::%s;" % (group.group_class, group.group_class),
        "",
        "    static const QString mqsKey%s;" % group.root,
        "    static const QString %s;" % group.node_static,
        "};",
    ]
    return "\n".join(lines) + "\n"


class SourceWriter:
    def __init__(self):
        self.lines = []

    def add(self, *lines):
        self.lines.extend(lines)

    def handler(self, group, operation):
        """The catch block; its line is reported unless the table fixes it."""
        line = "__LINE__"
        if group.handler_lines is not None:
            line = str(group.handler_lines[("retrieve", "serialise", "writeDefaults").index(operation)])
        self.add("    } catch (...) {",
                 '        return reportException(kSourceName, %s, "%s");' % (line, group.group_class),
                 "    }")


def source(group):
    out = SourceWriter()
    out.add("// Generated from %s by tools/gen_config_groups.py. Do not edit." % TABLE_NAME,
            '#include "%s/%s.h"' % (SOURCE_FOLDER, group.root_class),
            "",
            "namespace {",
            'const char* const kSourceName = "%s/%s";' % (SOURCE_FOLDER, group.root_class),
            "} // namespace",
            "")
    for child, static in group.child_statics():
        out.add('const QString %s::%s = QStringLiteral("%s");' % (group.group_class, static, child))
    out.add('const QString %s::mqsKey%s = QStringLiteral("%s");' % (group.root_class, group.root, group.root),
            'const QString %s::%s = QStringLiteral("%s");' % (group.root_class, group.node_static, group.node),
            "",
            "%s::%s(OvenConfiguration* owner)" % (group.group_class, group.group_class),
            "    : AutoGenCommonBase(owner)",
            "{",
            "}",
            "")

    out.add("bool %s::retrieve()" % group.group_class, "{", "    try {")
    for key in group.reading_order():
        member = key.member(group)
        if key.kind == "single":
            out.add("        readValue(%s, %d);" % (member, key.id))
        elif key.kind == "count":
            capacity = "kListCapacity" if key.bounded else "0"
            out.add("        readCount(%s, %d, %s);" % (member, key.id, capacity))
        else:
            out.add("        readList(%s, %d, %s.value);" % (member, key.id, key.count.member(group)))
    out.add("        mbValid = true;", "        return true;")
    out.handler(group, "retrieve")
    out.add("}", "")

    for operation, always in (("serialise", "false"), ("writeDefaults", "true")):
        out.add("bool %s::%s()" % (group.group_class, operation), "{", "    try {")
        if operation == "writeDefaults":
            out.add('        ensureRootMember(QStringLiteral("%s"));' % group.root)
        for key in group.reading_order():
            member = key.member(group)
            if key.kind == "single":
                out.add("        writeValue(%s, %d, %s);" % (member, key.id, always))
            elif key.kind == "list":
                out.add("        writeList(%s, %d, %s.value, %s);" % (member, key.id, key.count.member(group), always))
        out.add("        mbValid = true;", "        return true;")
        out.handler(group, operation)
        out.add("}", "")
    return "\n".join(out.lines)


def key_names(keys):
    lines = [
        "// Generated from %s by tools/gen_config_groups.py. Do not edit." % TABLE_NAME,
        '#include "module_if/OvenConfiguration/ConfigKeyTable.h"',
        "",
        "static_assert(kConfigKeyCount == %d, \"the key table holds %d keys\");" % (len(keys), len(keys)),
        "",
        "const QString configKeyTable[kConfigKeyCount] = {",
    ]
    lines += ['    QStringLiteral("%s"), // %d' % (key.path, key.id) for key in keys]
    lines.append("};")
    return "\n".join(lines) + "\n"


def main(arguments):
    if len(arguments) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        groups, keys = read_table(arguments[1])
    except (TableError, ValueError) as error:
        sys.stderr.write("%s\n" % error)
        return 1
    output = Path(arguments[2])
    output.mkdir(parents=True, exist_ok=True)
    for group in groups:
        (output / (group.root_class + ".h")).write_text(header(group), encoding="utf-8")
        (output / (group.root_class + ".cpp")).write_text(source(group), encoding="utf-8")
    (output / "ConfigKeyNames.cpp").write_text(key_names(keys), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
