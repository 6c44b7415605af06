#include "backends/wx/accessibility.h"

#include <gtk/gtk.h>

#include <string>

namespace quavik::wx {

namespace {

// Marks the accessible objects whose name is the unit's caption.
constexpr const char* kNameFollowsCaption = "quavik-name-follows-caption";

// The widget that holds the unit's keyboard focus: a multi-line box's text view inside its
// scrolled window, otherwise the unit's own widget.
GtkWidget* focus_widget(wxWindow* unit) {
    auto* widget = static_cast<GtkWidget*>(unit->GetHandle());
    if (widget != nullptr && GTK_IS_SCROLLED_WINDOW(widget)) {
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) {
            return child;
        }
    }
    return widget;
}

AtkObject* accessible_of(GtkWidget* widget) {
    return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

AtkRole atk_role(AccessibleRole role) {
    switch (role) {
        case AccessibleRole::StaticText:
            return ATK_ROLE_LABEL;
        case AccessibleRole::Graphic:
            return ATK_ROLE_IMAGE;
        case AccessibleRole::PushButton:
            return ATK_ROLE_PUSH_BUTTON;
        case AccessibleRole::Text:
            return ATK_ROLE_TEXT;
        case AccessibleRole::Pane:
            return ATK_ROLE_PANEL;
    }
    return ATK_ROLE_UNKNOWN;
}

void set_name(AtkObject* accessible, std::string_view name) {
    const std::string text(name);
    atk_object_set_name(accessible, text.c_str());
}

}  // namespace

void describe_unit(wxWindow* unit, std::string_view unit_name, const AccessibleUnit& info,
                   wxWindow* label) {
    // The toolkit's own controls (buttons, edit boxes) keep their roles; painted labels and the
    // HTML view are plain windows to the toolkit and get theirs here.
    auto* outer = static_cast<GtkWidget*>(unit->GetHandle());
    GtkWidget* inner = focus_widget(unit);
    // A multi-line box is named twice: its scrolled window and the text view inside it.
    GtkWidget* const widgets[] = {outer, inner != outer ? inner : nullptr};
    for (GtkWidget* widget : widgets) {
        AtkObject* accessible = accessible_of(widget);
        if (accessible == nullptr) {
            continue;
        }
        // The unit's name in the window definition, for tools that drive the window.
        const std::string id(unit_name);
        atk_object_set_accessible_id(accessible, id.c_str());
        if (info.role == AccessibleRole::StaticText || info.role == AccessibleRole::Graphic) {
            atk_object_set_role(accessible, atk_role(info.role));
        }
        // A button's name is its caption already; everything else is named here.
        if (info.role != AccessibleRole::PushButton && !info.name.empty()) {
            set_name(accessible, info.name);
        }
        if (info.name_follows_text) {
            g_object_set_data(G_OBJECT(accessible), kNameFollowsCaption, GINT_TO_POINTER(1));
        }
    }
    if (label != nullptr) {
        AtkObject* box = accessible_of(inner);
        AtkObject* caption = accessible_of(focus_widget(label));
        if (box != nullptr && caption != nullptr) {
            atk_object_add_relationship(box, ATK_RELATION_LABELLED_BY, caption);
            atk_object_add_relationship(caption, ATK_RELATION_LABEL_FOR, box);
        }
    }
}

void caption_changed(wxWindow* label, const wxString& caption) {
    AtkObject* accessible = accessible_of(static_cast<GtkWidget*>(label->GetHandle()));
    if (accessible == nullptr ||
        g_object_get_data(G_OBJECT(accessible), kNameFollowsCaption) == nullptr) {
        return;
    }
    const wxScopedCharBuffer utf8 = caption.utf8_str();
    atk_object_set_name(accessible, utf8.data());
}

}  // namespace quavik::wx
