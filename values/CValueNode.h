#pragma once

#include "values/CValueSet.h"

namespace devadire {

// A value set used as a node of a tree: an identifier, a modified flag, the children (each a node
// record itself) and the sort column and direction of a list showing the children. A whole tree
// archives as one type-2 record.
class CValueNode : public CValueSet
{
public:
    static constexpr ValueTag TAG_ID = 1; // text: the node's identifier or name
    static constexpr ValueTag TAG_MODIFIED = 10; // byte: 1 once a child was added, cleared on save
    static constexpr ValueTag TAG_CHILDREN = 100; // array of node records
    static constexpr ValueTag TAG_SORT_COLUMN = 50; // long
    static constexpr ValueTag TAG_SORT_DIRECTION = 51; // byte

    // A fresh node (see InitNode).
    CValueNode();
    // A deep copy of any typed value, taken as it is (check IsValidNode before trusting it).
    explicit CValueNode(const CTypedValue& value);

    // Clears the set and writes, in this order: tag 1 text "ID", tag 10 byte 0, tag 100 an empty
    // array, tag 50 long 0, tag 51 byte 0.
    void InitNode();

    void SetModified(bool modified);
    bool IsModified() const;

    // Sets the modified flag and appends a copy of `node` to the children. A node without a
    // children element gets one; false (and no change) when the element at tag 100 is not an
    // array.
    bool AddChild(const CTypedValue& node);
    size_t ChildCount() const;
    // A view on the children array (see CValueSet::Attach): valid while this node and its
    // element at tag 100 exist unchanged. A set without storage if the node has no children
    // array.
    CValueSet Children();
    // The compare routine that SortChildren uses; it is kept with the children array.
    void SetChildOrder(CompareRoutine compare);
    void SortChildren();

    // True only for an array with storage that has an element at tag 100 which is an array with
    // storage, and every child of which is an array.
    bool IsValidNode() const;
    bool Validate() const override { return IsValidNode(); }

private:
    const CTypedValue* ChildrenValue() const;
};

} // namespace devadire
