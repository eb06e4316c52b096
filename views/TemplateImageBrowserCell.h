#pragma once
// The cell of the three picture browsers: a light-yellow, translucent, rounded frame marks the
// selected picture, and no other layer is drawn with the thumbnail.

#include "platform/appkit/ImageBrowserCell.h"

class TemplateImageBrowserCell : public ImageBrowserCell {
public:
    std::unique_ptr<ImageBrowserLayer> layerForType(ImageBrowserCellLayerType type) const override;
};
