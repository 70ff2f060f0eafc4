/** @file The GTK 3 form kit: each control wraps one GTK widget; user signals reach the tools' handlers. */
#include "platform/forms/gtk_forms.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform::forms {

namespace {

// GtkControlState keeps a reference to the window and calls its dying() and addHint(). Those are
// defined only after the window class below, so both calls sit in members defined out of line
// after it.
class GtkFormWindow;

/**
 * State shared by every control. quiet_ is raised while code changes a value, because GTK
 * emits the same signals for code and user; only the user's changes may reach a handler.
 */
class GtkControlState {
public:
    // widget_ is the control's outermost GTK widget, the one its container packs. For the entry,
    // radio group, list box and folder list it is a box, frame or scrolled window rather than the
    // input widget itself.
    GtkControlState(GtkFormWindow& window, GtkWidget* widget) : window_(window), widget_(widget) {}
    // Every signal trampoline checks this before calling the user's handler. It is true only when
    // no Quiet guard is active on this control and the window's destructor has not started.
    bool userSignal() const;
    // Sensitivity goes on widget_, so in compound controls the caption label and the inner widget
    // grey out together with their outer container.
    void enable(bool e) { gtk_widget_set_sensitive(widget_, e ? TRUE : FALSE); }
    bool isEnabled() const { return gtk_widget_get_sensitive(widget_) != FALSE; }
    // The text is stored by the window, which shows it as a tooltip only while hints are switched
    // on.
    void hint(const std::string& text);

    GtkFormWindow& window_;
    GtkWidget* widget_;
    // This is a counter rather than a flag, so nested Quiet guards on one control balance out.
    // Handlers fire again only once every guard has gone and the count is back to zero.
    int quiet_ = 0;
};

// Every change made from code is wrapped in this guard: setChecked, setText, setSelected, add and
// removeAt. It must outlive the GTK call, because GTK emits the change signal inside that call.
struct Quiet {
    explicit Quiet(GtkControlState& s) : s_(s) { ++s_.quiet_; }
    ~Quiet() { --s_.quiet_; }
    GtkControlState& s_;
};

// A label has no signals, so nothing in it reads quiet_.
class GtkFormLabel final : public Label, public GtkControlState {
public:
    GtkFormLabel(GtkFormWindow& w, const std::string& text) : GtkControlState(w, gtk_label_new(text.c_str()))
    {
        // Left-aligns the text within the width the container gives it, since GTK centres label
        // text by default.
        gtk_label_set_xalign(GTK_LABEL(widget_), 0.0f);
    }
    void setEnabled(bool e) override { enable(e); }
    bool enabled() const override { return isEnabled(); }
    void setHint(const std::string& h) override { hint(h); }
    void setText(const std::string& t) override { gtk_label_set_text(GTK_LABEL(widget_), t.c_str()); }
    std::string text() const override { return gtk_label_get_text(GTK_LABEL(widget_)); }
};

// One class serves both plain buttons and links; the link flag changes only the relief.
class GtkFormButton final : public Button, public GtkControlState {
public:
    GtkFormButton(GtkFormWindow& w, const std::string& caption, bool link)
        : GtkControlState(w, gtk_button_new_with_label(caption.c_str()))
    {
        // A link is drawn as a borderless button, not as a hyperlink widget.
        if (link)
            gtk_button_set_relief(GTK_BUTTON(widget_), GTK_RELIEF_NONE);
        // The unary plus turns the captureless lambda into a plain function pointer that
        // G_CALLBACK accepts. The control itself is the user data, which works because it lives on
        // the heap, owned by the window.
        g_signal_connect(widget_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                             auto* b = static_cast<GtkFormButton*>(self);
                             // A click while no handler is set does nothing.
                             if (b->userSignal() && b->handler_)
                                 b->handler_();
                         }),
                         this);
    }
    void setEnabled(bool e) override { enable(e); }
    bool enabled() const override { return isEnabled(); }
    void setHint(const std::string& h) override { hint(h); }
    // Each control keeps one handler; a later call replaces the earlier one.
    void onClick(std::function<void()> h) override { handler_ = std::move(h); }
    GtkWidget* widget() const { return widget_; }

private:
    std::function<void()> handler_;
};

