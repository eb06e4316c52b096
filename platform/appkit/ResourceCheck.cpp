/*
 * Builds the start-up list of resource problems. Each named picture is checked for existence and
 * then decoded at thumbnail size. Each named folder is checked for existence, readability and
 * contents, and every entry in it is checked as a picture. Findings are appended as sentences to
 * one vector, in the order the resources are listed.
 */
#include "platform/appkit/ResourceCheck.h"

#include "platform/imageio/ImageIO.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// Appends at most one sentence per picture: missing, else the reader's own failure text, or a
// generic sentence when that text is empty.
void checkPicture(const std::string& path, std::vector<std::string>& problems) {
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        problems.push_back(quoted(path) + " is missing.");
        return;
    }
    // A small decode is enough to know the picture can be read.
    ImageReadStatus status;
    if (!readFirstImageFittedInto(path, 64, 64, &status)) {
        const std::string why = imageReadFailureText(path, status);
        problems.push_back(why.empty() ? quoted(path) + " cannot be read." : why);
    }
}

} // namespace

std::vector<std::string> resourceProblems(const BuiltInResources& resources, const std::string& folder) {
    std::vector<std::string> problems;
    for (const std::string& name : resources.pictures) checkPicture(folder + name, problems);
    for (const std::string& name : resources.pictureFolders) {
        const std::string path = folder + name;
        const QFileInfo info(QString::fromStdString(path));
        if (!info.exists()) {
            problems.push_back(quoted(path) + " is missing.");
            continue;
        }
        const QDir dir(info.filePath());
        // Listing a folder needs read permission and opening its entries needs execute permission;
        // a plain file under a folder's name is refused here too.
        if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
            problems.push_back(quoted(path) + " is not a folder that can be read.");
            continue;
        }
        // Whatever the folder holds becomes an entry of a browser.
        const QStringList files = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        // An empty folder is a problem in itself; otherwise every entry, hidden and system ones
        // included, is decoded in name order.
        if (files.isEmpty()) problems.push_back(quoted(path) + " holds no pictures.");
        for (const QString& file : files) checkPicture(dir.filePath(file).toStdString(), problems);
    }
    return problems;
}
