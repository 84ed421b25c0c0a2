// The text of the three UI pages: the settings page with its value table, the start page and
// the information page. Template text and settings in, HTML text out; nothing here touches a
// window, so every page is tested headless.
#pragma once

#include <string>
#include <vector>

#include "data/AppData.h"

namespace ui {

/// The settings page (TEXT resource 217) with every placeholder replaced except #SUBFOLDER2#,
/// which the value refresh fills.
std::string BuildSettingsPageText(const CAppData& app);

/// The 74 values of the settings page in refresh order, each as it is written into its element
/// (an empty value already "&nbsp;"). Makes the two empty-value fill-ins of TABLE/WIDTH and
/// TABLE/WFILE in app.m_project without touching its saved flag.
std::vector<ElementValue> ComputePageValues(CAppData& app);

/// The start page (TEXT resource 230) with the recent-project list of app.
std::string BuildStartPageText(const CAppData& app);

/// The information page (TEXT resource 233) with the agreement text of the UI language.
std::string BuildInfoPageText(const CAppData& app);

}  // namespace ui
