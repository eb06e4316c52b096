/*
 * Opens addresses through the desktop, or through a test handler kept in a function-local static
 * that alone decides the answer.
 */
#include "platform/appkit/Workspace.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<bool(const std::string&)>& handler() {
    static std::function<bool(const std::string&)> h;
    return h;
}
} // namespace

void setOpenURLHandler(std::function<bool(const std::string&)> h) {
    handler() = std::move(h);
}

bool openURL(const std::string& address) {
    if (handler()) return handler()(address);
    // A relative address has no scheme and is refused.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url);
}
