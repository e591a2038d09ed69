#pragma once

// Drives the toolkit's own GTK windows (pop-up menus, the print dialog) as a user would, from
// GLib timeouts that run inside their modal loops.

#include <functional>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <string>
#include <vector>

namespace guitest {

/// Calls step every intervalMs from the main loop (also inside nested modal loops) until it
/// returns true. Schedule it before the call that blocks.
inline void EveryUntilDone(std::function<bool()> step, int intervalMs = 50) {
    auto* owned = new std::function<bool()>(std::move(step));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, intervalMs,
        [](gpointer data) -> gboolean {
            return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_REMOVE
                                                                  : G_SOURCE_CONTINUE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

/// Every widget below root (root included), internal children too, depth first.
inline void CollectWidgets(GtkWidget* root, std::vector<GtkWidget*>& out) {
    out.push_back(root);
    if (GTK_IS_CONTAINER(root))
        gtk_container_forall(
            GTK_CONTAINER(root),
            [](GtkWidget* child, gpointer data) {
                CollectWidgets(child, *static_cast<std::vector<GtkWidget*>*>(data));
            },
            &out);
}

/// The first visible widget of any top-level window that satisfies match, or null.
inline GtkWidget* FindVisibleWidget(const std::function<bool(GtkWidget*)>& match) {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* it = toplevels; it && !found; it = it->next) {
        std::vector<GtkWidget*> widgets;
        CollectWidgets(GTK_WIDGET(it->data), widgets);
        for (GtkWidget* widget : widgets) {
            if (gtk_widget_is_visible(widget) && match(widget)) {
                found = widget;
                break;
            }
        }
    }
    g_list_free(toplevels);
    return found;
}

/// The shown pop-up menu's item labelled label (mnemonic underscores ignored), or null.
inline GtkWidget* FindShownMenuItem(const std::string& label) {
    return FindVisibleWidget([&label](GtkWidget* widget) {
        if (!GTK_IS_MENU_ITEM(widget))
            return false;
        const gchar* text = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
        std::string plain;
        for (const char* c = text ? text : ""; *c; ++c)
            if (*c != '_')
                plain += *c;
        return plain == label;
    });
}

/// Picks item of its shown menu, as a click on it would: the item is activated and the menu
/// closes.
inline void PickMenuItem(GtkWidget* item) {
    GtkWidget* shell = gtk_widget_get_parent(item);
    gtk_menu_shell_select_item(GTK_MENU_SHELL(shell), item);
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(shell), item, TRUE);
}

/// What PickWhenShown found of a pop-up menu's item.
struct MenuPick {
    bool found = false;     ///< the item showed
    bool sensitive = false; ///< it was enabled, and so was picked
};

/// Once a pop-up menu shows (schedule it before the click that opens the menu), picks its item
/// labelled label as a click does when it is enabled, or closes the menu when it is not.
/// whileShown runs with the item first. After five seconds without the item any shown menu is
/// closed, so that a failing test cannot hang in the menu's loop.
inline void PickWhenShown(const std::string& label, MenuPick* pick,
                          std::function<void(GtkWidget*)> whileShown = {}) {
    int tries = 0;
    EveryUntilDone([label, pick, whileShown, tries]() mutable {
        GtkWidget* item = FindShownMenuItem(label);
        if (!item) {
            if (++tries < 100)
                return false;
            if (GtkWidget* menu = FindVisibleWidget(
                    [](GtkWidget* w) { return static_cast<bool>(GTK_IS_MENU(w)); }))
                gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
            return true;
        }
        pick->found = true;
        pick->sensitive = gtk_widget_is_sensitive(item);
        if (whileShown)
            whileShown(item);
        if (pick->sensitive)
            PickMenuItem(item);
        else
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(gtk_widget_get_parent(item)));
        return true;
    });
}

/// The shown system print dialog, or null.
inline GtkPrintUnixDialog* FindPrintDialog() {
    GtkWidget* dialog =
        FindVisibleWidget([](GtkWidget* widget) { return GTK_IS_PRINT_UNIX_DIALOG(widget); });
    return dialog ? GTK_PRINT_UNIX_DIALOG(dialog) : nullptr;
}

/// Chooses the "Print to File" printer of dialog with the PDF file path as its output.
inline void ChoosePrintToFile(GtkPrintUnixDialog* dialog, const std::string& path) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_unix_dialog_set_settings(dialog, settings);
    g_object_unref(settings);
}

/// The printer selected in dialog ("" for none).
inline std::string SelectedPrinter(GtkPrintUnixDialog* dialog) {
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    return printer ? gtk_printer_get_name(printer) : "";
}

/// Presses the dialog's button for response (GTK_RESPONSE_OK is Print) when it can be pressed;
/// false when it cannot be yet.
inline bool PressDialogButton(GtkDialog* dialog, int response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
    if (!button || !gtk_widget_is_sensitive(button))
        return false;
    // Clicked from a source of its own: what the click opens (a nested modal loop) must not
    // block the source that watches the dialogs.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            gtk_button_clicked(GTK_BUTTON(data));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(button), g_object_unref);
    return true;
}

} // namespace guitest
