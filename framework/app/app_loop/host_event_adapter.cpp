/*
 * Translates each host request into commands on the sink, in the order the host should meet them.
 * Most requests become one command; a visibility change with a placement becomes two.
 */
#include "framework/app/app_loop/host_event_adapter.h"

#include "framework/base/overloaded.h"

namespace vesk_app {

void post_host_request(const AppEventSink& sink, HostRequest request) {
  // The request is held by value and visited as an lvalue, so the handlers can move its strings
  // out instead of copying them.
  std::visit(vesk::Overloaded{
                 [&](SetWindowVisibleRequest& r) {
                   // Copies the window name, because the next post moves it away. The two posts
                   // lock the queue separately, so another thread's command may land between them,
                   // but the move still precedes the visibility change.
                   if (r.placement) event_sink_post(sink, Move{r.window, *r.placement});
                   // No fade of its own: the window spec's fade applies.
                   event_sink_post(sink, SetVisible{std::move(r.window), std::nullopt, r.visible});
                 },
                 // Bringing to front shows the window first, creating its native window.
                 [&](ShowWindowRequest& r) { event_sink_post(sink, BringToFront{std::move(r.window)}); },
                 [&](ResizeWindowRequest& r) {
                   event_sink_post(sink, Resize{std::move(r.window), r.width, r.height});
                 },
                 [&](SetDockVisibleRequest& r) { event_sink_post(sink, SetDockVisible{r.show}); },
                 [&](SetTrayTooltipRequest& r) { event_sink_post(sink, SetTrayTooltip{std::move(r.text)}); },
                 [&](SetMenuItemLabelRequest& r) {
                   event_sink_post(sink, SetMenuItemText{std::move(r.label), std::move(r.payload)});
                 },
                 [&](SetMenuItemEnabledRequest& r) {
                   event_sink_post(sink, SetMenuItemEnabled{std::move(r.payload), r.enabled});
                 },
                 // Ends the loop without asking the application.
                 [&](HostQuitRequest&) { event_sink_post(sink, Exit{}); },
                 [&](QuitRequestRequest&) { event_sink_post(sink, RequestQuit{}); },
             },
             request);
}

}  // namespace vesk_app
