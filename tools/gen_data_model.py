#!/usr/bin/python3
"""Generates the panel's data-key table and its XML schema set.

Usage: gen_data_model.py <description> <source folder> <schema folder>
       gen_data_model.py <description> --review <folder>

Reads the data-model description (Interfaces/DataInterface/DataModel.txt),
checks it and writes AutoGenKeyTable.h/.cpp into the source folder and one
XSD file per document root, plus ProgramKinds.xsd, into the schema folder.
--review writes the same files and a listing of every key path with its id
into one folder.
"""

import re
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

DESCRIPTION_NAME = "Interfaces/DataInterface/DataModel.txt"
KINDS = ("Double", "Dry", "Press", "Single", "Sinter")
KINDS_FILE = "ProgramKinds"
NAMESPACE_PREFIX = "urn:kiln:panel:"
CONTEXT_KEYS = ("@ContextPath", "@ContextFile", "@ContextFileRemoved")
MAX_PATH_LENGTH = 79
MAX_DEPTH = 8
KEY_COUNT = 1512
PATH_CHARACTERS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@/")

# The id blocks of the key table: root word, first id, last id, order.
BLOCKS = (
    ("Desktop", 0, 64, "children"),
    ("DesktopCollection", 65, 70, "children"),
    ("Material", 71, 379, "children"),
    ("_MaterialCollection", 380, 688, "ascending"),
    ("MaterialTemplate", 689, 993, "children"),
    ("_TemplateCollection", 994, 1298, "ascending"),
    ("Settings", 1299, 1476, "children"),
    ("Threshholds", 1477, 1488, "children"),
    ("User", 1489, 1511, "children"),
)
COLLECTIONS = {"_MaterialCollection": "Material", "_TemplateCollection": "MaterialTemplate"}

INNER_FORMS = ("root", "node", "choice", "kind", "loc")
LEAF_FORMS = ("attribute", "element", "lang", "name")
FORMS = INNER_FORMS + LEAF_FORMS + ("context",)
OCCURS = ("1", "0..1", "0..n")
XSD_TYPES = {"bool": "xs:boolean", "int": "xs:int", "double": "xs:double", "text": "xs:string"}


class DescriptionError(Exception):
    pass


def fail(line, text):
    raise DescriptionError("%s:%d: %s" % (DESCRIPTION_NAME, line, text))


def split_fields(line, number):
    """Splits a line at the '|' outside double quotes (a pattern may hold
    an alternation)."""
    fields, field, quoted = [], "", False
    for char in line:
        if char == '"':
            quoted = not quoted
        if char == "|" and not quoted:
            fields.append(field)
            field = ""
        else:
            field += char
    if quoted:
        fail(number, "unbalanced double quote")
    return fields + [field]


