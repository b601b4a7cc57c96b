/*
 * Turns a file name as a program gives it into the full form DOS reports, from the text alone,
 * without looking at a disk. The drive is settled first, then the rest is split at its separators,
 * tried as a device name, and at last resolved part by part and joined again. The first check that
 * refuses decides which of two error codes comes back. Nothing is kept between calls.
 */
#include "vpc/dos_names.h"

#include <cctype>
#include <vector>

#include "vpc/dos_files.h"

namespace vpc {

namespace {

constexpr char DRIVE_SEPARATOR = ':';
constexpr char FOLDER_SEPARATOR = '\\';
constexpr char OTHER_SEPARATOR = '/';
constexpr char EXTENSION_SEPARATOR = '.';
constexpr char ANY_CHARACTERS = '*';
constexpr char ANY_CHARACTER = '?';
constexpr size_t NAME_MOST = 8;
constexpr size_t EXTENSION_MOST = 3;
constexpr char DEVICE_FOLDER[] = "DEV";
// Characters no DOS name holds ('*' and '?' are wildcards, kept).
constexpr char FORBIDDEN[] = "\"+,;<=>[]|:";

char upper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}

// Looks at the second character alone: "1:X" counts as having a drive too, and truename() refuses
// the letter.
bool has_drive(const std::string &name) {
    return name.size() >= 2 && name[1] == DRIVE_SEPARATOR;
}

// One part of 8.3 name, cut and spread as DOS's name parser does; false for one it refuses.
bool canonical_part(const std::string &part, std::string &out) {
    // Without a dot, find() gives npos and substr(0, npos) takes the whole part as the name.
    const size_t dot = part.find(EXTENSION_SEPARATOR);
    std::string name = part.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1);
    // Refuses ".TXT" and "A.B.C"; "A." passes with an empty extension and comes out as "A".
    if (name.empty() || extension.find(EXTENSION_SEPARATOR) != std::string::npos) {
        return false;
    }
    for (const char c : part) {
        if (static_cast<unsigned char>(c) < ' ' ||
            std::string(FORBIDDEN).find(c) != std::string::npos) {
            return false;
        }
    }
    auto fit = [](std::string text, size_t most) {
        const size_t star = text.find(ANY_CHARACTERS);
        if (star != std::string::npos) {
            text = text.substr(0, star) + std::string(most > star ? most - star : 0, ANY_CHARACTER);
        }
        std::string kept = text.substr(0, most);
        for (char &c : kept) {
            c = upper(c);
        }
        return kept;
    };
    out = fit(name, NAME_MOST);
    extension = fit(extension, EXTENSION_MOST);
    if (!extension.empty()) {
        out += EXTENSION_SEPARATOR + extension;
    }
    return true;
}

} // namespace

char drive_of(const std::string &name, char default_drive) {
    return has_drive(name) ? upper(name[0]) : default_drive;
}

TruenameResult truename(const std::string &name, char default_drive,
                        const std::function<bool(char)> &drive_exists) {
    const char drive = drive_of(name, default_drive);
    // The range test comes first, so drive_exists is asked about upper-case letters only.
    if (drive < 'A' || drive > 'Z' || !drive_exists(drive)) {
        return {false, "", DOS_ERROR_MALFORMED_PATH};
    }
    std::string path = has_drive(name) ? name.substr(2) : name;
    if (path.empty()) {
        return {false, "",
                has_drive(name) ? DOS_ERROR_INVALID_COMPONENT : DOS_ERROR_MALFORMED_PATH};
    }
    for (char &c : path) {
        c = c == OTHER_SEPARATOR ? FOLDER_SEPARATOR : c;
    }
    std::vector<std::string> given;
    // A leading separator is skipped, or it would count as an empty first part. The loop adds at
    // least one part, even for "\", so given.back() exists below.
    size_t start = path[0] == FOLDER_SEPARATOR ? 1 : 0;
    while (start <= path.size()) {
        const size_t end = path.find(FOLDER_SEPARATOR, start);
        given.push_back(
            path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // Drops one trailing empty part only, and leaves the single empty part that "\" gives, which
    // stands for the root further down.
    if (given.size() > 1 && given.back().empty()) {
        given.pop_back(); // "C:\X\" names the folder
    }
    // DOS 3.3 to 6 find a device so only where no folder is given, or in \DEV.
    const bool absolute = path[0] == FOLDER_SEPARATOR;
    std::string folder;
    const bool device_place = (given.size() == 1 && !absolute) ||
                              (given.size() == 2 && absolute && canonical_part(given[0], folder) &&
                               folder == DEVICE_FOLDER);
    std::string last = given.back();
    // "CON:" is looked up as "CON".
    if (!last.empty() && last.back() == DRIVE_SEPARATOR) {
        last.pop_back();
    }
    if (device_place && !last.empty() && device_named(last) != Device::None) {
        std::string device;
        for (const char c : last) {
            device += upper(c);
        }
        // The forward slash marks a device for the caller: "con" on drive C gives "C:/CON".
        return {true, std::string(1, drive) + DRIVE_SEPARATOR + OTHER_SEPARATOR + device, 0};
    }
    std::vector<std::string> parts;
    for (const std::string &part : given) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            // Climbing above the root is an error, not a stay at the root.
            if (parts.empty()) {
                return {false, "", DOS_ERROR_MALFORMED_PATH};
            }
            parts.pop_back();
            continue;
        }
        if (part.empty()) {
            if (given.size() == 1) {
                break; // the root itself
            }
            return {false, "", DOS_ERROR_MALFORMED_PATH};
        }
        std::string canonical;
        if (!canonical_part(part, canonical)) {
            return {false, "", DOS_ERROR_INVALID_COMPONENT};
        }
        parts.push_back(canonical);
    }
    std::string result = std::string(1, drive) + DRIVE_SEPARATOR + FOLDER_SEPARATOR;
    for (size_t i = 0; i < parts.size(); ++i) {
        result += (i > 0 ? std::string(1, FOLDER_SEPARATOR) : "") + parts[i];
    }
    // The buffer counts the NUL, so 127 characters are the most that pass.
    if (result.size() >= DOS_PATH_BUFFER) {
        return {false, "", DOS_ERROR_MALFORMED_PATH};
    }
    return {true, result, 0};
}

} // namespace vpc
