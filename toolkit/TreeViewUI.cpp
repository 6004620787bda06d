/*
 * Keeps a tree of nodes and the flat row list of a list control in step. Each CTreeViewUI row is a
 * node, and a node's descendants follow it as consecutive rows in depth-first order. A detached
 * node owns its children; once its rows are placed in a tree, SetTree hands ownership over. Adding
 * a child to a node that is in a tree works out where its subtree's rows start and calls
 * InsertNodeRows. Removal goes through the tree, so the parent's child list and the rows change
 * together, and expanding or collapsing a node rechecks the rows below it.
 */
#include "toolkit/TreeViewUI.h"

#include <algorithm>

namespace zenvo::toolkit {

// --- CTreeNodeUI -----------------------------------------------------------------------------------

CTreeNodeUI::~CTreeNodeUI() {
  // Only a node never placed in a tree deletes its children here; after SetTree the tree holds
  // them.
  if (m_ownsChildren) {
    for (CTreeNodeUI* child : m_children) delete child;
  }
}

bool CTreeNodeUI::Add(CControlUI* control) {
  // A TreeNode becomes a child node, not a control inside this node's layout; any other control
  // goes to the element's own container.
  if (auto* node = dynamic_cast<CTreeNodeUI*>(control)) return AddChildNode(node);
  return CListContainerElementUI::Add(control);
}

bool CTreeNodeUI::AddAt(CControlUI* control, int index) {
  if (auto* node = dynamic_cast<CTreeNodeUI*>(control)) return AddChildNodeAt(node, index);
  return CListContainerElementUI::AddAt(control, index);
}

bool CTreeNodeUI::AddChildNode(CTreeNodeUI* node) {
  return AddChildNodeAt(node, GetCountChild());
}

bool CTreeNodeUI::AddChildNodeAt(CTreeNodeUI* node, int index) {
  // A node already linked anywhere (parent node, tree or container) is refused, so a node sits in
  // one place only.
  if (!node || node == this || node->m_parentNode || node->m_tree || node->GetParent()) return false;
  // Walk up the ancestors: adding an ancestor as a child would make a cycle, e.g. a root added
  // under its own grandchild.
  for (const CTreeNodeUI* up = this; up; up = up->m_parentNode) {
    if (up == node) return false;
  }
  // Out-of-range indexes are clamped: -1 inserts first and any large value appends.
  index = std::clamp(index, 0, GetCountChild());
  int row = -1;
  if (m_tree) {
    // Before the child now at `index`, or after the rows of the last child (or this node).
    if (index < GetCountChild()) {
      row = m_tree->GetItemIndex(m_children[index]);
    } else if (const CTreeNodeUI* last = GetCountChild() > 0 ? m_children.back() : nullptr) {
      // The new subtree goes after the last child's whole subtree: a last child at row 4 with 2
      // descendants holds rows 4-6, so the new node starts at row 7.
      row = m_tree->GetItemIndex(last) + 1 + last->GetDescendantCount();
    } else {
      row = m_tree->GetItemIndex(this) + 1;
    }
  }
  // The child is linked before its rows go in, because InsertNodeRows walks this parent chain
  // through IsShownInTree.
  m_children.insert(m_children.begin() + index, node);
  node->m_parentNode = this;
  // If the tree refuses the rows, the link is undone so the node stays detached and still belongs
  // to the caller.
  if (m_tree && !m_tree->InsertNodeRows(node, row)) {
    m_children.erase(m_children.begin() + index);
    node->m_parentNode = nullptr;
    return false;
  }
  return true;
}

bool CTreeNodeUI::RemoveChildNode(CTreeNodeUI* node) {
  const int index = GetChildIndex(node);
  if (index < 0) return false;
  // In a tree, the tree unlinks the node from this parent and removes all its rows.
  if (m_tree) return m_tree->Remove(node);
  m_children.erase(m_children.begin() + index);
  // Detached: this node owns the child, whose destructor then deletes its own children.
  delete node;
  return true;
}

CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const {
  return index >= 0 && index < GetCountChild() ? m_children[index] : nullptr;
}

int CTreeNodeUI::GetChildIndex(const CTreeNodeUI* node) const {
  const auto it = std::find(m_children.begin(), m_children.end(), node);
  return it == m_children.end() ? -1 : static_cast<int>(it - m_children.begin());
}

int CTreeNodeUI::GetTreeLevel() const {
  int level = 0;
  // Counts parent links, so a child of a root is level 1.
  for (const CTreeNodeUI* up = m_parentNode; up; up = up->m_parentNode) ++level;
  return level;
}

int CTreeNodeUI::GetDescendantCount() const {
  int count = 0;
  // Each child counts itself plus its own subtree; e.g. two children, one of them with three
  // children, give 2 + 3 = 5.
  for (const CTreeNodeUI* child : m_children) count += 1 + child->GetDescendantCount();
  return count;
}

void CTreeNodeUI::SetExpanded(bool expanded) {
  if (m_expanded == expanded) return;
  m_expanded = expanded;
  // Only the rows below change visibility; this node's own row stays as it was.
  if (m_tree) m_tree->UpdateRowsBelow(this);
}

bool CTreeNodeUI::IsShownInTree() const {
  for (const CTreeNodeUI* up = m_parentNode; up; up = up->m_parentNode) {
    // One collapsed ancestor at any depth hides the node; the node's own expanded flag plays no
    // part.
    if (!up->m_expanded) return false;
  }
  return true;
}

void CTreeNodeUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "expanded") {
    SetExpanded(ParseBool(value, true));
  } else if (name == "itemattr") {
    ApplyAttributeList(value);
  } else {
    CListContainerElementUI::SetAttribute(name, value);
  }
}

