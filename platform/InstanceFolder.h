// Where the single-instance lock and its socket live: a folder that only the user can use,
// chosen the same way by the window and by every silent build of that user. A name in /tmp can
// be taken first by anyone, so the user's own home comes before it.
#pragma once

#include <sys/types.h>

#include <string>

/// The places the folder of the lock and the socket is chosen from, in the order they are tried.
struct InstancePlaces {
    std::string runtimeDir;     ///< $XDG_RUNTIME_DIR; empty when unset
    std::string runUserFolder;  ///< /run/user/<uid>
    std::string home;           ///< the user's home (HomeFolderOf); empty when he has none
    std::string stateHome;      ///< $XDG_STATE_HOME; empty when unset
    std::string tmpFolder;      ///< /tmp/zelkgen-<uid>
};

/// The name of the lock's folder in the user's state folder.
inline constexpr const char* kStateFolderName = "zelkgen";

/// The user's home: homeVariable ($HOME) when it is an absolute path, else the home that the
/// user database gives uid when that is an absolute path; empty when neither is.
std::string HomeFolderOf(const char* homeVariable, uid_t uid);

/// The places of this process's user (getuid): $XDG_RUNTIME_DIR, /run/user/<uid>, the home
/// (HomeFolderOf $HOME), $XDG_STATE_HOME and /tmp/zelkgen-<uid>.
InstancePlaces InstancePlacesOfThisUser();

/// The folder of the lock and the socket, without a trailing "/", the first of:
/// - places.runtimeDir when it is an absolute path (a relative one is not valid: it is passed
///   over as if unset, not taken from the working folder);
/// - places.runUserFolder when anything exists there;
/// - <state>/zelkgen in the home, where <state> is places.stateHome when that is an absolute
///   path inside the home, else <home>/.local/state (also when places.stateHome is relative or
///   its path is not fine). The home and each folder below it on the way, made with mode 0700
///   where missing, must be a real folder (not a link) of this process's effective user that
///   nobody else may write (mode bits and access ACL); else the home is not used;
/// - places.tmpFolder, made with mode 0700 when missing.
/// A runtime, /run/user or /tmp folder so chosen is used only when it is a real folder of this
/// user that neither group nor others may write; otherwise the result is empty, the next place
/// is not tried, and whyNot (when given) says which folder and why (for the /tmp folder also why
/// the home was not used).
std::string ChooseInstanceFolder(const InstancePlaces& places, std::string* whyNot);
