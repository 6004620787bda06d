/*
 * Turns skin XML into a tree of controls. Build makes one Builder per call. Run loads the text
 * (inline, an embedded resource, or a file in the skin folder) and parses it with QXmlStreamReader
 * into a tree of Node values. For a Window root, Run hands the window attributes, fonts and
 * default attribute lists to the manager, then builds the remaining children through BuildNode.
 * BuildNode creates each control from the Options factory or the kind registry, applies the
 * defaults and then the attributes, adds the control to its parent and recurses. Include elements
 * recurse through Run, and the first error message is kept.
 */
#include "toolkit/SkinBuilder.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/Manager.h"
#include "toolkit/Progress.h"
#include "toolkit/RichEdit.h"
#include "toolkit/Text.h"
#include "toolkit/WebBrowser.h"

namespace zenvo::toolkit {
namespace {

std::map<std::string, ControlFactory, std::less<>>& Kinds() {
  // A single registry shared by every build and by RegisterControlKind, seeded with the built-in
  // kinds. The transparent std::less<> lets find and count take a string_view without building a
  // std::string.
  static std::map<std::string, ControlFactory, std::less<>> kinds = {
      {"Control", [] { return new CControlUI; }},
      {"Container", [] { return new CContainerUI; }},
      {"VerticalLayout", [] { return new CVerticalLayoutUI; }},
      {"HorizontalLayout", [] { return new CHorizontalLayoutUI; }},
      {"TileLayout", [] { return new CTileLayoutUI; }},
      {"TabLayout", [] { return new CTabLayoutUI; }},
      {"Label", [] { return new CLabelUI; }},
      {"Button", [] { return new CButtonUI; }},
      {"Option", [] { return new COptionUI; }},
      {"CheckBox", [] { return new CCheckBoxUI; }},
      {"Edit", [] { return new CEditUI; }},
      {"Progress", [] { return new CProgressUI; }},
      {"Text", [] { return new CTextUI; }},
      {"RichEdit", [] { return new CRichEditUI; }},
      {"Combo", [] { return new CComboUI; }},
      {"WebBrowser", [] { return new CWebBrowserUI; }},
  };
  return kinds;
}

// The program's own copy of a skin: the resource ":/skins/NAME" for a plain NAME (letters,
// digits, '.', '_', '-'), or empty when the program holds none.
QString EmbeddedSkinPath(std::string_view name) {
  // A name longer than 64 characters, or one holding anything other than letters, digits, '.', '_'
  // and '-', is refused. So "main.xml" maps to ":/skins/main.xml" when that resource exists, while
  // "a/b.xml" gives an empty path.
  if (name.empty() || name.size() > 64) return {};
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return {};
  }
  const QString path = QStringLiteral(":/skins/") + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  return QFile::exists(path) ? path : QString();
}

// One parsed element: its name, its attributes in document order, the children it owns, and the
// line it starts on, used in error messages.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<Node>> children;
  long long line = 0;

  // A linear search that returns the first attribute with this key, or null when there is none.
  const std::string* Attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

// Holds the state of one Build call: the manager that receives window settings, fonts and
// defaults, the caller's options, and the first error.
class Builder {
 public:
  Builder(CManagerUI* manager, const CSkinBuilder::Options* options)
      : m_manager(manager), m_options(options) {}

  // Returns the first control built, or null as soon as any step fails.
  CControlUI* Run(std::string_view fileOrText, CContainerUI* parent, int includeDepth) {
    std::string source;
    std::string text;
    if (!Load(fileOrText, text, source)) return nullptr;
    std::unique_ptr<Node> root = Parse(text, source);
    if (!root) return nullptr;
    const Node* first = root.get();
    std::vector<const Node*> controls;
    if (root->name == "Window") {
      // Window attributes apply only to a top-level build: no parent, no root yet in the manager,
      // and not inside an include. Item skins built later therefore do not change the window.
      if (!parent && !m_manager->GetRoot() && includeDepth == 0) ApplyWindow(*root);
      for (const auto& child : root->children) {
        if (child->name == "Font") {
          AddFont(*child);
        } else if (child->name == "Default") {
          AddDefault(*child);
        } else if (child->name == "Include") {
          // A window-level include may be a theme: fonts and defaults shared by every skin.
          bool resourcesOnly = false;
          if (!IncludeResources(*child, source, includeDepth, resourcesOnly)) return nullptr;
          // An include that is not a theme is queued as a control node, so it is built in document
          // order together with its siblings.
          if (!resourcesOnly) controls.push_back(child.get());
        } else {
          controls.push_back(child.get());
        }
      }
    } else {
      // A root that is not a Window is built as a single control.
      controls.push_back(first);
    }
    CControlUI* result = nullptr;
    for (const Node* node : controls) {
      CControlUI* built = nullptr;
      if (!BuildNode(*node, parent, source, 0, includeDepth, built)) return nullptr;
      if (!result) result = built;
      // With a parent, every control is built and added to it. Without one, building stops at the
      // first control produced, so a Window with two controls and no parent yields only the first.
      if (!parent && result) break;  // without a parent only one tree can be handed back
    }
    // A failure that already recorded a message keeps that message.
    if (!result && m_error.empty()) Fail(source, "holds no control");
    return result;
  }

