// Reaching a configured folder by its path one name at a time, so that a symbolic link that
// another user put on the way leads the build nowhere it would not follow a link in the tree.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/DirectoryListing.h"

/// Where a walk of a folder path ended.
struct WalkedFolder {
    dirlist::FolderFd fd;  // the folder reached (O_PATH); empty when the walk failed
    int error = 0;         // errno when it failed: ELOOP too many links, EACCES a refused link
    // A link on the way that is not followed (FollowsLink): its path as the walk spelled it and
    // its owner. error is then EACCES.
    bool linkRefused = false;
    std::string linkPath;
    uid_t linkOwner = 0;
};

/// The most symbolic links one walk follows, as the kernel allows in one path.
inline constexpr int kMaxWalkedLinks = 40;

/// Walks path one name at a time from "/" (a relative path from the working folder; an empty
/// path is the working folder) with O_PATH | O_NOFOLLOW opens; "." and ".." go where the kernel
/// takes them. A link met on the way, the last name included, is followed only when
/// dirlist::FollowsLink allows it for what the link itself leads to, judged against the folder
/// that holds it; its target is walked the same way. The walk ends at a folder, or fails.
WalkedFolder WalkToFolder(const std::string& path);

/// The owner of a refused link (or file) for a message: "uid N (name)", or "uid N" when the system
/// names no user.
std::string LinkOwnerText(uid_t owner);

/// The name of the user uid in the user database, its control characters escaped
/// (text::EscapeControls); nothing when the database has no name for uid.
std::optional<std::string> UserNameOf(uid_t uid);

/// UserNameOf(uid), else uid's number: "user " + this names the user in a message.
std::string UserNameOrNumber(uid_t uid);

/// The home folder of the user uid in the user database, as it stands there; empty when the
/// database has no entry for uid or gives no home.
std::string UserHomeOf(uid_t uid);
