/* Logs the client into the local shard through the login screens on an X display, as a player
 * would, with XTest input: the password, Tab, the account and Enter on the main menu, a click on
 * the first shard of the list, then on the character screen's arrow. Built and run by
 * scripts/bench_costs.sh to measure the client idle standing in the world.
 * Usage: xtest_login PASSWORD ACCOUNT   (DISPLAY names the display; exits 0 once the character's
 * name is in the window's title and the arrow was clicked, 1 when a step times out). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Windows come and go while the client starts: a request about one that went is not an error here. */
static int ignore_errors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static void pause_ms(int ms)
{
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

/* The client's main window: the first viewable top-level window at least 640 x 480. */
static Window find_main_window(Display* display, int* x, int* y)
{
    Window root = 0, parent = 0, found = 0;
    Window* children = NULL;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width >= 640 &&
            a.height >= 480) {
            found = children[i];
            *x = a.x + a.border_width;
            *y = a.y + a.border_width;
        }
    }
    if (children != NULL)
        XFree(children);
    return found;
}

static int title_has(Display* display, Window window, const char* text)
{
    char* name = NULL;
    int has = 0;
    if (XFetchName(display, window, &name) && name != NULL) {
        has = strstr(name, text) != NULL;
        XFree(name);
    }
    return has;
}

static void key(Display* display, KeySym symbol, int shifted)
{
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XSync(display, False);
    pause_ms(30);
}

static void type(Display* display, const char* text)
{
    for (const char* c = text; *c != 0; ++c) {
        const char one[2] = {*c, 0};
        const int upper = *c >= 'A' && *c <= 'Z';
        key(display, XStringToKeysym(one), upper);
    }
}

/* Empties the field with the caret: more backspaces than a field of the login screen holds. */
static void empty_field(Display* display)
{
    for (int i = 0; i < 32; ++i)
        key(display, XK_BackSpace, 0);
}

static void click(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    pause_ms(100);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    pause_ms(80);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: xtest_login PASSWORD ACCOUNT\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == NULL || !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        fprintf(stderr, "xtest_login: no display with XTest\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    int x = 0, y = 0;
    Window window = 0;
    for (int i = 0; i < 200 && window == 0; ++i, pause_ms(50))
        window = find_main_window(display, &x, &y);
    if (window == 0) {
        fprintf(stderr, "xtest_login: the client's window did not show\n");
        return 1;
    }
    /* The keys go to the window under the pointer (no window manager). */
    XTestFakeMotionEvent(display, DefaultScreen(display), x + 320, y + 240, CurrentTime);
    XSync(display, False);
    pause_ms(1500);
    /* Both fields may hold what the last login saved (the account, and the password when the
     * install keeps it): each is emptied before it is typed. */
    empty_field(display);
    type(display, argv[1]);
    key(display, XK_Tab, 0);
    empty_field(display);
    type(display, argv[2]);
    key(display, XK_Return, 0);
    pause_ms(2000);
    click(display, x + 150 + 74 + 4, y + 90 + 10 + 5); /* the first shard of the list */
    int relayed = 0;
    for (int i = 0; i < 200 && !relayed; ++i, pause_ms(50))
        relayed = title_has(display, window, "(");
    if (!relayed) {
        fprintf(stderr, "xtest_login: the shard list did not lead to the character screen\n");
        return 1;
    }
    pause_ms(1500);
    click(display, x + 610 + 5, y + 445 + 5); /* the character screen's arrow */
    XTestFakeMotionEvent(display, DefaultScreen(display), x + 320, y + 240, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
