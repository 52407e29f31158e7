#pragma once
// Menu accelerators in the page's notation, turned into GTK's.

#include <string>

namespace nubo::page_operations {

// "CmdOrCtrl+Shift+ArrowLeft" in GTK's accelerator form ("<Control><Shift>Left"); empty when unknown.
std::string gtk_accelerator_text(const std::string& accelerator);

}  // namespace nubo::page_operations