class Node:
    """One line of the description: a node of a document tree."""

    FIELDS = ("id", "path", "form", "occurs", "type", "preset", "fixed", "bounds", "length", "pattern",
              "enumeration")

    def __init__(self, fields, line):
        if len(fields) != len(self.FIELDS):
            fail(line, "%d fields expected, %d found" % (len(self.FIELDS), len(fields)))
        self.line = line
        for name, value in zip(self.FIELDS, fields):
            setattr(self, name, value.strip())
        try:
            self.id = int(self.id)
        except ValueError:
            fail(line, "id '%s' is not a number" % self.id)
        self.children = []
        self.check()

    @property
    def name(self):
        return self.path.split("/")[-1]

    @property
    def parent_path(self):
        return self.path.rpartition("/")[0]

    @property
    def is_leaf(self):
        return self.form in LEAF_FORMS

    def check(self):
        if self.form not in FORMS:
            fail(self.line, "unknown form '%s'" % self.form)
        if self.form == "context":
            return
        if self.occurs not in OCCURS:
            fail(self.line, "unknown occurrence '%s'" % self.occurs)
        if self.is_leaf != bool(self.type):
            fail(self.line, "leaves have a type, inner nodes none")
        if self.type and self.type not in XSD_TYPES:
            fail(self.line, "unknown type '%s'" % self.type)
        if self.form == "attribute" and self.occurs != "0..1":
            fail(self.line, "attributes are optional (0..1)")
        if self.preset and self.fixed:
            fail(self.line, "a preset or a fixed value, not both")
        if not self.is_leaf and (self.preset or self.fixed or self.bounds or self.length or self.pattern or
                                 self.enumeration):
            fail(self.line, "inner nodes have no facets")
        for value in (self.preset, self.fixed):
            if value:
                self.literal(value)
        self.bound_words(self.bounds, ("int", "double"))
        self.bound_words(self.length, ("text",))
        if self.pattern and not (len(self.pattern) >= 2 and self.pattern[0] == '"' and self.pattern[-1] == '"'):
            fail(self.line, "a pattern is quoted")

    def check_values(self):
        """A fixed value and a preset keep the leaf's own facets; only an
        empty text preset may break them, and is then no schema default."""
        for value in (self.fixed, self.preset):
            if value and not self.keeps_facets(self.literal(value)):
                if value != '""':
                    fail(self.line, "%s breaks the leaf's own facets" % value)

    @property
    def schema_preset(self):
        if self.preset and self.keeps_facets(self.literal(self.preset)):
            return self.literal(self.preset)
        return None

    def keeps_facets(self, text):
        if self.values and text not in self.values:
            return False
        if self.type in ("int", "double"):
            lower, upper = self.bound_words(self.bounds, ("int", "double"))
            number = float(text)
            return (lower is None or number >= lower) and (upper is None or number <= upper)
        if self.type == "text":
            shortest, longest = self.bound_words(self.length, ("text",))
            if (shortest is not None and len(text) < shortest) or (longest is not None and len(text) > longest):
                return False
            return not self.pattern or re.fullmatch(self.pattern[1:-1], text) is not None
        return True

    def literal(self, value):
        """The value as the XSD writes it; checks its notation against the type."""
        if self.type == "text":
            if len(value) < 2 or value[0] != '"' or value[-1] != '"':
                fail(self.line, "a text value is quoted")
            return value[1:-1]
        if self.type == "bool":
            if value not in ("true", "false"):
                fail(self.line, "a bool value is true or false")
            return value
        try:
            int(value) if self.type == "int" else float(value)
        except ValueError:
            fail(self.line, "'%s' is not a %s" % (value, self.type))
        return value

    def bound_words(self, text, types):
        if not text:
            return (None, None)
        if self.type not in types:
            fail(self.line, "'%s': no such facet for a %s" % (text, self.type))
        lower, dots, upper = text.partition("..")
        if not dots or not (lower or upper):
            fail(self.line, "'%s' is not lower..upper" % text)
        try:
            return (int(lower) if lower else None, int(upper) if upper else None)
        except ValueError:
            fail(self.line, "'%s': bounds are whole numbers" % text)


class Description:
    """The parsed description: enumerations, the program kinds, their
    placements and the seven document trees."""

    def __init__(self, text):
        self.enumerations = {}
        self.placements = []  # (path of the choice node, id offset)
        self.constants = []  # (path, line)
        self.kind_lines = []
        self.document_lines = []
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            fields = split_fields(line, number)
            if fields[0] == "enumeration":
                self.add_enumeration(fields, number)
            elif fields[0] == "place":
                self.add_placement(fields, number)
            elif fields[0] == "constant":
                self.constants.append((fields[1] if len(fields) == 2 else fail(number, "constant|<path>"), number))
            else:
                node = Node(fields, number)
                (self.kind_lines if node.path.split("/")[0] in KINDS else self.document_lines).append(node)
        self.resolve_enumerations()

    def add_enumeration(self, fields, line):
        if len(fields) != 3 or not fields[1] or not fields[2]:
            fail(line, "enumeration|<name>|<value>,<value>...")
        if fields[1] in self.enumerations:
            fail(line, "enumeration '%s' given twice" % fields[1])
        self.enumerations[fields[1]] = fields[2].split(",")

    def add_placement(self, fields, line):
        if len(fields) != 3:
            fail(line, "place|<choice path>|<id offset>")
        try:
            self.placements.append((fields[1], int(fields[2]), line))
        except ValueError:
            fail(line, "the id offset is a number")

    def resolve_enumerations(self):
        for node in self.kind_lines + self.document_lines:
            if node.enumeration.startswith("="):
                name = node.enumeration[1:]
                if name not in self.enumerations:
                    fail(node.line, "unknown enumeration '%s'" % name)
                node.values = self.enumerations[name]
            else:
                node.values = node.enumeration.split(",") if node.enumeration else []
            for value in node.values:
                node.literal('"%s"' % value if node.type == "text" else value)
            node.check_values()

    def documents(self):
        """The document nodes with the kinds placed under their choices, by path."""
        nodes = {}
        for node in self.document_lines:
            if node.path in nodes:
                fail(node.line, "path '%s' given twice" % node.path)
            nodes[node.path] = node
        for path, offset, line in self.placements:
            choice = nodes.get(path)
            if choice is None or choice.form != "choice":
                fail(line, "'%s' is no choice node" % path)
            for kind in self.kind_lines:
                placed = Node([str(kind.id + offset), path + "/" + kind.path] +
                              [getattr(kind, name) for name in Node.FIELDS[2:]], kind.line)
                placed.values = kind.values
                placed.kind_source = kind
                nodes[placed.path] = placed
        return nodes


