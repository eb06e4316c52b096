#pragma once
// A browser item that carries the path of one file or folder: a built-in entry as listed, or a
// picture the user added. The browser reads the thumbnail from the path, and the path is the
// item's identifier, so two items of one path share it.

#include "platform/appkit/ImageBrowserView.h"

#include <string>

class PathImageItem : public ImageBrowserItem {
public:
    void setPath(const std::string& path) { _path = path; }
    const std::string& getPath() const { return _path; }

    QString imageRepresentationType() const override;
    QString imageRepresentation() const override;
    QString imageUID() const override;

private:
    std::string _path;
};
