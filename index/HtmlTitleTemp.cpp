// Placeholder until the title reader is merged: no file has a title.
#include "index/HtmlTitle.h"

std::string ExtractHtmlTitle(std::string) { return {}; }