class Model:
    """The checked trees and the 1512 key paths by id."""

    def __init__(self, description):
        self.description = description
        self.nodes = description.documents()
        self.roots = {}
        self.link_children()
        self.check_kinds()
        self.paths = {}
        for root, first, last, order in BLOCKS:
            ids = self.children_first(root) if order == "children" else self.ascending(root, first)
            self.check_block(root, first, last, ids)
        self.check_paths()
        self.constants = self.resolve_constants()

    def link_children(self):
        """Children in the order of their lines, which is binding."""
        for node in self.nodes.values():
            parent = node.parent_path
            if not parent:
                if node.form != "root":
                    fail(node.line, "a top-level node is a root")
                self.roots[node.path] = node
                continue
            if parent not in self.nodes:
                fail(node.line, "parent '%s' missing" % parent)
            owner = self.nodes[parent]
            if owner.is_leaf:
                fail(node.line, "'%s' is a leaf" % parent)
            if node.form == "context" and owner.form != "root":
                fail(node.line, "context keys belong to a root")
            if (node.form == "kind") != (owner.form == "choice"):
                fail(node.line, "a choice holds the program kinds and nothing else")
            if (node.form in ("lang", "name")) != (owner.form == "loc"):
                fail(node.line, "a localised name holds Lang and Name and nothing else")
            owner.children.append(node)

    def check_kinds(self):
        for node in self.nodes.values():
            if node.form == "choice" and [c.name for c in node.children] != list(KINDS):
                fail(node.line, "a choice holds the five program kinds in order")
            if node.form == "loc" and [(c.name, c.form) for c in node.children] != [("Lang", "lang"), ("Name", "name")]:
                fail(node.line, "a localised name holds Lang, then Name")

    def children_first(self, root_path):
        """Derives the ids of a document block: every node after its
        descendants, children in the description's order, then the root's
        context keys."""
        root = self.roots.get(root_path) or fail(0, "root '%s' missing" % root_path)
        derived = []

        def walk(node):
            for child in node.children:
                if child.form != "context":
                    walk(child)
            derived.append(node)

        walk(root)
        context = [c for c in root.children if c.form == "context"]
        if [c.name for c in context] != list(CONTEXT_KEYS):
            fail(root.line, "the root's context keys are %s" % ", ".join(CONTEXT_KEYS))
        derived += context
        first = derived[0].id
        for offset, node in enumerate(derived):
            if node.id != first + offset:
                fail(node.line, "'%s' has id %d, its place in the tree gives %d" %
                     (node.path, node.id, first + offset))
        return [(node.id, node.path) for node in derived]

    def ascending(self, collection, first):
        document = COLLECTIONS[collection]
        paths = sorted(collection + path[len(document):] for path in self.nodes
                       if path == document or path.startswith(document + "/"))
        return [(first + offset, path) for offset, path in enumerate(paths)]

    def check_block(self, root, first, last, ids):
        if not ids or ids[0][0] != first or ids[-1][0] != last or len(ids) != last - first + 1:
            fail(0, "block '%s' takes %d..%d, the description gives %d..%d" %
                 (root, first, last, ids[0][0] if ids else -1, ids[-1][0] if ids else -1))
        for key_id, path in ids:
            if path.split("/")[0] != root:
                fail(0, "id %d: '%s' lies outside its block '%s'" % (key_id, path, root))
            self.paths[key_id] = path

    def check_paths(self):
        if sorted(self.paths) != list(range(KEY_COUNT)):
            fail(0, "the key ids are not 0..%d" % (KEY_COUNT - 1))
        seen = set()
        for key_id, path in self.paths.items():
            parts = path.split("/")
            if len(path) > MAX_PATH_LENGTH or len(parts) > MAX_DEPTH or "" in parts:
                fail(0, "id %d: '%s' breaks the length or depth limit" % (key_id, path))
            if not set(path) <= PATH_CHARACTERS or "---" in path:
                fail(0, "id %d: '%s' holds a character outside the key alphabet" % (key_id, path))
            if path in seen:
                fail(0, "id %d: '%s' occurs twice" % (key_id, path))
            seen.add(path)
        for root, first, last, order in BLOCKS:
            if order == "ascending":
                block = [self.paths[i] for i in range(first, last + 1)]
                if any(a.encode() >= b.encode() for a, b in zip(block, block[1:])):
                    fail(0, "block '%s' is not in ascending code-unit order" % root)

    def resolve_constants(self):
        by_path = {path: key_id for key_id, path in self.paths.items()}
        constants = []
        names = set()
        for path, line in self.description.constants:
            if path not in by_path:
                fail(line, "constant for the unknown key '%s'" % path)
            name = "kKey" + "".join(part.replace("@", "").replace("_", "") for part in path.split("/"))
            if name in names:
                fail(line, "constant name '%s' taken twice" % name)
            names.add(name)
            constants.append((name, by_path[path], path))
        return constants


