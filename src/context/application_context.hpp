#pragma once
// The application's fixed description, from which the host is built.

#include <string>
#include <vector>

#include "context/page_files.hpp"

namespace nubo {

struct AppIdentity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool decorations = true;
  bool zoom_hotkeys_enabled = false;
};

struct ApplicationContext {
  AppIdentity identity;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  PageFiles pages;
};

// Assembles the constants; reads no file, setting or environment variable.
ApplicationContext build_application_context(PageFiles pages);

// The body of the start-up thread that builds the context.
ApplicationContext context_thread_body();

}  // namespace nubo
