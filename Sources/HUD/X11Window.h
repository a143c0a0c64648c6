#pragma once
// The few X11 facts the heads-up display needs that Qt doesn't expose:
// whether a compositing manager runs (else translucent windows show black),
// and keeping a window on every workspace. Harmless no-ops elsewhere.

class QWidget;

namespace X11Window {
bool isX11();
// True when the screen's _NET_WM_CM_S0 selection has an owner; true also
// off X11 (the compositor there draws translucency itself).
bool compositingManagerRunning();
// Sets _NET_WM_DESKTOP to all desktops on the window (after it exists).
void showOnAllWorkspaces(QWidget *window);
} // namespace X11Window
