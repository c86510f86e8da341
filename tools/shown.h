// Text from outside (a line of a list, a file's name, a database's complaint
// about a schema) as a reader of a message can see it. A control byte is
// written out as \r, \n, \t or \xNN, and a backslash as \\ so that none of
// those reads two ways: a list line "milp-1.mps" ending in a carriage return
// would otherwise print as the right name, refused for no reason shown.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace zdl::tools {

inline std::string shown(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// What a file that is not a regular one is, for the message that refuses it
// (a link only where the name itself was judged, by lstat).
inline const char *kind_of(mode_t mode)
{
    return S_ISDIR(mode)    ? "a folder"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
           : S_ISLNK(mode)  ? "a symbolic link"
                            : "something other than a regular file";
}

}  // namespace zdl::tools
