// Where the pages of an index lie and how one page links another. T is OUTPUT/TITLE, X
// OUTPUT/EXT and F OUTPUT/FOLDER, ending in "/" (OutputFolderPath); folder pages exist for the
// ids from 2 on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct CProjectSettings;

/// The name of folder id's page in the folder that holds it (modes 2 and 3): T + "-" + id + X
/// without the output folder.
std::string FolderPageName(const CProjectSettings& p, uint64_t id);

/// The page of folder id on disk for the output mode: mode 2 F + T + "-" + id + X, mode 3
/// F + T + "--/" + id/1000 + "/" + T + "-" + id + X.
std::string FolderPagePath(const CProjectSettings& p, uint64_t id, int mode);

/// The relative address of folder id's page (the root's is the main page, T + X): mode 2
/// T + "-" + id + X, any other mode T + "--/" + id/1000 + "/" + T + "-" + id + X; in the form
/// of PageAddress, ready for an href.
std::string FolderPageLink(const CProjectSettings& p, uint64_t id, int mode);

/// A relative address of one of the index's own files (a page, the style sheet) as it stands in
/// an attribute value: percent-encoded like a file link (EncodeLinkPart), each blank as "%20",
/// then HTML-escaped. A title such as "Tom & Jerry #1 100% ?x" then still reaches its page,
/// whose file keeps the title as it is.
std::string PageAddress(std::string_view relative);

/// The folder of mode 3 that holds the numbered page folders: F + T + "--".
std::string LargeVolumeFolder(const CProjectSettings& p);
