#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "sys_error.h"

namespace gw::platform {

// Reading an extended attribute's value or an item's attribute list. The
// calls race with other writers: size, then fetch, and start again when the
// value grew in between, at most ATTEMPTS times. Most are short: a first
// call into a buffer of 1 KB reads them in one.
template <class Call>
Result<std::vector<char>> readSized(Call call, int attempts = 8) {
    char first[1024];
    if (const ssize_t got = call(first, sizeof first); got >= 0) {
        return std::vector<char>(first, first + got);
    }
    if (errno != ERANGE) {
        return SysError::fromErrno(errno);
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return SysError::fromErrno(errno);
        }
        std::vector<char> buffer(static_cast<size_t>(size));
        if (size == 0) {
            return buffer;
        }
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) {
            return SysError::fromErrno(errno);
        }
    }
    return SysError::fromErrno(ERANGE);
}

// The names of a NUL-separated list of GOT bytes, as the list calls give it.
inline std::vector<std::string> splitNames(const char* list, size_t got) {
    std::vector<std::string> names;
    for (size_t at = 0; at < got;) {
        const std::string name(list + at, strnlen(list + at, got - at));
        if (!name.empty())
            names.push_back(name);
        at += name.size() + 1;
    }
    return names;
}

}  // namespace gw::platform
