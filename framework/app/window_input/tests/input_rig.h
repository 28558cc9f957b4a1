#pragma once
// A window for the input tests: a mounted tree of a few sized elements (a focusable button with
// press and pointer handlers, a Runtime View, a link to an anchor further down), a bound profile,
// and one hosted application that takes pointer input and collects its HostInput.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/host_window/host_window.h"
#include "framework/app/product_root/runtime_view.h"
#include "framework/app/product_root/ui_host_state.h"
#include "framework/app/window_input/host_input.h"
#include "framework/app/window_input/input_records.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/tree_queries.h"

namespace vesk_app::testing {

using Log = std::shared_ptr<std::vector<std::string>>;

// Records every input call as "handle:<kind index>", "end" and "abort"; answers as scripted.
class RecordingView final : public RuntimeViewObject {
 public:
  explicit RecordingView(std::string name, Log log) : name_(std::move(name)), log_(std::move(log)) {}
  RuntimeViewReply reply;
  // Handed out by end_input one per call, then none.
  std::vector<std::optional<std::string>> end_errors;
  std::vector<RuntimeViewInput> inputs;

  std::optional<std::string> bind(const SurfaceProfile&, std::uint64_t) override { return std::nullopt; }
  std::expected<ViewSurfaceGraph, std::string> graph(const GraphStamp& stamp) override {
    ViewSurfaceGraph graph;
    graph.stamp = stamp;
    return graph;
  }
  RuntimeViewReply handle_input(const RoutingToken&, const RuntimeViewInput& input, const SurfaceProfile&,
                                std::uint64_t, std::uint64_t) override {
    inputs.push_back(input);
    log_->push_back("handle:" + name_);
    return reply;
  }
  std::optional<std::string> end_input(const RoutingToken&) override {
    log_->push_back("end:" + name_);
    if (end_errors.empty()) return std::nullopt;
    std::optional<std::string> error = std::move(end_errors.front());
    end_errors.erase(end_errors.begin());
    return error;
  }
  void abort_input(const RoutingToken&) override { log_->push_back("abort:" + name_); }

 private:
  std::string name_;
  Log log_;
};

// The host's application type with pointer input; the interface is never called through here.
class PointerApp final : public HostApp {
 public:
  using HostApp::HostApp;
  HostedPointerInput* pointer_input() override { return reinterpret_cast<HostedPointerInput*>(this); }
};

inline vesk_ui::Element sized(vesk_ui::ElementKind kind, std::string name, float width, float height) {
  vesk_ui::Element element = vesk_ui::Element::new_element(std::move(kind), std::move(name));
  element = vesk_ui::Element::width(std::move(element), width);
  return vesk_ui::Element::height(std::move(element), height);
}
inline vesk_ui::Element box(std::string name, float width, float height) {
  return sized(vesk_ui::ElementKind{vesk_ui::ElementKind::Box{}}, std::move(name), width, height);
}
inline vesk_ui::Element focusable(vesk_ui::Element element) {
  element.style.put<87>(vesk_ui::FocusSpec{0, {}, {}, false});
  return element;
}
// A pointer handler that logs "<name>:<kind>" and handles as told.
inline vesk_ui::Element logging_pointer(vesk_ui::Element element, Log log, bool handles = true) {
  const std::string name(element.name_text());
  element.handlers_mut().pointer = std::make_shared<const vesk_ui::PointerHandler>(
      [log, name, handles](vesk_math::Vec2, std::uint32_t kind, const std::optional<vesk_ui::ElementRect>&,
                           std::uint64_t) {
        log->push_back(name + ":" + std::to_string(kind));
        return handles ? vesk_ui::HandlerResponse{true, false, {}, {}, {}, 0} : vesk_ui::HandlerResponse::not_handled();
      });
  return element;
}

struct InputRig {
  Log log = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>("view", log);
  HostWindow window;

