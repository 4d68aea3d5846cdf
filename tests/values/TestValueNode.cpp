/*
 * Exercises CValueNode as a tree built from nested value sets. Children are held as copies in the
 * array under TAG_CHILDREN. Children() returns a view that edits that array in place, and a whole
 * tree archives and reloads as one record. The tests also pin the archived fields of a fresh node
 * and the modified flag that AddChild sets. They cover the child order, which sorts children and
 * travels with copies, and what IsValidNode demands of the children field.
 */
#include "values/CValueNode.h"

#include "ArchiveHelpers.h"

#include <gtest/gtest.h>

using namespace devadire;
using namespace devadire::test;

namespace {

// Gives a node its ID text, the key that the sorting and lookups below read back.
CValueNode NamedNode(const std::string& name)
{
    CValueNode node;
    node.SetText(CValueNode::TAG_ID, name);
    return node;
}

} // namespace

TEST(ValueNode, FreshNodeArchivesItsFiveFields)
{
    const CValueNode node;
    EXPECT_TRUE(node.IsValidNode());
    EXPECT_FALSE(node.IsModified());
    // The expected bytes fix the whole archived layout of a default node, field order included, so
    // any change to the defaults fails here.
    EXPECT_EQ(StoreBytes(node),
              Hex("02 00 00 00 39 00 00 00 05 00 00 00"
                  "6E 00 01 00 03 00 00 00 02 49 44" // tag 1 "ID"
                  "0A 00 0A 00 01 00 00 00 00" // tag 10 byte 0
                  "02 00 64 00 04 00 00 00 00 00 00 00" // tag 100 empty array
                  "28 00 32 00 04 00 00 00 00 00 00 00" // tag 50 long 0
                  "0A 00 33 00 01 00 00 00 00")); // tag 51 byte 0
}

TEST(ValueNode, ChildrenAndModifiedFlag)
{
    CValueNode root = NamedNode("root");
    CValueNode child = NamedNode("child");
    // AddChild reports success and marks the parent as modified.
    EXPECT_TRUE(root.AddChild(child));
    EXPECT_TRUE(root.IsModified());
    child.SetText(CValueNode::TAG_ID, "changed later"); // the tree holds a copy
    EXPECT_TRUE(root.AddChild(NamedNode("second")));
    ASSERT_EQ(root.ChildCount(), 2u);
    EXPECT_EQ(CValueSet(root.Children().At(0)).GetText(CValueNode::TAG_ID), "child");

    // The view changes the tree itself.
    CValueSet children = root.Children();
    // The node built from the element is edited separately and then assigned back through the
    // view, which writes into root's children array.
    CValueNode grandchildParent(children.At(1));
    grandchildParent.AddChild(NamedNode("grandchild"));
    children.At(1) = grandchildParent;
    EXPECT_EQ(CValueNode(root.Children().At(1)).ChildCount(), 1u);

    root.SetModified(false);
    EXPECT_FALSE(root.IsModified());

    // A whole tree round-trips through one record.
    const auto bytes = StoreBytes(root);
    // Reloading must give a tree that is equal under Compare and byte-identical when it is stored
    // again.
    CArchiveReader reader(bytes);
    CValueNode loaded;
    ASSERT_FALSE(loaded.Load(reader).isError());
    EXPECT_TRUE(loaded.IsValidNode());
    EXPECT_EQ(CTypedValue::Compare(loaded, root), 0);
    EXPECT_EQ(StoreBytes(loaded), StoreBytes(root));

    // InitNode starts over.
    loaded.InitNode();
    EXPECT_EQ(StoreBytes(loaded), StoreBytes(CValueNode()));
}

TEST(ValueNode, SortChildrenWithTheirOrder)
{
    CValueNode root;
    for (const char* name : {"pear", "Apple", "fig"})
        root.AddChild(NamedNode(name));
    // The order compares only the ID fields, and text compares case-sensitively and unsigned, so
    // "Apple" sorts before the lowercase names.
    root.SetChildOrder([](const CTypedValue& a, const CTypedValue& b) {
        return CTypedValue::Compare(CValueSet(a).Get(CValueNode::TAG_ID), CValueSet(b).Get(CValueNode::TAG_ID));
    });
    root.SortChildren();
    std::vector<std::string> names;
    for (size_t index = 0; index < root.ChildCount(); ++index)
        names.push_back(CValueSet(root.Children().At(index)).GetText(CValueNode::TAG_ID));
    EXPECT_EQ(names, (std::vector<std::string>{"Apple", "fig", "pear"}));

    // The order travels with a copy of the tree.
    CValueNode copy = root;
    // The copy places "banana" between "Apple" and "fig" using the order inherited from root,
    // without a new SetChildOrder call.
    copy.AddChild(NamedNode("banana"));
    copy.SortChildren();
    EXPECT_EQ(CValueSet(copy.Children().At(1)).GetText(CValueNode::TAG_ID), "banana");
}

TEST(ValueNode, Validity)
{
    CValueNode node;
    // A text under TAG_CHILDREN makes the node invalid: AddChild then refuses and leaves the text
    // untouched, and the child accessors read zero.
    node.SetText(CValueNode::TAG_CHILDREN, "not an array");
    EXPECT_FALSE(node.IsValidNode());
    EXPECT_FALSE(node.Validate());
    EXPECT_FALSE(node.AddChild(CValueNode()));
    EXPECT_EQ(node.GetText(CValueNode::TAG_CHILDREN), "not an array");
    EXPECT_EQ(node.ChildCount(), 0u);
    EXPECT_EQ(node.Children().Count(), 0u);

    CValueNode withoutChildren;
    // A missing children field is also invalid, but unlike a wrong-typed one, AddChild repairs it.
    withoutChildren.Remove(CValueNode::TAG_CHILDREN);
    EXPECT_FALSE(withoutChildren.IsValidNode());
    EXPECT_TRUE(withoutChildren.AddChild(CValueNode())); // the children array is created
    EXPECT_TRUE(withoutChildren.IsValidNode());

    CValueNode badChild;
    // A long placed inside the children array makes the node invalid, so the elements themselves
    // are checked, not only the array.
    CValueSet::ViewOf(*badChild.Find(CValueNode::TAG_CHILDREN)).SetLong(0, 1);
    EXPECT_FALSE(badChild.IsValidNode());

    // A node built from a plain long is not a set, so it cannot be a valid node.
    CValueNode notASet(CTypedValue::Long(5));
    EXPECT_FALSE(notASet.IsValidNode());
}
