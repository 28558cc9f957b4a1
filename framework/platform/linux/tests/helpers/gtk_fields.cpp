// A small GTK 3 window for the insertion and selection tests: a text entry and a password entry
// holding "secret". It prints "ready" once the chosen entry has the focus and then the text
// entry's contents after every change, one line each, so the test waits on what it reads.
// "selected" focuses the text entry holding "Hello w😀rld" with the last five characters selected.
//
//   gtk_fields <text|password|selected> <paste: now|late|never>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

const char* g_paste = "now";
GtkWidget* g_focus = nullptr;
bool g_select = false;
bool g_ready = false;

void report(GtkEditable* editable, gpointer) {
  std::printf("text:%s\n", gtk_entry_get_text(GTK_ENTRY(editable)));
  std::fflush(stdout);
}

void paste_text(GtkClipboard*, const gchar* text, gpointer entry) {
  if (!text) return;
  gint position = gtk_editable_get_position(GTK_EDITABLE(entry));
  gtk_editable_insert_text(GTK_EDITABLE(entry), text, -1, &position);
  gtk_editable_set_position(GTK_EDITABLE(entry), position);
}

gboolean paste_late(gpointer entry) {
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), paste_text, entry);
  return G_SOURCE_REMOVE;
}

void on_paste(GtkEntry* entry, gpointer) {
  if (std::strcmp(g_paste, "now") == 0) return;
  g_signal_stop_emission_by_name(entry, "paste-clipboard");
  if (std::strcmp(g_paste, "late") == 0) g_timeout_add(1000, paste_late, entry);
}

gboolean check_focus(gpointer) {
  if (!g_ready && gtk_widget_has_focus(g_focus) && gtk_window_is_active(GTK_WINDOW(gtk_widget_get_toplevel(g_focus)))) {
    g_ready = true;
    // Selected only now: the window's activation must not move the selection after "ready".
    if (g_select) gtk_editable_select_region(GTK_EDITABLE(g_focus), 6, 11);
    std::printf("ready\n");
    std::fflush(stdout);
    return G_SOURCE_REMOVE;
  }
  gdk_window_focus(gtk_widget_get_window(gtk_widget_get_toplevel(g_focus)), GDK_CURRENT_TIME);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) return 2;
  g_paste = argv[2];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "fields");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  g_select = std::strcmp(argv[1], "selected") == 0;
  GtkWidget* text = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(text), g_select ? "Hello w\xF0\x9F\x98\x80rld" : "Hello ");
  GtkWidget* password = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
  gtk_entry_set_text(GTK_ENTRY(password), "secret");
  gtk_container_add(GTK_CONTAINER(box), text);
  gtk_container_add(GTK_CONTAINER(box), password);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(text, "changed", G_CALLBACK(report), nullptr);
  g_signal_connect(text, "paste-clipboard", G_CALLBACK(on_paste), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  g_focus = std::strcmp(argv[1], "password") == 0 ? password : text;
  gtk_widget_grab_focus(g_focus);
  gtk_editable_set_position(GTK_EDITABLE(text), -1);
  g_timeout_add(50, check_focus, nullptr);
  gtk_main();
  return 0;
}
