#include "xattr_clearing.h"

#include <ostream>

namespace vosker {

std::optional<std::string> clearXattrs(const gw::platform::Item& item,
                                       gw::platform::XattrView& xattrs, bool verbose,
                                       std::ostream& out) {
    return clearXattrs(item, xattrs.names(item), xattrs, verbose, out);
}

std::optional<std::string> clearXattrs(const gw::platform::Item& item,
                                       const gw::platform::Result<std::vector<std::string>>& names,
                                       gw::platform::XattrView& xattrs, bool verbose,
                                       std::ostream& out) {
    // One listing serves: a second one to compare it with was only another
    // moment for the list to change.
    const int64_t length = names ? gw::platform::XattrView::nameListLength(*names) : -1;
    if (length <= 0) {
        if (verbose) {
            out << "clearXattrs(on:) couldn't find any xattrs, code: " << length << '\n';
        }
        return std::nullopt;
    }
    // Names are bytes on Linux and are removed as such; a name that is not
    // UTF-8 is still an attribute the reset promised to remove.
    size_t removed = 0;
    for (const auto& name : *names) {
        if (xattrs.remove(item, name).ok()) {
            ++removed;
        }
    }
    if (removed == names->size()) {
        if (verbose) {
            out << "Removed " << removed << " xattrs\n";
        }
        return std::nullopt;
    }
    if (removed == 0) {
        return std::string("Unable to remove all the xattrs");
    }
    return "Unable to remove " + std::to_string(names->size() - removed) + " xattrs";
}

}  // namespace vosker