class GtkFormCheckBox final : public CheckBox, public GtkControlState {
public:
    GtkFormCheckBox(GtkFormWindow& w, const std::string& caption)
        : GtkControlState(w, gtk_check_button_new_with_label(caption.c_str()))
    {
        // "toggled" fires both for user clicks and for gtk_toggle_button_set_active, hence the
        // guard in setChecked.
        g_signal_connect(widget_, "toggled", G_CALLBACK(+[](GtkToggleButton*, gpointer self) {
                             auto* c = static_cast<GtkFormCheckBox*>(self);
                             if (c->userSignal() && c->handler_)
                                 c->handler_();
                         }),
                         this);
    }
    void setEnabled(bool e) override { enable(e); }
    bool enabled() const override { return isEnabled(); }
    void setHint(const std::string& h) override { hint(h); }
    void setChecked(bool c) override
    {
        // Without this guard, a state set from code would call the toggle handler as if the user
        // had clicked.
        Quiet q(*this);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget_), c ? TRUE : FALSE);
    }
    // Reads GTK's own state, so user clicks are included; no copy is cached.
    bool checked() const override { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget_)) != FALSE; }
    void onToggle(std::function<void()> h) override { handler_ = std::move(h); }

private:
    std::function<void()> handler_;
};

// The entry is a horizontal box holding an optional caption label and a GtkEntry. Text and signals
// go through entry_, while sensitivity and hints apply to the box.
class GtkFormEntry final : public Entry, public GtkControlState {
public:
    GtkFormEntry(GtkFormWindow& w, const std::string& caption)
        : GtkControlState(w, gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6)), entry_(gtk_entry_new())
    {
        // An empty caption adds no label, so the field takes the whole row.
        if (!caption.empty()) {
            GtkWidget* label = gtk_label_new(caption.c_str());
            gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
            gtk_box_pack_start(GTK_BOX(widget_), label, FALSE, FALSE, 0);
        }
        // With expand and fill, the field stretches over the width the label leaves, and the label
        // keeps its natural size.
        gtk_box_pack_start(GTK_BOX(widget_), entry_, TRUE, TRUE, 0);
        // gtk_entry_set_text also emits "changed"; setText silences it with Quiet.
        g_signal_connect(entry_, "changed", G_CALLBACK(+[](GtkEditable*, gpointer self) {
                             auto* e = static_cast<GtkFormEntry*>(self);
                             if (e->userSignal() && e->handler_)
                                 e->handler_();
                         }),
                         this);
        // The typing limit is enforced here rather than with gtk_entry_set_max_length, which
        // would also cut text set from code.
        g_signal_connect(entry_, "insert-text",
                         G_CALLBACK(+[](GtkEditable* editable, gchar* text, gint length, gint*, gpointer self) {
                             // Text set from code (quiet_ above zero) skips the check, as does a
                             // limit of zero or less. So setText may go past the limit.
                             auto* e = static_cast<GtkFormEntry*>(self);
                             if (e->quiet_ > 0 || e->maxLength_ <= 0)
                                 return;
                             // Characters are counted, not bytes. For example, with a limit of 5,
                             // a field holding "abcd" (4) and a paste of "ef" (2) gives 4 + 2 > 5.
                             // The whole paste is refused rather than cut to "e".
                             const glong have = g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(editable)), -1);
                             const glong adding = g_utf8_strlen(text, length);
                             if (have + adding > e->maxLength_) {
                                 // Stopping the emission keeps GTK from inserting the text, and
                                 // the bell tells the user the input was dropped.
                                 gtk_widget_error_bell(GTK_WIDGET(editable));
                                 g_signal_stop_emission_by_name(editable, "insert-text");
                             }
                         }),
                         this);
    }
    void setEnabled(bool e) override { enable(e); }
    bool enabled() const override { return isEnabled(); }
    void setHint(const std::string& h) override { hint(h); }
    void setText(const std::string& t) override
    {
        Quiet q(*this);
        gtk_entry_set_text(GTK_ENTRY(entry_), t.c_str());
    }
    std::string text() const override { return gtk_entry_get_text(GTK_ENTRY(entry_)); }
    // Applies only to later insertions; text already in the field is not trimmed.
    void setMaxLength(int length) override { maxLength_ = length; }
    // A true value hides the typed characters by turning visibility off.
    void setPassword(bool p) override { gtk_entry_set_visibility(GTK_ENTRY(entry_), p ? FALSE : TRUE); }
    // Read-only blocks editing but leaves the field sensitive, unlike setEnabled(false).
    void setReadOnly(bool r) override { gtk_editable_set_editable(GTK_EDITABLE(entry_), r ? FALSE : TRUE); }
    void onChange(std::function<void()> h) override { handler_ = std::move(h); }

