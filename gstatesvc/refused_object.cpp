// gstatesvc/refused_object.cpp
#include "gstatesvc/refused_object.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace gstatesvc {
namespace {

// "user NAME (UID)", or "user UID" when the system does not know the name.
std::string user_text(uid_t uid) {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    std::string text = "user ";
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return text + found->pw_name + " (" + std::to_string(uid) + ")";
    return text + std::to_string(uid);
}

// What is wrong with the file at path, as the platform judges it; empty when
// it is missing or a plain file of this user's.
std::string file_fault(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return path + " is a link of " + user_text(st.st_uid) + ", not a file of its own";
    if (st.st_uid != ::geteuid()) return path + " belongs to " + user_text(st.st_uid) + ", not to this user";
    if (!S_ISREG(st.st_mode)) return path + " of " + user_text(st.st_uid) + " is not a plain file";
    return {};
}

}  // namespace

std::string refused_object(platform::named::ObjectKind kind, const std::string& name) {
    std::string fault = file_fault(platform::named::object_file(kind, name));
    if (fault.empty()) fault = file_fault(platform::named::guard_file());
    return fault;
}

}  // namespace gstatesvc
