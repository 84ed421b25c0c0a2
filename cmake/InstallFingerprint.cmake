# What the install script (InstallFiles.cmake.in) and the uninstall script share, both run from
# the build folder: how a file is told from another file put at its name since.

# zelk_install_fingerprint(PATH OUT): sets OUT to what the entry at PATH holds, in one word for
# its kind and one hash: "link <SHA-256 of the target>" for a symbolic link (never followed),
# "file <SHA-256 of the content>" for a regular file, and "" for anything else (a folder, a FIFO
# or device, whose reading could block, nothing at all).
function(zelk_install_fingerprint path out)
    set(print "")
    if(IS_SYMLINK "${path}")
        file(READ_SYMLINK "${path}" target)
        string(SHA256 hash "${target}")
        set(print "link ${hash}")
    elseif(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
        execute_process(COMMAND stat --format=%F -- "${path}" OUTPUT_VARIABLE kind
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(kind MATCHES "^regular")
            file(SHA256 "${path}" hash)
            set(print "file ${hash}")
        endif()
    endif()
    set(${out} "${print}" PARENT_SCOPE)
endfunction()
