/*
 * Checks ValidatorNode's defaults, addChild and copy assignment by reading its fields directly.
 * When a name is taken, addChild returns false and leaves both the argument and the stored child
 * alone. Otherwise it rewrites the argument's name, path and parent and stores an independent copy
 * in mqhashChildren. A copy made by assignment can have its child table written without touching
 * the source's.
 */
#include "DataKeeping/Access/ValidatorNode.h"

#include <gtest/gtest.h>

namespace {

// Sets the three fields the tests compare; the key index shows which node ended up stored.
ValidatorNode namedNode(const QString& name, const QString& path, int keyIndex)
{
    ValidatorNode node;
    node.mqsName = name;
    node.mqsPath = path;
    node.mDescriptor.miKeyIndex = keyIndex;
    return node;
}

TEST(ValidatorNodeTest, NewNodeHoldsDefaultsAndNoParent)
{
    const ValidatorNode node;
    EXPECT_TRUE(node.mqhashChildren.isEmpty());
    EXPECT_TRUE(node.mqsName.isEmpty());
    EXPECT_TRUE(node.mqsPath.isEmpty());
    EXPECT_EQ(node.mpParent, nullptr);
    EXPECT_FALSE(node.mDescriptor.mbAssigned);
    EXPECT_EQ(node.mDescriptor.miKeyIndex, -1);
}

struct AddChildCase
{
    const char* name;
    const char* existing; // a child stored before, or null
    const char* childName;
    bool added;
};

const AddChildCase kAddChildCases[] = {
    {"intoEmptyTable", nullptr, "b", true},
    {"besideAnotherChild", "c", "b", true},
    {"nameTakenAlready", "b", "b", false},
    {"attributeName", "b", "@id", true},
};

class AddChildTest : public ::testing::TestWithParam<AddChildCase>
{
};

TEST_P(AddChildTest, StoresAnIndependentCopyUnlessTheNameIsTaken)
{
    const AddChildCase& c = GetParam();
    ValidatorNode parent = namedNode("A", "A", 7);
    if (c.existing) {
        // Key index 1 lets the refused case see that this earlier child stayed.
        ValidatorNode first = namedNode("old", "old", 1);
        ASSERT_TRUE(parent.addChild(c.existing, QStringLiteral("A/") + c.existing, first));
    }
    const ValidatorNode otherParent;
    ValidatorNode child = namedNode("before", "before/path", 3);
    // A foreign parent shows whether addChild rewrote the argument's parent.
    child.mpParent = &otherParent;
    const QString childPath = QStringLiteral("A/") + c.childName;

    EXPECT_EQ(parent.addChild(c.childName, childPath, child), c.added);

    // Dereferencing without a check holds because every case leaves an entry under childName:
    // either the new child or the earlier one of the same name.
    const ValidatorNode& stored = *parent.mqhashChildren.constFind(c.childName);
    if (c.added) {
        EXPECT_EQ(child.mpParent, &parent);
        EXPECT_EQ(child.mqsName, c.childName);
        EXPECT_EQ(child.mqsPath, childPath);
        EXPECT_EQ(stored.mDescriptor.miKeyIndex, 3);
        // The stored copy does not follow later changes of the argument.
        child.mDescriptor.miKeyIndex = 99;
        child.mqsName = QStringLiteral("changed");
        EXPECT_EQ(stored.mDescriptor.miKeyIndex, 3);
        EXPECT_EQ(stored.mqsName, c.childName);
        EXPECT_EQ(stored.mqsPath, childPath);
        EXPECT_EQ(stored.mpParent, &parent);
    } else {
        EXPECT_EQ(child.mpParent, &otherParent);
        EXPECT_EQ(child.mqsName, "before");
        EXPECT_EQ(child.mqsPath, "before/path");
        EXPECT_EQ(stored.mDescriptor.miKeyIndex, 1);
        EXPECT_EQ(stored.mqsName, c.existing);
    }
    // There are two entries only when an earlier child had another name: besideAnotherChild gives
    // 2, nameTakenAlready gives 1.
    EXPECT_EQ(parent.mqhashChildren.size(), (c.existing && c.added) ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddChildTest, ::testing::ValuesIn(kAddChildCases),
                         [](const ::testing::TestParamInfo<AddChildCase>& info) { return info.param.name; });

TEST(ValidatorNodeTest, AssignmentCopiesEveryFieldAndSharesNothingAfterAWrite)
{
    ValidatorNode holder;
    ValidatorNode source = namedNode("A", "A", 2);
    source.mDescriptor.mbNode = true;
    source.mpParent = &holder;
    ValidatorNode child = namedNode("", "", 0);
    ASSERT_TRUE(source.addChild("b", "A/b", child));

    ValidatorNode copy;
    // copy starts with defaults, so every field checked below comes from the assignment.
    copy = source;
    EXPECT_EQ(copy.mqsName, "A");
    EXPECT_EQ(copy.mqsPath, "A");
    EXPECT_EQ(copy.mpParent, &holder);
    EXPECT_TRUE(copy.mDescriptor.mbNode);
    EXPECT_EQ(copy.mDescriptor.miKeyIndex, 2);
    ASSERT_EQ(copy.mqhashChildren.keys(), QStringList{"b"});

    // Writing the copy's table leaves the source's children as they were.
    copy.mqhashChildren["b"].mqsPath = QStringLiteral("X/b");
    copy.mqhashChildren.remove("b");
    EXPECT_EQ(source.mqhashChildren.constFind("b")->mqsPath, "A/b");
}

} // namespace