private:
    GtkWidget* entry_;
    int maxLength_ = 0;
    std::function<void()> handler_;
};

// The group is a captioned frame around a vertical box. The box holds a hidden radio button
// standing for no choice, then one button per item, all in a single GTK group.
class GtkFormRadioGroup final : public RadioGroup, public GtkControlState {
public:
    GtkFormRadioGroup(GtkFormWindow& w, const std::string& caption, const std::vector<std::string>& items)
        : GtkControlState(w, gtk_frame_new(caption.c_str()))
    {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
        gtk_container_add(GTK_CONTAINER(widget_), box);
        // GTK radio groups always have one active button: a hidden extra button stands for "none".
        none_ = gtk_radio_button_new(nullptr);
        // no_show_all keeps the window's gtk_widget_show_all from revealing the hidden button.
        gtk_widget_set_no_show_all(none_, TRUE);
        gtk_box_pack_start(GTK_BOX(box), none_, FALSE, FALSE, 0);
        for (const std::string& item : items) {
            // Each item joins none_'s group, so activating none_ clears every visible item.
            GtkWidget* b = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(none_), item.c_str());
            gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 0);
            g_signal_connect(b, "toggled", G_CALLBACK(+[](GtkToggleButton* t, gpointer self) {
                                 auto* r = static_cast<GtkFormRadioGroup*>(self);
                                 // One user choice emits "toggled" on both the button turned off
                                 // and the one turned on. Only the button becoming active reaches
                                 // the handler, so each choice gives one call.
                                 if (gtk_toggle_button_get_active(t) && r->userSignal() && r->handler_)
                                     r->handler_();
                             }),
                             this);
            // Positions in buttons_ match positions in items; none_ is not stored here.
            buttons_.push_back(b);
        }
    }
    void setEnabled(bool e) override { enable(e); }
    bool enabled() const override { return isEnabled(); }
    void setHint(const std::string& h) override { hint(h); }
    void setSelected(int index) override
    {
        Quiet q(*this);
        // Any index outside the items' range activates the hidden button and so leaves no item
        // chosen. With three items, setSelected(3) and setSelected(-1) both clear the group.
        GtkWidget* target = index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)] : none_;
        // Activating one button deactivates the rest of the group; the guard mutes all the
        // resulting "toggled" signals.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(target), TRUE);
    }
    int selected() const override
    {
        // When the hidden button is the active one, no item matches and kNone is returned.
        for (size_t i = 0; i < buttons_.size(); ++i)
            if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(buttons_[i])))
                return static_cast<int>(i);
        return kNone;
    }
    void onChange(std::function<void()> h) override { handler_ = std::move(h); }

private:
    GtkWidget* none_;
    std::vector<GtkWidget*> buttons_;
    std::function<void()> handler_;
};

// ASCII-only lower-casing gives the list box its sort and search key. "B" and "b" compare equal,
// while non-ASCII letters keep their case. g_ascii_strdown returns new memory, which is freed
// after copying.
std::string lowered(const std::string& text)
{
    gchar* folded = g_ascii_strdown(text.c_str(), -1);
    std::string out = folded;
    g_free(folded);
    return out;
}