def cpp_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def key_table_header(model):
    lines = [
        "// Generated by tools/gen_data_model.py from %s; do not edit." % DESCRIPTION_NAME,
        "#pragma once",
        "",
        "#include <QString>",
        "#include <QtGlobal>",
        "",
        "// The number of data keys; ids run from 0 to kAutoGenKeyCount - 1.",
        "constexpr quint32 kAutoGenKeyCount = %d;" % KEY_COUNT,
        "",
        "// The path of a key id, or \"---\" for an id outside the table. The",
        "// reference stays valid until the program ends; any thread may call.",
        "const QString& autoGenKeyName(quint32 keyId);",
        "",
        "// Ids that modules look up by number.",
    ]
    lines += ["constexpr quint32 %s = %d; // %s" % constant for constant in model.constants]
    return "\n".join(lines) + "\n"


def key_table_source(model):
    lines = [
        "// Generated by tools/gen_data_model.py from %s; do not edit." % DESCRIPTION_NAME,
        '#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"',
        "",
        "namespace {",
        "",
        "// Built entry by entry before main runs; released in descending id order",
        "// at exit.",
        "const QString autoGenKeyTable[kAutoGenKeyCount] = {",
    ]
    lines += ["    QStringLiteral(%s), // %d" % (cpp_string(model.paths[i]), i) for i in range(KEY_COUNT)]
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "const QString& autoGenKeyName(quint32 keyId)",
        "{",
        "    // Made on the first call, once, and released by its exit handler.",
        '    static const QString invalidKey(QStringLiteral("---"));',
        "    if (keyId >= kAutoGenKeyCount)",
        "        return invalidKey;",
        "    return autoGenKeyTable[keyId];",
        "}",
    ]
    return "\n".join(lines) + "\n"


