/*
 * Grows a window's label, button and choice controls to what their text needs in the current font.
 * GrowControlsToFit filters the direct children with IsLabelOrChoice and gets a fresh best size
 * from NeededSize. It only ever enlarges the designed size, except that a self-sizing static text
 * takes the best size exactly. Under GTK 3, NeededSize first recomputes styles over the whole
 * widget tree.
 */
#include "ui/fit_controls.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace {

#ifdef __WXGTK3__
/// GTK applies a changed font to its widgets' styles only when it next lays them out; until then
/// it measures them with the font they were created with. This applies the styles now.
void RefreshStyles(GtkWidget* widget) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_invalidate(gtk_widget_get_style_context(widget));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { RefreshStyles(child); },
            nullptr);
}
#endif

bool IsChoice(const wxWindow* control) {
    return dynamic_cast<const wxChoice*>(control) || dynamic_cast<const wxComboBox*>(control);
}

bool HasItems(wxWindow* control) {
    if (auto* choice = dynamic_cast<wxChoice*>(control))
        return choice->GetCount() > 0;
    if (auto* combo = dynamic_cast<wxComboBox*>(control))
        return combo->GetCount() > 0;
    // Controls that are not lists count as having items, so only an empty choice or combo box
    // keeps its width.
    return true;
}

} // namespace

bool IsLabelOrChoice(const wxWindow* control) {
    return dynamic_cast<const wxStaticText*>(control) ||
           dynamic_cast<const wxStaticBox*>(control) || dynamic_cast<const wxButton*>(control) ||
           dynamic_cast<const wxCheckBox*>(control) ||
           dynamic_cast<const wxRadioButton*>(control) || IsChoice(control);
}

wxSize NeededSize(wxWindow* control) {
#ifdef __WXGTK3__
    if (GtkWidget* widget = control->GetHandle())
        RefreshStyles(widget);
#endif
    // Without invalidation, GetBestSize can return the size cached under the old font.
    control->InvalidateBestSize();
    return control->GetBestSize();
}

void GrowControlsToFit(wxWindow* window) {
    for (wxWindow* control : window->GetChildren()) {
        if (!IsLabelOrChoice(control))
            continue;
        const wxSize best = NeededSize(control);
        const wxSize size = control->GetSize();
        const bool sizesItself =
            dynamic_cast<wxStaticText*>(control) && !control->HasFlag(wxST_NO_AUTORESIZE);
        wxSize fitted = best;
        if (!sizesItself) {
            // Example: an empty choice sized 80x25 with best 40x28 becomes 80x28, and a button
            // sized 75x23 with best 90x21 becomes 90x23.
            const int width = IsChoice(control) && !HasItems(control) ? size.x : best.x;
            fitted = wxSize(std::max(size.x, width), std::max(size.y, best.y));
        }
        if (fitted != size)
            control->SetSize(fitted);
    }
}
