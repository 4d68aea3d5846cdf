/*
 * Lays out and reads the record shape of CValueNode on top of CValueSet's tag lookup. InitNode
 * writes the five standard elements in a fixed order. Children live in the element at
 * TAG_CHILDREN. They are read directly through its ArrayData, or edited through a CValueSet view
 * attached to its storage, so changes made through the view land in this node itself. When the
 * children element is missing or is not an array, the accessors return 0, false or a set without
 * storage.
 */
#include "values/CValueNode.h"

namespace devadire {

CValueNode::CValueNode()
{
    InitNode();
}

CValueNode::CValueNode(const CTypedValue& value)
    : CValueSet(value)
{ }

void CValueNode::InitNode()
{
    // Clear() keeps the tag; the set stays attached if it is a view.
    if (Type() != ValueType::Array || !ArrayData())
        SetType(ValueType::Array);
    RemoveAt(0, Count());
    // Append mode is enough because the set was just emptied; it also fixes the element order that
    // the header documents.
    SetText(TAG_ID, "ID", SetMode::Append);
    SetByte(TAG_MODIFIED, 0, SetMode::Append);
    Set(TAG_CHILDREN, CTypedValue::Array(), SetMode::Append);
    SetLong(TAG_SORT_COLUMN, 0, SetMode::Append);
    SetByte(TAG_SORT_DIRECTION, 0, SetMode::Append);
}

void CValueNode::SetModified(bool modified)
{
    SetByte(TAG_MODIFIED, modified ? 1 : 0);
}

bool CValueNode::IsModified() const
{
    return GetByte(TAG_MODIFIED, 0) != 0;
}

const CTypedValue* CValueNode::ChildrenValue() const
{
    const CTypedValue* children = Find(TAG_CHILDREN);
    return children && children->Type() == ValueType::Array ? children : nullptr;
}

bool CValueNode::AddChild(const CTypedValue& node)
{
    // Set below may push_back and reallocate the element vector, which would leave a reference
    // into this tree dangling.
    CTypedValue copy(node); // `node` may be part of this tree
    const CTypedValue* existing = Find(TAG_CHILDREN);
    if (existing && existing->Type() != ValueType::Array)
        return false;
    if (!existing)
        Set(TAG_CHILDREN, CTypedValue::Array());
    SetModified(true);
    // Find is called again because the pointer from the earlier lookup may be stale after Set
    // added an element. The view shares storage with that element, so Append writes into this
    // node.
    CValueSet children = ViewOf(*Find(TAG_CHILDREN));
    children.Append(copy);
    return true;
}

size_t CValueNode::ChildCount() const
{
    const CTypedValue* children = ChildrenValue();
    const ArrayStorage* array = children ? children->ArrayData() : nullptr;
    return array ? array->elements.size() : 0;
}

CValueSet CValueNode::Children()
{
    CTypedValue* children = Find(TAG_CHILDREN);
    if (children && children->Type() == ValueType::Array)
        return ViewOf(*children);
    CValueSet none(TAG_CHILDREN);
    none.Detach(); // an array without storage: nothing to see, nothing shared
    return none;
}

void CValueNode::SetChildOrder(CompareRoutine compare)
{
    if (CTypedValue* children = Find(TAG_CHILDREN); children && children->Type() == ValueType::Array)
        ViewOf(*children).SetCompareRoutine(std::move(compare));
}

void CValueNode::SortChildren()
{
    // Sort uses the compare routine kept with the children array (see SetChildOrder); an element
    // at this tag that is not an array is left as it is.
    if (CTypedValue* children = Find(TAG_CHILDREN))
        children->Sort();
}

bool CValueNode::IsValidNode() const
{
    if (Type() != ValueType::Array || !ArrayData())
        return false;
    const CTypedValue* children = ChildrenValue();
    const ArrayStorage* array = children ? children->ArrayData() : nullptr;
    if (!array)
        return false;
    // Children are checked only for being arrays; their own node layout is not checked
    // recursively.
    for (const CTypedValue& child : array->elements) {
        if (child.Type() != ValueType::Array)
            return false;
    }
    return true;
}

} // namespace devadire