// rows_ mirrors the row labels in display order, so an index into rows_ and a GTK row index always
// name the same row.
class GtkFormListBox final : public ListBox, public GtkControlState {
public:
    explicit GtkFormListBox(GtkFormWindow& w)
        : GtkControlState(w, gtk_scrolled_window_new(nullptr, nullptr)), list_(gtk_list_box_new())
    {
        // There is no horizontal scrolling, and the vertical scrollbar is always shown.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(widget_), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
        // A sunken frame of its own, so that the rows are not taken for part of the group around them.
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(widget_), GTK_SHADOW_IN);
        // A minimum of 200 by 120 pixels keeps an empty list visible.
        gtk_widget_set_size_request(widget_, 200, 120);
        gtk_container_add(GTK_CONTAINER(widget_), list_);
        gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_SINGLE);
        // "row-selected" also fires for selections made from code, which setSelected, add and
        // removeAt silence with Quiet.
        g_signal_connect(list_, "row-selected", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow*, gpointer self) {
                             auto* l = static_cast<GtkFormListBox*>(self);
                             if (l->userSignal() && l->handler_)
                                 l->handler_();
                         }),
                         this);
    }
    void setEnabled(bool e) override { enable(e); }
    bool enabled() const override { return isEnabled(); }
    void setHint(const std::string& h) override { hint(h); }
    // Inserts in case-insensitive sorted order and returns the index where the text landed.
    // Callers cannot assume the text went to the end.
    int add(const std::string& text) override
    {
        Quiet q(*this);
        const std::string key = lowered(text);
        size_t at = 0;
        // The loop advances while an existing key is less than or equal to the new one, so a
        // duplicate goes after its equals. With rows "apple", "Banana", "cherry", adding "banana"
        // passes the first two, stops at "cherry" and lands at index 2.
        while (at < rows_.size() && lowered(rows_[at]) <= key)
            ++at;
        // Both rows_ and the GTK list get the new row at the same position, keeping their indexes
        // in step.
        rows_.insert(rows_.begin() + static_cast<long>(at), text);
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_list_box_insert(GTK_LIST_BOX(list_), label, static_cast<gint>(at));
        // New widgets start hidden in GTK 3; this makes the row appear even when the window is
        // already on screen.
        gtk_widget_show_all(list_);
        return static_cast<int>(at);
    }
    void removeAt(int index) override
    {
        // An index out of range is ignored without notice.
        if (index < 0 || index >= count())
            return;
        Quiet q(*this);
        rows_.erase(rows_.begin() + index);
        // Destroying the row removes it from the GtkListBox, so later rows move down by one in
        // both rows_ and GTK.
        if (GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list_), index))
            gtk_widget_destroy(GTK_WIDGET(row));
    }
    int count() const override { return static_cast<int>(rows_.size()); }
    std::string textAt(int index) const override
    {
        return index >= 0 && index < count() ? rows_[static_cast<size_t>(index)] : std::string();
    }
    // Matching is case-insensitive like the sort, so find("APPLE") finds "apple". Among duplicates
    // the lowest index wins.
    int find(const std::string& text) const override
    {
        const std::string key = lowered(text);
        for (size_t i = 0; i < rows_.size(); ++i)
            if (lowered(rows_[i]) == key)
                return static_cast<int>(i);
        return kNone;
    }
    void setSelected(int index) override
    {
        Quiet q(*this);
        // A negative or too large index finds no row, and the selection is cleared.
        GtkListBoxRow* row = index >= 0 ? gtk_list_box_get_row_at_index(GTK_LIST_BOX(list_), index) : nullptr;
        if (row != nullptr)
            gtk_list_box_select_row(GTK_LIST_BOX(list_), row);
        else
            gtk_list_box_unselect_all(GTK_LIST_BOX(list_));
    }
    // Reads GTK's selection, so user clicks are included; kNone comes back when nothing is
    // selected.
    int selected() const override
    {
        GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(list_));
        return row != nullptr ? gtk_list_box_row_get_index(row) : kNone;
    }
    void onSelectionChange(std::function<void()> h) override { handler_ = std::move(h); }

private:
    GtkWidget* list_;
    std::vector<std::string> rows_;
    std::function<void()> handler_;
};

// A path label sits over a scrolled list of the folder's subfolder names that cannot be selected.
// The control only displays and has no handler.
class GtkFormFolderList final : public FolderList, public GtkControlState {
public:
    explicit GtkFormFolderList(GtkFormWindow& w)
        : GtkControlState(w, gtk_box_new(GTK_ORIENTATION_VERTICAL, 2)), label_(gtk_label_new("")),
          list_(gtk_list_box_new())
    {
        gtk_label_set_xalign(GTK_LABEL(label_), 0.0f);
        // An ellipsis at the start keeps the end of a long path visible, the part that names the
        // folder.
        gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_START);
        gtk_box_pack_start(GTK_BOX(widget_), label_, FALSE, FALSE, 0);
        GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
        // Unlike the list box, the vertical scrollbar appears only when needed.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
        gtk_widget_set_size_request(scroll, 200, 100);
        gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_NONE);
        gtk_container_add(GTK_CONTAINER(scroll), list_);
        gtk_box_pack_start(GTK_BOX(widget_), scroll, TRUE, TRUE, 0);
    }
    void setEnabled(bool e) override { enable(e); }
    bool enabled() const override { return isEnabled(); }
    void setHint(const std::string& h) override { hint(h); }
    // Each call rebuilds the list from scratch: old rows are destroyed, then the folder is read
    // again.
    void setFolder(const std::string& folder) override
    {
        folder_ = folder;
        gtk_label_set_text(GTK_LABEL(label_), folder.c_str());
        // gtk_container_get_children returns a new GList that must be freed; the row widgets are
        // destroyed one by one.
        GList* rows = gtk_container_get_children(GTK_CONTAINER(list_));
        for (GList* r = rows; r != nullptr; r = r->next)
            gtk_widget_destroy(GTK_WIDGET(r->data));
        g_list_free(rows);
        std::vector<std::string> names;
        std::error_code ec;
        // Errors end the listing without throwing. A folder that cannot be opened gives an empty
        // list, an error midway keeps the names read so far, and the label still shows the path.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            // If an entry's type cannot be read, is_directory returns false and that entry is left
            // out.
            std::error_code typeError;
            // is_directory follows symbolic links, so a link to a folder is listed too.
            if (it->is_directory(typeError))
                names.push_back(it->path().filename().string());
        }
        // The sort is byte-wise and case-sensitive, unlike the list box, so "Zeta" comes before
        // "alpha".
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            GtkWidget* row = gtk_label_new(name.c_str());
            gtk_label_set_xalign(GTK_LABEL(row), 0.0f);
            gtk_container_add(GTK_CONTAINER(list_), row);
        }
        gtk_widget_show_all(list_);
    }
    std::string folder() const override { return folder_; }

