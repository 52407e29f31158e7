#pragma once
// The web view's context, with the page's website data (local storage, where
// the open tabs are kept) stored in the application data folder across runs.

#include <webkit2/webkit2.h>

namespace nubo::host {

// The one web context of the process, made on first call and kept until exit.
// Its data lives in <application data folder>/webview; when that folder cannot
// be resolved the data lives in memory for this run only.
WebKitWebContext* application_web_context();

}  // namespace nubo::host
