// The file rows of a folder's table as page bytes. Making them needs nothing but the folder and
// the project's settings, so any thread may make them ahead of the page writer.
#pragma once

#include <string>

#include "writer/ValueFormat.h"

struct CProjectSettings;
struct FolderEntry;
class OutputPage;

/// Buffers that one thread reuses from row to row and folder to folder while it makes rows.
struct FileRowScratch {
    std::string row, fileCell, customCell, display, linkText, namePart, size, nameCopy;
    FileDateTexts dates;
};

/// Appends the file rows of folder to page as the page holds them: every line feed as CR LF.
/// With a sink, page is handed to it (and emptied) whenever it holds 64 KiB or more. Reads
/// project and changes nothing but scratch, page and the sink.
void AppendFileRows(const CProjectSettings& project, const FolderEntry& folder,
                    FileRowScratch& scratch, std::string& page, OutputPage* sink = nullptr);