class SchemaWriter:
    """One XSD file: a document root with its named complex types, or the
    types-only file of the program kinds."""

    def __init__(self, name):
        self.name = name
        self.types = []  # (type name, lines)
        self.uses_kinds = False
        self.uses_localisation = False

    @staticmethod
    def type_name(node):
        """Named after the node's path; a program kind's nodes after their
        path below the choice, so both placements share the types."""
        source = getattr(node, "kind_source", node)
        return source.path.replace("/", "_") + "Type"

    def add_complex_type(self, node):
        name = self.type_name(node)
        body = []
        elements = sorted((c for c in node.children if c.form not in ("attribute", "context")),
                          key=lambda c: c.name.encode())
        attributes = sorted((c for c in node.children if c.form == "attribute"), key=lambda c: c.name.encode())
        if node.form == "choice":
            self.uses_kinds = True
            body.append('    <xs:choice minOccurs="1" maxOccurs="1">')
            body += ['      <xs:element name="%s" type="kinds:%s"/>' % (kind.name, kind.name + "Type")
                     for kind in elements]
            body.append("    </xs:choice>")
        elif elements:
            body.append("    <xs:sequence>")
            for child in elements:
                body += ["      " + line for line in self.child_element(child)]
            body.append("    </xs:sequence>")
        for child in attributes:
            body += ["    " + line for line in self.attribute(child)]
        self.types.append((name, ['  <xs:complexType name="%s">' % name] + body + ["  </xs:complexType>"]))
        return name

    def child_element(self, node):
        occurs = {"1": "", "0..1": ' minOccurs="0"', "0..n": ' minOccurs="0" maxOccurs="unbounded"'}[node.occurs]
        if node.form == "loc":
            self.uses_localisation = True
            return ['<xs:element name="%s" type="Localisation"%s/>' % (node.name, occurs)]
        if node.form == "element":
            return self.simple_declaration("element", node, occurs)
        return ['<xs:element name="%s" type="%s"%s/>' % (node.name, self.add_complex_type(node), occurs)]

    def attribute(self, node):
        return self.simple_declaration("attribute", node, ' use="required"' if node.occurs == "1" else "")

    def simple_declaration(self, tag, node, occurs):
        value = ""
        if node.schema_preset is not None:
            value = " default=%s" % quoteattr(node.schema_preset)
        elif node.fixed:
            value = " fixed=%s" % quoteattr(node.literal(node.fixed))
        facets = self.facets(node)
        if not facets:
            return ['<xs:%s name="%s" type="%s"%s%s/>' % (tag, node.name, XSD_TYPES[node.type], occurs, value)]
        return (['<xs:%s name="%s"%s%s>' % (tag, node.name, occurs, value),
                 "  <xs:simpleType>",
                 '    <xs:restriction base="%s">' % XSD_TYPES[node.type]] +
                ["      " + facet for facet in facets] +
                ["    </xs:restriction>", "  </xs:simpleType>", "</xs:%s>" % tag])

    @staticmethod
    def facets(node):
        facets = []
        lower, upper = node.bound_words(node.bounds, ("int", "double"))
        if lower is not None:
            facets.append('<xs:minInclusive value="%d"/>' % lower)
        if upper is not None:
            facets.append('<xs:maxInclusive value="%d"/>' % upper)
        shortest, longest = node.bound_words(node.length, ("text",))
        if shortest is not None:
            facets.append('<xs:minLength value="%d"/>' % shortest)
        if longest is not None:
            facets.append('<xs:maxLength value="%d"/>' % longest)
        if node.pattern:
            facets.append("<xs:pattern value=%s/>" % quoteattr(node.pattern[1:-1]))
        facets += ["<xs:enumeration value=%s/>" % quoteattr(value) for value in node.values]
        return facets

    def localisation_type(self, loc):
        lines = ['  <xs:complexType name="Localisation">']
        for child in loc.children:
            lines += ["    " + line for line in self.attribute(child)]
        return lines + ["  </xs:complexType>"]

    def text(self, root, localisation):
        namespace = NAMESPACE_PREFIX + self.name
        header = [
            '<?xml version="1.0" encoding="UTF-8"?>',
            "<!-- Generated by tools/gen_data_model.py from %s; do not edit. -->" % DESCRIPTION_NAME,
            '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"',
            '           targetNamespace="%s"' % namespace,
            '           xmlns="%s"' % namespace,
        ]
        if self.uses_kinds:
            header.append('           xmlns:kinds="%s%s"' % (NAMESPACE_PREFIX, KINDS_FILE))
        header.append('           elementFormDefault="unqualified">')
        if self.uses_kinds:
            header.append('  <xs:import namespace="%s%s" schemaLocation="%s.xsd"/>' %
                          (NAMESPACE_PREFIX, KINDS_FILE, KINDS_FILE))
        body = []
        if root is not None:
            body.append('  <xs:element name="%s" type="%s"/>' % (root.name, self.type_name(root)))
        for _, lines in self.types:
            body += lines
        if self.uses_localisation:
            body += self.localisation_type(localisation)
        return "\n".join(header + body + ["</xs:schema>"]) + "\n"


def schema_files(model):
    """The schema set: one file per document root and the program kinds'
    types-only file, by file name."""
    localisation = next(n for n in model.nodes.values() if n.form == "loc")
    files = {}
    for root_name, root in sorted(model.roots.items()):
        writer = SchemaWriter(root_name)
        writer.add_complex_type(root)
        files[root_name + ".xsd"] = writer.text(root, localisation)
    kinds = SchemaWriter(KINDS_FILE)
    for kind in model.nodes[model.description.placements[0][0]].children:
        kinds.add_complex_type(kind)
    files[KINDS_FILE + ".xsd"] = kinds.text(None, localisation)
    return files


def review_listing(model):
    return "".join("%d|%s\n" % (key_id, model.paths[key_id]) for key_id in range(KEY_COUNT))


def write_if_changed(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def main(argv):
    review = len(argv) == 4 and argv[2] == "--review"
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    try:
        model = Model(Description(Path(argv[1]).read_text()))
    except DescriptionError as error:
        sys.stderr.write("%s\n" % error)
        return 1
    source_folder = Path(argv[3] if review else argv[2])
    schema_folder = Path(argv[3])
    for folder in (source_folder, schema_folder):
        folder.mkdir(parents=True, exist_ok=True)
    write_if_changed(source_folder / "AutoGenKeyTable.h", key_table_header(model))
    write_if_changed(source_folder / "AutoGenKeyTable.cpp", key_table_source(model))
    for name, text in schema_files(model).items():
        write_if_changed(schema_folder / name, text)
    if review:
        write_if_changed(source_folder / "KeyTable.txt", review_listing(model))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
