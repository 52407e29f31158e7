#pragma once
// The audiostream URI scheme inside the web view.

#include <webkit2/webkit2.h>

namespace nubo::host {

// Registers "audiostream" (secure, CORS-enabled). Each request is answered
// from a thread of its own; WebKit gets the response on the GTK thread and
// reads the body from a socket that the thread fills in chunks.
void register_audiostream_scheme(WebKitWebContext* context);

}  // namespace nubo::host
