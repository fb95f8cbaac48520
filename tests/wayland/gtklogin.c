/* A login form of two GTK 3 entries: Tab moves from the user name to the
 * password, Return in the password prints "LOGIN <user>\t<password>" on one
 * line and empties both. Every key press is printed as "KEY <keysym name>",
 * so a test sees stray keys, also those that type nothing.
 *
 *   gtklogin TITLE APP-ID
 */
#include <gtk/gtk.h>
#include <stdio.h>

static GtkWidget* user;
static GtkWidget* password;

static gboolean KeyPressed(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  (void)widget;
  (void)data;
  printf("KEY %s\n", gdk_keyval_name(event->keyval));
  fflush(stdout);
  return FALSE;
}

static void Submit(GtkEntry* entry, gpointer data) {
  (void)entry;
  (void)data;
  printf("LOGIN %s\t%s\n", gtk_entry_get_text(GTK_ENTRY(user)),
         gtk_entry_get_text(GTK_ENTRY(password)));
  fflush(stdout);
  gtk_entry_set_text(GTK_ENTRY(user), "");
  gtk_entry_set_text(GTK_ENTRY(password), "");
  gtk_widget_grab_focus(user);
}

static void ReturnInUser(GtkEntry* entry, gpointer data) {
  (void)data;
  printf("RETURN-IN-USER %s\n", gtk_entry_get_text(entry));
  fflush(stdout);
}

static void Mapped(GtkWidget* widget, gpointer data) {
  (void)widget;
  (void)data;
  printf("READY\n");
  fflush(stdout);
}

int main(int argc, char* argv[]) {
  /* The Wayland app id, by which tests find the window. */
  if (argc > 2) g_set_prgname(argv[2]);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "gtklogin");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  user = gtk_entry_new();
  password = gtk_entry_new();
  gtk_box_pack_start(GTK_BOX(box), user, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), password, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(password, "activate", G_CALLBACK(Submit), NULL);
  g_signal_connect(user, "activate", G_CALLBACK(ReturnInUser), NULL);
  g_signal_connect(window, "key-press-event", G_CALLBACK(KeyPressed), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(Mapped), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(user);
  gtk_main();
  return 0;
}
