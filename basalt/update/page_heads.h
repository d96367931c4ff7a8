#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "basalt/update/signature.h"
#include "platform/desktop/xml_tree.h"

namespace basalt {

// What the update page's head says of itself, read in order; reading stops
// at the first field that can't be read, and at a maintenance notice unless
// the user chose to look past it.
struct PageHeads {
    std::optional<int> format;
    std::optional<QString> signature;
    bool productMatches = false;
    bool maintenance = false;
    std::optional<QString> invalid;  // why the head could not be read
};

PageHeads readPageHeads(const gw::platform::XmlNode& root, const QString& productIdentifier,
                        bool ignoreMaintenance);

// Why a page with these heads can't be read on, if it can't: no format, a
// format this build doesn't read (`tooNew`: a newer build does), another
// product, no key to check it with, no signature.
struct HeadsProblem {
    QString text;
    bool tooNew = false;
};
std::optional<HeadsProblem> headsProblem(std::optional<int> format, bool productMatches,
                                         const QString& productIdentifier, bool haveKey,
                                         bool haveSignature);

// Whether the page is the one the publisher signed: none when it is, else
// why not, as the log says it.
std::optional<QString> signatureFailure(const QByteArray& page, const QString& signature,
                                        const UpdateKey& key);

// The element's local name, for elements only.
bool isElement(const gw::platform::XmlNode& node, QStringView name);

}  // namespace basalt
