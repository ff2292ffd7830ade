/*
 * Checks the configuration key table against a list of id and path pairs kept in the test data.
 * Ids past the table give "---". Within each root group, ids must follow the post-order of the
 * path tree, with the root's three context keys last.
 */
#include "module_if/OvenConfiguration/ConfigKeyTable.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// id -> path, as transcribed independently of the key table.
QMap<unsigned, QString> expectedPaths()
{
    // Lines starting with '#' and blank lines are skipped; every other line must be "id path",
    // split on one space. The EXPECTs report a bad line but go on reading. A duplicate id replaces
    // the earlier path, so the map is then smaller than the table.
    QMap<unsigned, QString> paths;
    QFile file(QStringLiteral(KILN_CONFIG_TEST_DATA "/expected_key_paths.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(' ');
        EXPECT_EQ(fields.size(), 2) << line.toStdString();
        paths.insert(fields.value(0).toUInt(), fields.value(1));
    }
    return paths;
}

TEST(ConfigKeyTable, EveryIdHasItsPath)
{
    const QMap<unsigned, QString> expected = expectedPaths();
    ASSERT_EQ(unsigned(expected.size()), kConfigKeyCount);
    for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry)
        EXPECT_EQ(configKeyName(entry.key()).toStdString(), entry.value().toStdString()) << "id " << entry.key();
}

TEST(ConfigKeyTable, UnknownIdsGiveDashes)
{
    // Id 333 still has a name, while 334 and the largest unsigned value both give "---".
    EXPECT_EQ(configKeyName(333), "ExtOp/Run/DateFirstRun");
    EXPECT_EQ(configKeyName(334), "---");
    EXPECT_EQ(configKeyName(static_cast<unsigned>(-1)), "---");
}

// Node of the schema tree that the ids of a group are numbered over.
struct SchemaNode
{
    QString path;
    // QMap orders QString keys by code units, so "Z" comes before "a".
    QMap<QString, SchemaNode> children; // ordered by code units
};

void postOrder(const SchemaNode& node, QStringList& order)
{
    for (const SchemaNode& child : node.children)
        postOrder(child, order);
    order.append(node.path);
}

// Inside a group every child comes before its parent, children in code-unit
// order of their names; the root's context keys follow the root.
TEST(ConfigKeyTable, GroupsAreNumberedInPostOrder)
{
    // Builds one tree per root from the table's own paths. Paths containing '@' keep their place
    // in the table order but stay out of the tree, because the expected order appends them after
    // the post-order.
    for (const QString root : {"Factory", "User", "CU", "Op", "Rev"}) {
        QStringList tableOrder;
        SchemaNode top{root, {}};
        for (unsigned id = 0; id < kConfigKeyCount; ++id) {
            const QString path = configKeyName(id);
            if (path != root && !path.startsWith(root + '/'))
                continue;
            tableOrder.append(path);
            if (path.contains('@'))
                continue;
            SchemaNode* node = &top;
            const QStringList names = path.split('/');
            for (int level = 1; level < names.size(); ++level) {
                // operator[] creates a missing child. Its path is then set to the names up to this
                // level, e.g. "Factory/Config" at level 1.
                SchemaNode& child = node->children[names.at(level)];
                child.path = names.mid(0, level + 1).join('/');
                node = &child;
            }
        }
        QStringList order;
        postOrder(top, order);
        order << root + "/@ContextPath" << root + "/@ContextFile" << root + "/@ContextFileRemoved";
        EXPECT_EQ(tableOrder, order) << root.toStdString();
    }
}

} // namespace
