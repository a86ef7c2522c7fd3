#include "platform/desktop.h"

#include <clocale>

#include <gtk/gtk.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "common/wx_utf16.h"

void PrepareDesktop()
{
    // The user's character set for the C library, which the narrow conversion of the reply
    // address follows (the ANSI code page does that on Windows). Only LC_CTYPE: numbers keep the
    // C conventions.
    std::setlocale(LC_CTYPE, "");
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr)
        return;
    // Windows-like metrics: a single-line field about 23 pixels high, buttons without extra padding.
    static const char css[] =
        "entry { min-height: 0; padding: 1px 4px; }"
        "button { min-height: 0; min-width: 0; padding: 1px 6px; }"
        "combobox button, combobox entry { padding-top: 1px; padding-bottom: 1px; }"
        "radiobutton, checkbutton { min-height: 0; padding: 0 2px; }"
        "frame > border { padding: 0; }"
        // Check and radio marks drawn by CSS alone: the theme's marks are SVG icons, and loading
        // the SVG renderer for them costs more memory than the whole form.
        "check, radio { -gtk-icon-source: none; min-width: 12px; min-height: 12px;"
        "  border: 1px solid #8b8e8f; background: #ffffff; }"
        "check { border-radius: 2px; }"
        "radio { border-radius: 7px; }"
        "check:checked, radio:checked { background: #3584e4; border-color: #1b6acb;"
        "  box-shadow: inset 0 0 0 2px #ffffff; }"
        "check:disabled, radio:disabled { opacity: 0.5; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    if (gtk_css_provider_load_from_data(provider, css, -1, nullptr))
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

void CopyTextToClipboard(const std::u16string& text)
{
    wxClipboard* clipboard = wxTheClipboard;
    if (clipboard == nullptr || !clipboard->Open())
        return;
    // The clipboard takes ownership of the data object. An X11 clipboard is only ever served by
    // the program that set it, so the text would vanish when the tool exits.
    clipboard->SetData(new wxTextDataObject(FromU16(text)));
    clipboard->Close();
    // Hands the text to the clipboard manager (the freedesktop SAVE_TARGETS request), which
    // keeps serving it after the tool is gone, as the Windows clipboard does. Without a manager
    // this returns at once; with one, GTK runs a nested main loop until the manager has taken
    // the text (at most ten seconds). A grab, as a modal dialog holds one, keeps clicks, keys and
    // the close button away from the windows meanwhile, so that no handler runs inside the
    // caller's; GTK drops what the grab keeps away (the window runs the copy through RunBusy,
    // platform/busy_window.h, which takes a close request before it is dropped).
    GtkWidget* grab = gtk_invisible_new();
    gtk_grab_add(grab);
    clipboard->Flush();
    gtk_grab_remove(grab);
    gtk_widget_destroy(grab);
}

namespace {

// The widget of a field that takes the keyboard focus, and so the one a screen reader announces:
// a multi-line text control is a text view inside a scrolled window, and a combo box with an
// entry passes the focus to its entry.
GtkWidget* FocusWidget(GtkWidget* field)
{
    if (GTK_IS_SCROLLED_WINDOW(field) ||
        (GTK_IS_COMBO_BOX(field) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(field)))) {
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(field)))
            return child;
    }
    return field;
}

}  // namespace

void SetFieldLabel(void* label, void* field)
{
    if (label == nullptr || field == nullptr || !GTK_IS_LABEL(label))
        return;
    // The mnemonic widget is GTK's label-for relation; the field's accessible then lists the
    // label as labelled-by. No accessible object is created here: ATK builds the relation when a
    // screen reader asks, so this costs nothing without one.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), FocusWidget(static_cast<GtkWidget*>(field)));
}

void SetFieldName(void* field, const std::u16string& name)
{
    if (field == nullptr)
        return;
    const std::string utf8 = FromU16(name).utf8_string();
    auto* widget = static_cast<GtkWidget*>(field);
    atk_object_set_name(gtk_widget_get_accessible(widget), utf8.c_str());
    // A combo box is announced by its own accessible and, once focused, by its entry's.
    GtkWidget* focus = FocusWidget(widget);
    if (focus != widget)
        atk_object_set_name(gtk_widget_get_accessible(focus), utf8.c_str());
}
