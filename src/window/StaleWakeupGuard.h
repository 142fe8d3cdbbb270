#pragma once

namespace qx {

// SDL wakes its waiting event loop by sending an event to its window over a second X
// connection. A wakeup sent as the window closes can reach the X server after the window
// is gone, and Xlib's default handler ends the program for the error that follows
// ("BadWindow ... X_SendEvent"), with status 1, at the end of a run that went well. This
// puts a handler in place, before SDL starts, that takes exactly that error (a BadWindow
// of a SendEvent: an event for a window that no longer exists, which nothing awaits) and
// gives every other error to the handler before it. Nothing happens where libX11 is not
// installed. SDL keeps the handler it finds and puts it back when it ends.
void ignoreStaleWindowWakeups();

}  // namespace qx
