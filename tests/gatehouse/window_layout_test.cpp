/** @file The launcher's real window under Xvfb: where GTK places the account list and its buttons. */
#include "gatehouse/gatehouse_ps.h"

#include "platform/forms/gtk_forms.h"
#include "platform/platform.h"
#include "tests/support/xvfb_display.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

// GTK, its fonts and its type system keep caches for the life of the process; only this test opens
// GTK in this program, and none of our code allocates through these libraries.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libgtk-3.so\n"
           "leak:libgdk-3.so\nleak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libharfbuzz.so\n"
           "leak:libX11.so\nleak:libdbus-1.so\nleak:libatk\n";
}

namespace {

using namespace gatehouse;

/** The first widget below root (itself included) for which match holds. */
template <class Match> GtkWidget* findWidget(GtkWidget* root, const Match& match)
{
    if (match(root))
        return root;
    if (!GTK_IS_CONTAINER(root))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    GtkWidget* found = nullptr;
    for (GList* c = children; c != nullptr && found == nullptr; c = c->next)
        found = findWidget(GTK_WIDGET(c->data), match);
    g_list_free(children);
    return found;
}

GtkWidget* findButton(GtkWidget* root, const std::string& caption)
{
    return findWidget(root, [&](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
               caption == gtk_button_get_label(GTK_BUTTON(w));
    });
}

/** The widget's rectangle in the coordinates of top. */
GdkRectangle placeIn(GtkWidget* widget, GtkWidget* top)
{
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = 0, y = 0;
    EXPECT_TRUE(gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y));
    return {x, y, a.width, a.height};
}

// The Accounts frame is as tall as the fields beside it: the list fills it down to its buttons,
// which stand at the frame's foot, and the list draws its own frame, so that New, Edit, Delete
// and Launch are not seen inside the list at mid-height with an empty band below them.
TEST(GatehouseWindowLayout, TheAccountButtonsStandAtTheFootOfTheFrameBelowAFramedList)
{
    if (testsupport::findXvfb().empty())
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.ready());
    ::setenv("DISPLAY", display.name().c_str(), 1);
    auto forms = platform::forms::makeGtkFormKit();
    ASSERT_NE(forms, nullptr);
    platform::ScopedPlatform platform;
    RealFileOps files;
    GatehouseServices services{*forms, platform.keyStore(), platform.processes(), platform.clock(), files};
    CGatehousePS sheet(services);
    sheet.window().show();
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);

    GList* tops = gtk_window_list_toplevels();
    GtkWidget* top = nullptr;
    for (GList* t = tops; t != nullptr; t = t->next)
        if (gtk_widget_get_visible(GTK_WIDGET(t->data)))
            top = GTK_WIDGET(t->data);
    g_list_free(tops);
    ASSERT_NE(top, nullptr);

    GtkWidget* frame = findWidget(top, [](GtkWidget* w) {
        return GTK_IS_FRAME(w) && gtk_frame_get_label(GTK_FRAME(w)) != nullptr &&
               std::string(gtk_frame_get_label(GTK_FRAME(w))) == "Accounts";
    });
    ASSERT_NE(frame, nullptr);
    GtkWidget* list = findWidget(frame, [](GtkWidget* w) { return GTK_IS_SCROLLED_WINDOW(w); });
    GtkWidget* launch = findButton(frame, "Launch");
    GtkWidget* done = findButton(top, "Done");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(launch, nullptr);
    ASSERT_NE(done, nullptr);

    const GdkRectangle f = placeIn(frame, top);
    const GdkRectangle l = placeIn(list, top);
    const GdkRectangle b = placeIn(launch, top);
    const GdkRectangle d = placeIn(done, top);
    EXPECT_NE(gtk_scrolled_window_get_shadow_type(GTK_SCROLLED_WINDOW(list)), GTK_SHADOW_NONE)
        << "the list draws no frame of its own";
    EXPECT_LE(l.y + l.height, b.y) << "the list runs under its buttons";
    // The buttons end at the frame's inner edge (a border of a few pixels), on one line with Done.
    EXPECT_GE(b.y + b.height, f.y + f.height - 12)
        << "the buttons stand at mid-height: bottom " << b.y + b.height << ", frame bottom " << f.y + f.height;
    EXPECT_LE(std::abs((b.y + b.height) - (d.y + d.height)), 12);
    sheet.window().close();
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace
