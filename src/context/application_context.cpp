/*
 * Fills in the fixed identity, package data and single window of the application and joins them
 * with the page files.
 */
#include "context/application_context.hpp"

namespace nubo {

ApplicationContext build_application_context(PageFiles pages) {
  WindowConfig main_window;
  // permission_table grants its operations to the label "main" alone, so a window with another
  // label would be refused them.
  main_window.label = "main";
  main_window.url = "index.html";
  main_window.title = "Nubo";
  main_window.width = 1024;
  main_window.height = 600;
  main_window.min_width = 777;
  main_window.min_height = 444;

  return ApplicationContext{
      AppIdentity{"Nubo", NUBO_VERSION, "com.tombrefi.nubo"},
      PackageInfo{"Nubo", NUBO_VERSION, "Nubo Development Team",
                  "Professional audio project management and batch processing", "nubo"},
      {main_window},
      pages,
  };
}

ApplicationContext context_thread_body() { return build_application_context(PageFiles(stored_page_files())); }

}  // namespace nubo