private:
    GtkWidget* label_;
    GtkWidget* list_;
    std::string folder_;
};

// Each container packs controls into one GtkBox: vertical for the body, pages and groups,
// horizontal for rows. The window owns the controls and containers it makes, so the returned
// references last as long as it does. The last, unnamed string argument of each add method is not
// used here.
class GtkFormContainer final : public Container {
public:
    GtkFormContainer(GtkFormWindow& window, GtkWidget* box) : window_(window), box_(box) {}
    Label& addLabel(const std::string& text, const std::string&) override;
    Button& addButton(const std::string& caption, const std::string&) override;
    Button& addLink(const std::string& caption, const std::string&) override;
    CheckBox& addCheckBox(const std::string& caption, const std::string&) override;
    Entry& addEntry(const std::string& caption, const std::string&) override;
    RadioGroup& addRadioGroup(const std::string& caption, const std::vector<std::string>& items,
                              const std::string&) override;
    ListBox& addListBox(const std::string&) override;
    FolderList& addFolderList(const std::string& folder, const std::string&) override;
    Container& addGroup(const std::string& caption) override;
    Container& addRow() override;

private:
    // Packs the widget, then hands the control to the window. Callers fetch the widget pointer
    // before moving the unique_ptr, which is empty after the move.
    template <class T> T& place(std::unique_ptr<T> control, GtkWidget* widget);
    GtkFormWindow& window_;
    // The box is not owned here; it belongs to the GTK widget tree under the window.
    GtkWidget* box_;
};

// The window is a vertical content box. An optional notebook of pages is packed from the start and
// the body box at the end, so body controls sit below any pages.
class GtkFormWindow final : public Window {
public:
    explicit GtkFormWindow(const WindowOptions& options) : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL))
    {
        gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
        gtk_window_set_resizable(GTK_WINDOW(window_), options.resizable ? TRUE : FALSE);
        if (options.toolWindow) {
            gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
            gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
        }
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
        content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
        gtk_container_set_border_width(GTK_CONTAINER(content_), 8);
        gtk_container_add(GTK_CONTAINER(window_), content_);
        GtkWidget* bodyBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        // Packed at the end without expanding, the body stays at the foot at its natural height,
        // while the notebook, which expands, takes the spare height.
        gtk_box_pack_end(GTK_BOX(content_), bodyBox, FALSE, FALSE, 0);
        body_ = std::make_unique<GtkFormContainer>(*this, bodyBox);
        // Closing from the title bar calls the close handler if one is set; otherwise the window
        // is only hidden and marked closed.
        g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                             auto* w = static_cast<GtkFormWindow*>(self);
                             if (w->closeHandler_)
                                 w->closeHandler_();
                             else
                                 w->close();
                             return TRUE; // the window is hidden by close(), never destroyed by GTK
                         }),
                         this);
    }
    ~GtkFormWindow() override
    {
        // This is set before destroying, so signals GTK emits while tearing widgets down fail
        // userSignal and reach no handler.
        dying_ = true;
        gtk_widget_destroy(window_);
    }

    // The notebook is made with the first page only, so a window without pages has none. Each page
    // is a vertical container kept in containers_.
    Container& addPage(const std::string& title) override
    {
        if (notebook_ == nullptr) {
            notebook_ = gtk_notebook_new();
            gtk_box_pack_start(GTK_BOX(content_), notebook_, TRUE, TRUE, 0);
        }
        GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        gtk_container_set_border_width(GTK_CONTAINER(page), 6);
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook_), page, gtk_label_new(title.c_str()));
        containers_.push_back(std::make_unique<GtkFormContainer>(*this, page));
        return *containers_.back();
    }
    // The body exists from construction, so it works with or without pages.
    Container& body() override { return *body_; }
    void show() override
    {
        // After close(), show() does nothing, so a closed window stays hidden.
        if (!closed_)
            gtk_widget_show_all(window_);
    }
    // hide() leaves closed_ unset, so run() keeps looping while a hidden main window is merely
    // hidden.
    void hide() override { gtk_widget_hide(window_); }
    bool visible() const override { return gtk_widget_get_visible(window_) != FALSE; }
    void setEnabled(bool e) override { gtk_widget_set_sensitive(content_, e ? TRUE : FALSE); }
    bool enabled() const override { return gtk_widget_get_sensitive(content_) != FALSE; }
    // Applies to every registered hint. Switching off removes the tooltips but keeps their texts,
    // so switching on restores them.
    void setHintsEnabled(bool e) override
    {
        hintsOn_ = e;
        for (auto& [widget, text] : hints_)
            gtk_widget_set_tooltip_text(widget, e ? text.c_str() : nullptr);
    }
    void onCloseRequest(std::function<void()> h) override { closeHandler_ = std::move(h); }
    void close() override
    {
        closed_ = true;
        gtk_widget_hide(window_);
    }
    bool closed() const override { return closed_; }

    // Each widget has one entry, and a second hint replaces its text. setHintsEnabled then
    // re-applies every tooltip under the current on/off state.
    void addHint(GtkWidget* widget, const std::string& text)
    {
        for (auto& [w, t] : hints_)
            if (w == widget) {
                t = text;
                setHintsEnabled(hintsOn_);
                return;
            }
        hints_.emplace_back(widget, text);
        setHintsEnabled(hintsOn_);
    }
    // Takes ownership and returns a reference to the stored object. Because the vector holds
    // unique_ptrs, the reference stays valid as controls_ grows.
    template <class T> T& own(std::unique_ptr<T> control)
    {
        T& ref = *control;
        controls_.push_back(std::move(control));
        return ref;
    }
    GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }
    bool dying() const { return dying_; }
    // Public so that containers can register the groups and rows they create. Each container lives
    // as long as the window.
    std::vector<std::unique_ptr<GtkFormContainer>> containers_;

private:
    GtkWidget* window_;
    GtkWidget* content_ = nullptr;
    GtkWidget* notebook_ = nullptr;
    std::unique_ptr<GtkFormContainer> body_;
    // Holds every control added through any container. These are destroyed after the destructor
    // body has destroyed the GTK widgets.
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::pair<GtkWidget*, std::string>> hints_;
    std::function<void()> closeHandler_;
    // Once true, this is never reset; run() ends when the main window's flag is set.
    bool closed_ = false;
    bool dying_ = false;
    // Hints are shown until setHintsEnabled(false) is called.
    bool hintsOn_ = true;
};

bool GtkControlState::userSignal() const
{
    return quiet_ == 0 && !window_.dying();
}

void GtkControlState::hint(const std::string& text)
{
    window_.addHint(widget_, text);
}

// In a horizontal row every control expands and they share the width. In a vertical box each
// control keeps its natural height.
template <class T> T& GtkFormContainer::place(std::unique_ptr<T> control, GtkWidget* widget)
{
    const bool row = gtk_orientable_get_orientation(GTK_ORIENTABLE(box_)) == GTK_ORIENTATION_HORIZONTAL;
    gtk_box_pack_start(GTK_BOX(box_), widget, row ? TRUE : FALSE, row ? TRUE : FALSE, 0);
    return window_.own(std::move(control));
}

Label& GtkFormContainer::addLabel(const std::string& text, const std::string&)
{
    auto c = std::make_unique<GtkFormLabel>(window_, text);
    GtkWidget* w = c->widget_;
    return place(std::move(c), w);
}

Button& GtkFormContainer::addButton(const std::string& caption, const std::string&)
{
    auto c = std::make_unique<GtkFormButton>(window_, caption, false);
    GtkWidget* w = c->widget();
    return place(std::move(c), w);
}

