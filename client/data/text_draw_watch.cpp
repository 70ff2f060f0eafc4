/** @file The text draw watcher's slot. */
#include "client/data/text_draw_watch.h"

namespace {
TextDrawWatcher* g_watcher = nullptr;
}

void setTextDrawWatcher(TextDrawWatcher* watcher)
{
    g_watcher = watcher;
}

TextDrawWatcher* textDrawWatcher()
{
    return g_watcher;
}
