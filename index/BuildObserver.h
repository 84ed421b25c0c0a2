// What a build tells the outside world: its counters, its errors and its end.
#pragma once

#include <cstdint>
#include <string>

/// The four counters of a build's scan, in the order in which a view lists them.
enum CounterField : int {
    kTotalFoldersField,    // folders met by the scanner
    kTotalFilesField,      // files met by the scanner
    kIndexedFoldersField,  // folders taken into the index
    kIndexedFilesField,    // files taken into the index
};

/// The number of CounterField values.
inline constexpr int kCounterFieldCount = 4;

/// What a build tells the outside world. The progress dialog implements it; tests record it.
class IBuildObserver {
public:
    virtual ~IBuildObserver() = default;
    /// A counter has a new value (interactive builds only); the view formats it.
    virtual void SetCounter(CounterField counter, uint64_t value) = 0;
    /// An error box: a page that cannot be opened, a source folder that cannot be listed.
    /// Shown in silent builds too (where it becomes one line on standard error). reason is the
    /// system's reason when the box's text does not give it (empty otherwise): not part of the
    /// box, but of the silent build's line.
    virtual void ShowError(const std::string& message, const std::string& caption,
                           const std::string& reason) = 0;
    /// The driver has returned (interactive builds only): the dialog's end handling may run.
    virtual void BuildEnded() = 0;
    /// A folder below the source folder could not be listed (it stays an empty folder of the
    /// index and the build goes on): path is its full path, error the system's errno. Called
    /// on the build's thread once per such folder, in silent builds too. The default ignores
    /// it: a box per folder would stop a build for every unreadable folder of a large tree.
    virtual void FolderNotListed(const std::string& path, int error) {
        (void)path;
        (void)error;
    }
};
