// Trees of skins: CTreeViewUI ("TreeView") is a list whose rows are CTreeNodeUI ("TreeNode")
// nodes. A node holds controls (usually built from an item skin) and child nodes shown as the
// rows below it while it is expanded. A click on a node toggles it, selects it and sends
// "itemclick" with the node as sender.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/ListUI.h"

namespace zenvo::toolkit {

class CTreeViewUI;

class CTreeNodeUI : public CListContainerElementUI {
 public:
  static constexpr const char* kKind = "TreeNode";
  CTreeNodeUI() = default;
  ~CTreeNodeUI() override;
  std::string GetClass() const override { return kKind; }

  // Controls go into the node; a TreeNode added here becomes its last child node.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;

  // Child nodes. A node not yet in a tree owns its children; once in a tree, the tree does.
  bool AddChildNode(CTreeNodeUI* node);
  bool AddChildNodeAt(CTreeNodeUI* node, int index);
  // Removes and destroys the child node with its own children.
  bool RemoveChildNode(CTreeNodeUI* node);
  int GetCountChild() const { return static_cast<int>(m_children.size()); }
  CTreeNodeUI* GetChildNode(int index) const;
  int GetChildIndex(const CTreeNodeUI* node) const;
  CTreeNodeUI* GetParentNode() const { return m_parentNode; }
  CTreeViewUI* GetTreeView() const { return m_tree; }
  // 0 for a root node.
  int GetTreeLevel() const;
  // Nodes below this one, at every depth.
  int GetDescendantCount() const;

  // An expanded node shows its children (nodes start expanded).
  bool IsExpanded() const { return m_expanded; }
  void SetExpanded(bool expanded);
  // True when every node above is expanded.
  bool IsShownInTree() const;

  // expanded="false"; itemattr="…" applies an attribute list to the node's own look.
  void SetAttribute(std::string_view name, std::string_view value) override;

 private:
  friend class CTreeViewUI;
  void SetTree(CTreeViewUI* tree);

  CTreeNodeUI* m_parentNode = nullptr;
  std::vector<CTreeNodeUI*> m_children;
  CTreeViewUI* m_tree = nullptr;
  bool m_ownsChildren = true;
  bool m_expanded = true;
};

class CTreeViewUI : public CListUI {
 public:
  static constexpr const char* kKind = "TreeView";
  std::string GetClass() const override { return kKind; }

  // A node added here is a root node; its child nodes follow it as rows. AddAt places a root
  // node before the root node at or after the row index.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  // Removes and destroys a node with its children.
  bool Remove(CControlUI* control) override;

  // The first node (in row order) whose tag is `tag`, or null.
  CTreeNodeUI* FindNodeByTag(std::uintptr_t tag) const;

  // A click on a node toggles it before selecting it.
  void OnItemClick(CControlUI* element) override;

 private:
  friend class CTreeNodeUI;
  // Places the node and its descendants as rows from `row`.
  bool InsertNodeRows(CTreeNodeUI* node, int row);
  // Shows or hides the rows below `node` after it was expanded or collapsed.
  void UpdateRowsBelow(CTreeNodeUI* node);
};

}  // namespace zenvo::toolkit