Button& GtkFormContainer::addLink(const std::string& caption, const std::string&)
{
    auto c = std::make_unique<GtkFormButton>(window_, caption, true);
    GtkWidget* w = c->widget();
    return place(std::move(c), w);
}

CheckBox& GtkFormContainer::addCheckBox(const std::string& caption, const std::string&)
{
    auto c = std::make_unique<GtkFormCheckBox>(window_, caption);
    GtkWidget* w = c->widget_;
    return place(std::move(c), w);
}

Entry& GtkFormContainer::addEntry(const std::string& caption, const std::string&)
{
    auto c = std::make_unique<GtkFormEntry>(window_, caption);
    GtkWidget* w = c->widget_;
    return place(std::move(c), w);
}

RadioGroup& GtkFormContainer::addRadioGroup(const std::string& caption, const std::vector<std::string>& items,
                                            const std::string&)
{
    auto c = std::make_unique<GtkFormRadioGroup>(window_, caption, items);
    GtkWidget* w = c->widget_;
    RadioGroup& group = place(std::move(c), w);
    // Selection is made explicit through the hidden button; the setter's Quiet guard keeps any
    // handler from firing.
    group.setSelected(RadioGroup::kNone);
    return group;
}

ListBox& GtkFormContainer::addListBox(const std::string&)
{
    auto c = std::make_unique<GtkFormListBox>(window_);
    GtkWidget* w = c->widget_;
    ListBox& list = place(std::move(c), w);
    // A list takes the height its group is given (a group beside a taller one), so that the
    // controls after it stand at the group's foot rather than under a list cut at mid-height.
    gtk_box_set_child_packing(GTK_BOX(box_), w, TRUE, TRUE, 0, GTK_PACK_START);
    return list;
}

FolderList& GtkFormContainer::addFolderList(const std::string& folder, const std::string&)
{
    auto c = std::make_unique<GtkFormFolderList>(window_);
    GtkWidget* w = c->widget_;
    FolderList& list = place(std::move(c), w);
    // Fills the list after placing it; a folder that cannot be read leaves the list empty.
    list.setFolder(folder);
    return list;
}

Container& GtkFormContainer::addGroup(const std::string& caption)
{
    // An empty caption gives a frame with no title, rather than an empty title label.
    GtkWidget* frame = gtk_frame_new(caption.empty() ? nullptr : caption.c_str());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(box), 4);
    gtk_container_add(GTK_CONTAINER(frame), box);
    gtk_box_pack_start(GTK_BOX(box_), frame, FALSE, FALSE, 0);
    // The window registers the new container, which can itself take further groups and rows.
    window_.containers_.push_back(std::make_unique<GtkFormContainer>(window_, box));
    return *window_.containers_.back();
}

Container& GtkFormContainer::addRow()
{
    // The row is a horizontal box with 6-pixel spacing; controls placed in it expand to share the
    // width.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(box_), box, FALSE, FALSE, 0);
    window_.containers_.push_back(std::make_unique<GtkFormContainer>(window_, box));
    return *window_.containers_.back();
}

// A null parent gives a dialog without a transient parent.
GtkWindow* parentOf(Window* parent)
{
    return parent != nullptr ? static_cast<GtkFormWindow*>(parent)->gtkWindow() : nullptr;
}