  // The default tree, 400 x 300: "button" (0..100 x 0..40), "view" (0..300 x 40..140) in its
  // frame, "link" to "#k" (140..160), a tall "spacer", then "k".
  static vesk_ui::Element default_tree(const Log& log, const std::shared_ptr<RecordingView>& view) {
    std::vector<vesk_ui::Element> children;
    vesk_ui::Element button = focusable(sized(vesk_ui::ElementKind{vesk_ui::ElementKind::Button{""}}, "button", 100.0F, 40.0F));
    button = vesk_ui::Element::on_press(std::move(button), std::make_shared<const vesk_ui::PressHandler>(
                                                               [log](const vesk_ui::PressArgument&) {
                                                                 log->push_back("press:button");
                                                                 return vesk_ui::HandlerResponse::handled_response();
                                                               }));
    children.push_back(logging_pointer(std::move(button), log));
    vesk_ui::Element frame = box("view-frame", 300.0F, 100.0F);
    frame.children.push_back(runtime_view_element(view, "view"));
    children.push_back(std::move(frame));
    children.push_back(focusable(sized(vesk_ui::ElementKind{vesk_ui::ElementKind::Link{"", "#k"}}, "link", 100.0F, 20.0F)));
    children.push_back(box("spacer", 100.0F, 400.0F));
    children.push_back(box("k", 100.0F, 20.0F));
    return vesk_ui::Element::set_name(vesk_ui::element_with_children(std::move(children)), "root");
  }

  explicit InputRig(std::optional<vesk_ui::Element> tree = std::nullopt, bool bind_profile = true) {
    ProductRoot& root = window.product_root;
    root = product_root_new("input");
    root.ui_host = ui_host_state_new(400.0F, 300.0F);
    UiHost::set_root_element(root.ui_host, tree ? std::move(*tree) : default_tree(log, view));
    root.mounted = true;
    root.ui_built = true;
    if (bind_profile) root.bound_profile = SurfaceProfile{};
    root.runtime_views.push_back(RuntimeViewEntry{std::make_unique<PointerApp>("app"), vesk_ui::OwnerId{}});
    lay_out();
  }

  // Builds the frame. A Runtime View measures to nothing (its size is the view's own business),
  // so the laid-out view is stretched over the frame around it, as a sized view would be.
  void lay_out() {
    ui().frame.has_layout = false;
    UiHost::focusable_nodes(ui());
    for (vesk_ui::LayoutNode& node : ui().frame.last_roots) stretch_views(node);
  }
  static void stretch_views(vesk_ui::LayoutNode& node) {
    for (vesk_ui::LayoutNode& child : node.children) {
      if (child.key && child.key->find("view") == 0 && child.children.empty() && node.key &&
          node.key->ends_with("-frame")) {
        child.x0 = node.x0;
        child.y0 = node.y0;
        child.x1 = node.x1;
        child.y1 = node.y1;
      }
      stretch_views(child);
    }
  }

  ProductRoot& root() { return window.product_root; }
  UiHostState& ui() { return window.product_root.ui_host; }
  HostApp& app() { return static_cast<HostApp&>(*window.product_root.runtime_views.front().app); }
  // What the application has received so far, emptied as its own systems would.
  std::vector<HostEvent> take_app_events() {
    HostInput* input = host_input_resource_mut(app().world());
    if (input == nullptr) return {};
    return std::exchange(input->events, {});
  }
  std::vector<std::string> take_log() { return std::exchange(*log, {}); }
  // The centre of a laid-out node, after a build.
  std::pair<float, float> centre(std::string_view key) {
    for (const vesk_ui::LayoutNode& node : ui().frame.last_roots) {
      if (const vesk_ui::LayoutNode* found = vesk_ui::find_layout_node_by_key(node, key)) {
        return {(found->x0 + found->x1) / 2.0F, (found->y0 + found->y1) / 2.0F};
      }
    }
    ADD_FAILURE() << "no node " << key;
    return {0.0F, 0.0F};
  }
};

}  // namespace vesk_app::testing
