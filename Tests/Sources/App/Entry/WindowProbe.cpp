// Reads the display's top-level windows for the process test.
#include <X11/Xlib.h>

bool hasViewableWindowOfWidth(int width)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool found = false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes))
                found = attributes.map_state == IsViewable && attributes.width == width;
        }
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return found;
}