  std::string m_error;

 private:
  bool Load(std::string_view fileOrText, std::string& text, std::string& source) {
    // The skipped bytes include those of a UTF-8 byte order mark, each taken on its own. Text
    // whose first other character is '<' is treated as inline skin text.
    const std::size_t first = fileOrText.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string_view::npos && fileOrText[first] == '<') {
      // The size limit applies to inline text as well as to files.
      if (fileOrText.size() > CSkinBuilder::kMaxSkinBytes) return Fail("skin text", "is too large");
      text = std::string(fileOrText);
      source = "skin text";
      return true;
    }
    // For files, the name itself becomes the source shown in error messages.
    source = std::string(fileOrText);
    // A skin held in the program's resources comes before the skin folder.
    const QString embedded = EmbeddedSkinPath(fileOrText);
    auto path = !embedded.isEmpty() ? std::optional<std::string>(embedded.toStdString())
                                    : m_manager->ResolvePath(fileOrText);
    if (!path) return Fail(source, "is not a file name inside the skin folder");
    QFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::ReadOnly)) return Fail(source, "cannot be read from " + *path);
    // The size is checked after opening and before anything is read.
    if (file.size() > static_cast<qint64>(CSkinBuilder::kMaxSkinBytes)) return Fail(source, "is too large");
    text = file.readAll().toStdString();
    return true;
  }

  std::unique_ptr<Node> Parse(const std::string& text, const std::string& source) {
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    std::unique_ptr<Node> root;
    // Holds the open elements, innermost last; new elements become children of stack.back().
    std::vector<Node*> stack;
    while (!reader.atEnd()) {
      const auto token = reader.readNext();
      if (token == QXmlStreamReader::StartElement) {
        // Checked before pushing, so at most kMaxDepth elements are open at once.
        if (static_cast<int>(stack.size()) >= CSkinBuilder::kMaxDepth) {
          Fail(source, "nests elements too deeply");
          return nullptr;
        }
        auto node = std::make_unique<Node>();
        node->name = reader.name().toString().toStdString();
        node->line = reader.lineNumber();
        for (const auto& attribute : reader.attributes()) {
          node->attributes.emplace_back(attribute.name().toString().toStdString(),
                                        attribute.value().toString().toStdString());
        }
        Node* raw = node.get();
        if (stack.empty()) {
          // A second top-level element is refused. Text, comments and other tokens are ignored.
          if (root) {
            Fail(source, "has more than one top element");
            return nullptr;
          }
          root = std::move(node);
        } else {
          stack.back()->children.push_back(std::move(node));
        }
        stack.push_back(raw);
      } else if (token == QXmlStreamReader::EndElement) {
        stack.pop_back();
      }
    }
    // Syntax errors are only examined after the loop ends, and the reported line is where the
    // reader stopped.
    if (reader.hasError()) {
      Fail(source, "is not well-formed XML (line " + std::to_string(reader.lineNumber()) +
                       "): " + reader.errorString().toStdString());
      return nullptr;
    }
    // Input with no element at all returns null with an "is empty" message.
    if (!root) Fail(source, "is empty");
    return root;
  }

  void ApplyWindow(const Node& node) {
    // Unknown attributes are ignored, and a value that does not parse leaves the setting
    // unchanged.
    for (const auto& [name, value] : node.attributes) {
      if (name == "size") {
        if (auto sz = ParseSize(value)) m_manager->SetInitSize(*sz);
      } else if (name == "caption") {
        if (auto rc = ParseRect(value)) m_manager->SetCaptionRect(*rc);
      } else if (name == "roundcorner") {
        if (auto sz = ParseSize(value)) m_manager->SetRoundCorner(*sz);
      } else if (name == "sizebox") {
        if (auto rc = ParseRect(value)) m_manager->SetSizeBox(*rc);
      } else if (name == "mininfo") {
        if (auto sz = ParseSize(value)) m_manager->SetMinInfo(*sz);
      } else if (name == "maxinfo") {
        if (auto sz = ParseSize(value)) m_manager->SetMaxInfo(*sz);
      } else if (name == "alpha") {
        if (auto n = ParseNumber(value))
          m_manager->SetAlpha(static_cast<int>(std::clamp<long long>(*n, 0, 255)));
      } else if (name == "bktrans") {
        m_manager->SetTransparent(ParseBool(value));
      } else if (name == "defaultbutton") {
        m_manager->SetDefaultButton(value);
      } else if (name == "cancelbutton") {
        m_manager->SetCancelButton(value);
      } else if (name == "defaultfontcolor") {
        if (auto c = ParseColor(value)) m_manager->SetDefaultTextColor(*c);
      } else if (name == "disabledfontcolor") {
        if (auto c = ParseColor(value)) m_manager->SetDefaultDisabledColor(*c);
      }
    }
  }

  // Applies the fonts and defaults of an included skin that holds nothing else (a theme) and
  // sets `resourcesOnly`; an include that holds controls is left to the control pass.
  bool IncludeResources(const Node& include, const std::string& source, int includeDepth,
                        bool& resourcesOnly) {
    // A root that is not a Window, or one with any child other than Font, Default or Include,
    // returns true with resourcesOnly false. The control pass then loads and parses that file
    // again.
    resourcesOnly = false;
    if (includeDepth >= CSkinBuilder::kMaxIncludeDepth) return Fail(source, "includes skins too deeply");
    const std::string* file = include.Attribute("source");
    if (!file)
      return Fail(source, "has an Include without source (line " + std::to_string(include.line) + ")");
    std::string text;
    std::string includedSource;
    if (!Load(*file, text, includedSource)) return false;
    std::unique_ptr<Node> root = Parse(text, includedSource);
    if (!root) return false;
    if (root->name != "Window") return true;
    // Every child is checked before any is applied, so a mixed file applies no fonts or defaults
    // here.
    for (const auto& child : root->children) {
      if (child->name != "Font" && child->name != "Default" && child->name != "Include") return true;
    }
    for (const auto& child : root->children) {
      if (child->name == "Font") {
        AddFont(*child);
      } else if (child->name == "Default") {
        AddDefault(*child);
      } else {
        bool nestedResources = false;
        if (!IncludeResources(*child, includedSource, includeDepth + 1, nestedResources)) return false;
        // An include nested inside a theme must itself be a theme, or the whole build fails.
        if (!nestedResources) return Fail(includedSource, "mixes a theme with controls");
      }
    }
    resourcesOnly = true;
    return true;
  }

  void AddFont(const Node& node) {
    FontSpec font;
    int id = -1;
    bool isDefault = false;
    for (const auto& [name, value] : node.attributes) {
      if (name == "id") {
        // A missing or unparseable id gives -1, which becomes 0 below. Values are clamped to
        // -1..100000.
        id = static_cast<int>(std::clamp<long long>(ParseNumber(value).value_or(-1), -1, 100000));
      } else if (name == "name") {
        font.name = value;
      } else if (name == "size") {
        // A missing or unparseable size gives 12. Values are clamped to 6..200, so "4" becomes 6.
        font.size = static_cast<int>(std::clamp<long long>(ParseNumber(value).value_or(12), 6, 200));
      } else if (name == "bold") {
        font.bold = ParseBool(value);
      } else if (name == "italic") {
        font.italic = ParseBool(value);
      } else if (name == "underline") {
        font.underline = ParseBool(value);
      } else if (name == "default") {
        isDefault = ParseBool(value);
      }
    }
    // Item skins may repeat the window's fonts; the window's own come first.
    if (id < 0) id = 0;
    // An id already held keeps its first font unless this one is marked default. The default flag
    // is passed on only while the manager has no root yet.
    if (!m_manager->HasFont(id) || isDefault)
      m_manager->AddFont(id, font, isDefault && !m_manager->GetRoot());
  }

  void AddDefault(const Node& node) {
    const std::string* kind = node.Attribute("name");
    const std::string* value = node.Attribute("value");
    // A Default needs both name and value; the name is the element kind whose attribute list it
    // sets.
    if (kind && value) m_manager->SetDefaultAttributeList(*kind, *value);
  }

  CControlUI* Create(std::string_view kind) {
    if (m_options && m_options->createControl) {
      // A null answer from the caller's factory falls through to the registry.
      if (CControlUI* control = m_options->createControl(kind)) return control;
    }
    return CSkinBuilder::CreateControl(kind);
  }

  bool BuildNode(const Node& node, CContainerUI* parent, const std::string& source, int depth,
                 int includeDepth, CControlUI*& built) {
    built = nullptr;
    if (node.name == "Include") {
      if (includeDepth >= CSkinBuilder::kMaxIncludeDepth) return Fail(source, "includes skins too deeply");
      const std::string* file = node.Attribute("source");
      if (!file)
        return Fail(source, "has an Include without source (line " + std::to_string(node.line) + ")");
      // The included skin is built into the same parent, and its first control becomes this node's
      // result.
      built = Run(*file, parent, includeDepth + 1);
      return built != nullptr;
    }
    std::unique_ptr<CControlUI> control(Create(node.name));
    if (!control) {
      return Fail(source, "uses the unknown element kind \"" + node.name + "\" (line " +
                              std::to_string(node.line) + ")");
    }
    if (const std::string* defaults = m_manager->GetDefaultAttributeList(node.name)) {
      // The kind's default list goes first, so the element's own attributes override it.
      control->ApplyAttributeList(*defaults);
    }
    for (const auto& [name, value] : node.attributes) control->SetAttribute(name, value);
    // Only containers may hold children; the dynamic_cast both checks this and gives the parent
    // for the recursion.
    auto* container = dynamic_cast<CContainerUI*>(control.get());
    if (!node.children.empty() && !container) {
      return Fail(source, "gives children to \"" + node.name + "\", which holds none (line " +
                              std::to_string(node.line) + ")");
    }
    CControlUI* raw = control.get();
    // With a parent, ownership passes to it as soon as the control is added. Without one, the
    // unique_ptr keeps it until the whole subtree has been built.
    if (parent) {
      if (!parent->Add(control.release())) return Fail(source, "could not add \"" + node.name + "\"");
    }
    for (const auto& child : node.children) {
      CControlUI* ignored = nullptr;
      // Children are added to this container as they are built, so a failure partway through takes
      // this control out of its parent or deletes it.
      if (!BuildNode(*child, container, source, depth + 1, includeDepth, ignored)) {
        if (parent) {
          parent->Remove(raw);
        } else {
          control.reset();
        }
        return false;
      }
    }
    built = parent ? raw : control.release();
    return true;
  }

  bool Fail(const std::string& source, const std::string& what) {
    // Only the first message is kept, in the form "skin <source> <what>". Because it always
    // returns false, callers can write return Fail(...).
    if (m_error.empty()) m_error = "skin " + source + " " + what;
    return false;
  }

  CManagerUI* m_manager;
  const CSkinBuilder::Options* m_options;
};

}  // namespace

bool CSkinBuilder::RegisterControlKind(std::string kind, ControlFactory factory) {
  // An empty kind or an empty factory is refused; an existing kind is replaced.
  if (kind.empty() || !factory) return false;
  Kinds()[std::move(kind)] = std::move(factory);
  return true;
}

bool CSkinBuilder::IsControlKind(std::string_view kind) {
  return Kinds().count(kind) != 0;
}

CControlUI* CSkinBuilder::CreateControl(std::string_view kind) {
  auto it = Kinds().find(kind);
  // Returns null for an unknown kind.
  return it == Kinds().end() ? nullptr : it->second();
}

CControlUI* CSkinBuilder::Build(std::string_view fileOrText, CManagerUI* manager, CContainerUI* parent,
                                const Options* options) {
  if (!manager) {
    if (options && options->error) *options->error = "no window to build the skin for";
    return nullptr;
  }
  Builder builder(manager, options);
  CControlUI* result = builder.Run(fileOrText, parent, 0);
  // Every failure path records a message, so after a successful build the caller's string is set
  // to empty.
  if (options && options->error) *options->error = builder.m_error;
  return result;
}

}  // namespace zenvo::toolkit