// This is the custom filter for a FileFilter with no patterns. It accepts regular files with any
// execute bit set, and because status follows symbolic links, a link to such a file passes.
// Anything whose status cannot be read is refused.
gboolean isExecutable(const GtkFileFilterInfo* info, gpointer)
{
    // A file GTK gives no local filename for is refused.
    if (info->filename == nullptr)
        return FALSE;
    std::error_code ec;
    const auto status = std::filesystem::status(info->filename, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return FALSE;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}

class GtkFormKit final : public FormKit {
public:
    bool hasGui() const override { return true; }
    std::unique_ptr<Window> createWindow(const WindowOptions& options) override
    {
        return std::make_unique<GtkFormWindow>(options);
    }

    // Runs a modal message dialog and maps GTK's response onto the kit's result.
    MessageResult messageBox(Window* parent, const std::string& text, const std::string& caption,
                             MessageButtons buttons, MessageIcon icon) override
    {
        GtkMessageType type = GTK_MESSAGE_OTHER;
        switch (icon) {
        case MessageIcon::Exclamation: type = GTK_MESSAGE_WARNING; break;
        case MessageIcon::Stop: type = GTK_MESSAGE_ERROR; break;
        case MessageIcon::Question: type = GTK_MESSAGE_QUESTION; break;
        case MessageIcon::Information: type = GTK_MESSAGE_INFO; break;
        case MessageIcon::None: break;
        }
        // Any value other than Ok and OkCancel gets Yes and No buttons.
        GtkButtonsType set = buttons == MessageButtons::Ok         ? GTK_BUTTONS_OK
                             : buttons == MessageButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                                                                   : GTK_BUTTONS_YES_NO;
        // The text goes through "%s" so that percent signs in it are not read as format
        // directives.
        GtkWidget* dialog = gtk_message_dialog_new(parentOf(parent), GTK_DIALOG_MODAL, type, set, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
        const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        // Any other response, such as Escape, closing the dialog or Cancel, falls to the default.
        // It maps to No for YesNo, Cancel for OkCancel, and Ok when Ok is the only button.
        switch (response) {
        case GTK_RESPONSE_OK: return MessageResult::Ok;
        case GTK_RESPONSE_YES: return MessageResult::Yes;
        case GTK_RESPONSE_NO: return MessageResult::No;
        default:
            if (buttons == MessageButtons::YesNo)
                return MessageResult::No;
            return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Cancel;
        }
    }

    // Opens a modal chooser without alpha and returns nothing when the user cancels.
    std::optional<Rgb> chooseColour(Window* parent, std::optional<Rgb> initial) override
    {
        GtkWidget* dialog = gtk_color_chooser_dialog_new("Color", parentOf(parent));
        gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
        if (initial) {
            // Channels scale from 0–255 to 0.0–1.0, with alpha fixed at 1.
            GdkRGBA rgba{initial->r / 255.0, initial->g / 255.0, initial->b / 255.0, 1.0};
            gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
        }
        std::optional<Rgb> result;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
            GdkRGBA rgba;
            gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
            // Each channel is clamped and rounded back to 0–255; a red of 0.5 gives lround(127.5)
            // = 128.
            auto channel = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
            result = Rgb{channel(rgba.red), channel(rgba.green), channel(rgba.blue)};
        }
        gtk_widget_destroy(dialog);
        return result;
    }

    // Returns the chosen local path, or nothing on cancel or when the choice has no local
    // filename.
    std::optional<std::string> openFile(Window* parent, const FileDialogOptions& options) override
    {
        GtkWidget* dialog = gtk_file_chooser_dialog_new(options.title.c_str(), parentOf(parent),
                                                        GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
                                                        "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        for (const FileFilter& f : options.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            // A filter with no patterns selects executables through the custom check instead of
            // glob patterns.
            if (f.patterns.empty())
                gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, isExecutable, nullptr, nullptr);
            for (const std::string& p : f.patterns)
                gtk_file_filter_add_pattern(filter, p.c_str());
            gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
        }
        // Without an initial folder, GTK picks its own starting location.
        if (!options.initialFolder.empty())
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), options.initialFolder.c_str());
        std::optional<std::string> result;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            // The returned string is newly allocated and is freed after copying.
            if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                result = std::string(name);
                g_free(name);
            }
        }
        gtk_widget_destroy(dialog);
        return result;
    }

    // Drives GTK's loop by hand until the main window is closed, so closing it, rather than
    // destroying it, ends the loop.
    void run(Window& main) override
    {
        main.show();
        // With KZ_FORMS_SMOKE set in the environment, the window closes itself after 700 ms, so
        // the run ends without a user.
        if (std::getenv("KZ_FORMS_SMOKE") != nullptr) {
            // Let the window map and draw, then close it as its user would.
            g_timeout_add(700, +[](gpointer w) -> gboolean {
                static_cast<Window*>(w)->close();
                return G_SOURCE_REMOVE;
            }, &main);
        }
        // Each iteration blocks for one event. A close() from any handler sets closed(), and the
        // loop ends after that iteration.
        while (!main.closed())
            gtk_main_iteration_do(TRUE);
        // Drains events already queued, such as those from hiding the window, without blocking
        // before returning.
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }
};

} // namespace

// Returns null when GTK cannot initialise, for example with no display to open.
std::unique_ptr<FormKit> makeGtkFormKit()
{
    if (!gtk_init_check(nullptr, nullptr))
        return nullptr;
    return std::make_unique<GtkFormKit>();
}

} // namespace platform::forms
