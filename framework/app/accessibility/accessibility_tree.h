#pragma once
// The accessibility adapter's vocabulary: the platform roles and actions, one platform node, and
// the complete tree update the host hands the adapter.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk_app {

using AccessibilityNodeId = std::uint64_t;

enum class AccessibilityRole : std::uint8_t {
  GenericContainer,
  Window,
  Section,
  Label,
  Heading,
  Button,
  Link,
  Image,
  Video,
  TextInput,
  Canvas,
  ScrollView,
  Table,
  Row,
  ColumnHeader,
  Cell,
  Header,
  Main,
  Footer,
  Navigation,
  Article,
  List,
  ListItem,
  DescriptionList,
  Term,
  Definition,
  ComboBox,
  ListBox,
  ListBoxOption,
  CheckBox,
  Switch,
  RadioButton,
  RadioGroup,
  Slider,
  SpinButton,
  ProgressIndicator,
  Meter,
  Tab,
  TabList,
  TabPanel,
  Menu,
  MenuBar,
  MenuItem,
  MenuItemCheckBox,
  MenuItemRadio,
  Toolbar,
  Tooltip,
  Group,
  Splitter,
  Tree,
  TreeItem,
  Grid,
  GridCell,
  Search,
  Form,
  Log,
  Timer,
  Dialog,
  AlertDialog,
  Alert,
  Status,
  // The run of characters inside a text input, for caret and character navigation.
  TextRun,
};

enum class AccessibilityAction : std::uint8_t {
  Focus,
  Click,
  Increment,
  Decrement,
  Expand,
  Collapse,
  SetValue,
  ReplaceSelectedText,
  SetTextSelection,
  ScrollUp,
  ScrollDown,
  ScrollLeft,
  ScrollRight,
};

enum class AccessibilityOrientation : std::uint8_t { Vertical, Horizontal };
enum class AccessibilityLive : std::uint8_t { Off, Polite, Assertive };
enum class AccessibilityToggled : std::uint8_t { False, True, Mixed };
enum class AccessibilityPopup : std::uint8_t { Menu, Listbox, Tree, Grid, Dialog };

// Minimum corner and size, in the adapter's coordinates.
struct AccessibilityRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  bool operator==(const AccessibilityRect&) const = default;
};

// A position in a text run: the run's node and a character index.
struct TextPosition {
  AccessibilityNodeId node = 0;
  std::size_t character = 0;
  bool operator==(const TextPosition&) const = default;
};
struct TextSelection {
  TextPosition anchor;
  TextPosition focus;
  bool operator==(const TextSelection&) const = default;
};

struct AccessibilityNode {
  AccessibilityRole role = AccessibilityRole::GenericContainer;
  AccessibilityRect bounds;
  std::optional<std::string> label;
  std::optional<std::string> value;
  std::optional<AccessibilityNodeId> described_by;
  std::optional<AccessibilityNodeId> labelled_by;
  std::optional<AccessibilityNodeId> controls;
  std::optional<AccessibilityNodeId> active_descendant;
  std::optional<double> numeric_value;
  std::optional<double> min_numeric_value;
  std::optional<double> max_numeric_value;
  std::optional<bool> expanded;
  std::optional<bool> selected;
  std::optional<AccessibilityOrientation> orientation;
  std::optional<AccessibilityLive> live;
  std::optional<AccessibilityToggled> toggled;
  std::optional<AccessibilityPopup> has_popup;
  bool disabled = false;
  bool modal = false;
  bool busy = false;
  bool invalid = false;
  bool hidden = false;
  // Set on scroll views: their children are clipped to them.
  bool clips_children = false;
  // Ascending, each once.
  std::vector<AccessibilityAction> actions;
  std::vector<AccessibilityNodeId> children;
  std::optional<TextSelection> text_selection;
  // A text run's UTF-8 byte length of every character, in order.
  std::vector<std::uint8_t> character_lengths;
  bool operator==(const AccessibilityNode&) const = default;
};

inline constexpr std::string_view kToolkitName = "Vesk";
inline constexpr std::string_view kToolkitVersion = "0.1.6121";

struct TreeDescription {
  AccessibilityNodeId root = 0;
  std::string toolkit_name;
  std::string toolkit_version;
  bool operator==(const TreeDescription&) const = default;
};

// Every node of the tree, its description and the focused node: the adapter replaces what it had.
struct TreeUpdate {
  std::vector<std::pair<AccessibilityNodeId, AccessibilityNode>> nodes;
  TreeDescription tree;
  AccessibilityNodeId focus = 0;
  bool operator==(const TreeUpdate&) const = default;
};

}  // namespace vesk_app
