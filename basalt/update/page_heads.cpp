/*
 * Reads the update page's head metadata and judges whether the page may be read on.
 * readPageHeads() walks the meta elements of each head in order, filling a PageHeads and returning
 * early on an unreadable field or a maintenance notice. headsProblem() then checks the collected
 * fields in a fixed order. Last, signatureFailure() checks the raw page bytes against the
 * publisher's key.
 */
#include "basalt/update/page_heads.h"

#include <QCoreApplication>

#include "basalt/update/page_nodes.h"

using namespace Qt::StringLiterals;

namespace basalt {

namespace {

using gw::platform::XmlNode;

// Only this format is read: a higher one marks the page as meant for a newer build, a lower one as
// too old.
constexpr int kAcceptedFormat = 10;
const QString kPlaceholder = u"VEXASignaturePlaceHolder"_s;

// A plain decimal integer: optional sign and digits, nothing around them.
std::optional<int> decimalInteger(const QString& text) {
    // The text must not start or end with a space and must not start with '+': "10" gives 10, "
    // 10" and "+10" give none, "-3" gives -3.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace() ||
        text.front() == u'+') {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool isElement(const XmlNode& node, QStringView name) {
    // Compares the local name, so a namespace prefix on the element does not matter.
    return node.kind == XmlNode::Kind::Element && node.localName() == name;
}

PageHeads readPageHeads(const XmlNode& root, const QString& productIdentifier,
                        bool ignoreMaintenance) {
    PageHeads heads;
    // Only the root's direct head children are read, and only their direct meta children; a later
    // meta overwrites an earlier value of the same name.
    for (const auto& head : root.children) {
        if (!isElement(head, u"head")) {
            continue;
        }
        for (const auto& meta : head.children) {
            if (!isElement(meta, u"meta")) {
                continue;
            }
            const auto name = page::attributeOf(meta, u"name"_s);
            const auto content = page::attributeOf(meta, u"content"_s);
            // A meta without a name is skipped, whatever its content.
            if (!name) {
                continue;
            }
            if (*name == u"VEXAFormat") {
                // A format meta without content is as invalid as one whose content can't be read.
                const auto format = content ? decimalInteger(*content) : std::nullopt;
                if (!format) {
                    heads.invalid =
                        QCoreApplication::translate("page_processing", "VEXAFormat is invalid.");
                    return heads;
                }
                heads.format = *format;
            } else if (*name == u"VEXAProductIdentifier") {
                if (!content) {
                    heads.invalid = QCoreApplication::translate("page_processing",
                                                                "VEXAProductIdentifier is invalid");
                    return heads;
                }
                // A missing VEXAProductIdentifier meta leaves this false, which headsProblem()
                // reports as another product.
                heads.productMatches = *content == productIdentifier;
            } else if (*name == u"VEXASignature") {
                // A signature meta without content leaves the signature absent, which is later
                // reported as not found.
                heads.signature = content;
            } else if (*name == u"VEXAMaintenance" && content == u"true") {
                heads.maintenance = true;
                if (!ignoreMaintenance) {
                    return heads;
                }
            }
        }
    }
    return heads;
}

std::optional<HeadsProblem> headsProblem(std::optional<int> format, bool productMatches,
                                         const QString& productIdentifier, bool haveKey,
                                         bool haveSignature) {
    const auto problem = [](QString text, bool tooNew = false) {
        return std::optional<HeadsProblem>(HeadsProblem{std::move(text), tooNew});
    };
    // The order decides which problem is reported: format 11 with a wrong product reports only the
    // newer format.
    if (!format) {
        return problem(QCoreApplication::translate("page_processing", "VEXAFormat is missing"));
    }
    if (*format > kAcceptedFormat) {
        return problem(
            u"The format of the update file is too new, probably means a newer version."_s, true);
    }
    if (*format < kAcceptedFormat) {
        return problem(QCoreApplication::translate("page_processing",
                                                   "The format of the update file is too old"));
    }
    if (!productMatches) {
        return problem(u"VEXAProductIdentifier != \""_s + productIdentifier + u'"');
    }
    if (!haveKey) {
        return problem(QCoreApplication::translate("page_processing",
                                                   "Signature invalid, public key is missing"));
    }
    if (!haveSignature) {
        return problem(QCoreApplication::translate("page_processing", "Signature not found"));
    }
    return std::nullopt;
}

std::optional<QString> signatureFailure(const QByteArray& page, const QString& signature,
                                        const UpdateKey& key) {
    // The publisher signed the page with the placeholder where the signature
    // now stands: put it back, everywhere the signature text occurs. In the
    // bytes as they came, so a byte-order mark the signing tool kept is kept
    // here too (the signature is ASCII: no UTF-8 character hides it).
    QByteArray signedData = page;
    // With no signature text there is nothing to put back, so the bytes stay as they came.
    if (!signature.isEmpty()) {
        signedData.replace(signature.toUtf8(), kPlaceholder.toUtf8());
    }
    QString failure;
    const auto decoded = strictBase64Decode(signature.toUtf8());
    // A signature that is not strict Base64 fails before the key is used.
    if (!decoded) {
        failure =
            QCoreApplication::translate("page_processing", "Failed to decode signature (code -1)");
    } else if (!verifySignature(key, signedData, *decoded, &failure)) {
        failure = QCoreApplication::translate("page_processing", "SecKeyVerifySignature: ") +
                  failure + QCoreApplication::translate("page_processing", " (code -1)");
    } else {
        return std::nullopt;
    }
    // Both failures share this prefix, e.g. "Failed to validate Failed to decode signature (code
    // -1)".
    return QCoreApplication::translate("page_processing", "Failed to validate ") + failure;
}

}  // namespace basalt
