#pragma once
// The audiostream URI scheme inside the web view.

#include <webkit2/webkit2.h>

namespace nubo::host {

// Registers "audiostream" (secure, CORS-enabled). Each request is checked on
// a thread of its own; WebKit gets the response on the GTK thread and reads
// the body from the file by position, piece by piece, as it goes.
void register_audiostream_scheme(WebKitWebContext* context);

}  // namespace nubo::host