void CTreeNodeUI::SetTree(CTreeViewUI* tree) {
  m_tree = tree;
  // From now on the tree's rows own the node and its children.
  m_ownsChildren = false;
}

// --- CTreeViewUI -----------------------------------------------------------------------------------

bool CTreeViewUI::Add(CControlUI* control) {
  return AddAt(control, GetCount());
}

bool CTreeViewUI::AddAt(CControlUI* control, int index) {
  auto* node = dynamic_cast<CTreeNodeUI*>(control);
  if (!node) return CListUI::AddAt(control, index);
  if (node->m_parentNode || node->m_tree || index < 0 || index > GetCount()) return false;
  // A root node never splits another node from its children.
  while (index < GetCount()) {
    auto* at = dynamic_cast<CTreeNodeUI*>(GetItemAt(index));
    if (!at || !at->m_parentNode) break;
    ++index;
  }
  return InsertNodeRows(node, index);
}

bool CTreeViewUI::InsertNodeRows(CTreeNodeUI* node, int row) {
  // Visibility comes from the ancestors' expanded flags and is set before the row is added.
  node->SetInternVisible(node->IsShownInTree());
  if (!CListUI::AddAt(node, row)) return false;
  // Ownership passes to the tree only once the row is in.
  node->SetTree(this);
  int next = row + 1;
  // Each child's subtree takes 1 + its descendant count rows, so the next sibling starts right
  // after them.
  for (CTreeNodeUI* child : node->m_children) {
    InsertNodeRows(child, next);
    next += 1 + child->GetDescendantCount();
  }
  return true;
}

bool CTreeViewUI::Remove(CControlUI* control) {
  auto* node = dynamic_cast<CTreeNodeUI*>(control);
  if (!node) return CListUI::Remove(control);
  if (node->m_tree != this) return false;
  if (CTreeNodeUI* parent = node->m_parentNode) {
    // Unlinked first, so the parent's descendant count no longer includes this subtree.
    parent->m_children.erase(parent->m_children.begin() + parent->GetChildIndex(node));
    node->m_parentNode = nullptr;
  }
  // The node's rows are the node and the next GetDescendantCount() rows; remove from the end.
  const int first = GetItemIndex(node);
  // Removing from the last row back keeps the rows still to go from shifting; e.g. a node at row 3
  // with 2 descendants removes rows 5, 4 and 3.
  for (int row = first + node->GetDescendantCount(); row >= first; --row) RemoveRow(row);
  return true;
}

CTreeNodeUI* CTreeViewUI::FindNodeByTag(std::uintptr_t tag) const {
  // Row order, so a root's subtree is searched before the next root, and the first match wins.
  for (int i = 0; i < GetCount(); ++i) {
    auto* node = dynamic_cast<CTreeNodeUI*>(GetItemAt(i));
    if (node && node->GetTag() == tag) return node;
  }
  return nullptr;
}

void CTreeViewUI::OnItemClick(CControlUI* element) {
  if (auto* node = dynamic_cast<CTreeNodeUI*>(element)) node->SetExpanded(!node->IsExpanded());
  CListUI::OnItemClick(element);
}

void CTreeViewUI::UpdateRowsBelow(CTreeNodeUI* node) {
  const int first = GetItemIndex(node);
  const int count = node->GetDescendantCount();
  // Each row's visibility is rebuilt from all of its ancestors, so rows under a collapsed inner
  // node stay hidden when an outer node expands.
  for (int row = first + 1; row <= first + count; ++row) {
    auto* below = dynamic_cast<CTreeNodeUI*>(GetItemAt(row));
    if (below) below->SetInternVisible(below->IsShownInTree());
  }
  // One relayout after every row has changed.
  GetList()->Relayout();
}

}  // namespace zenvo::toolkit
